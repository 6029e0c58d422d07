#include "winapi/kernel/name_order.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include "winapi/cpus.h"
#include "winapi/kernel/text.h"

namespace pixdeck {

bool NameLess(std::string_view a, std::string_view b) {
  const int order = CompareNoCase(a, b);
  return order != 0 ? order < 0 : a < b;
}

namespace {

using SortKey = NameSorter::Key;
constexpr std::size_t kHeadBytes = sizeof SortKey::head;

SortKey KeyOf(const std::string& name, std::uint32_t index, std::string& folded) {
  // ASCII folds byte by byte, so a head of ASCII bytes folds alone to the
  // head of the whole; any other character may change its length when folded.
  std::string_view text = std::string_view(name).substr(0, kHeadBytes);
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) text = name;
  FoldCaseInto(text, folded);
  unsigned char bytes[kHeadBytes] = {};
  std::memcpy(bytes, folded.data(), std::min(folded.size(), kHeadBytes));
  SortKey key{{0, 0}, index};
  for (std::size_t i = 0; i < kHeadBytes; ++i) key.head[i / 8] = (key.head[i / 8] << 8) | bytes[i];
  return key;
}

// Below this many names a part is not worth a thread of its own.
constexpr std::size_t kPartSize = 32768;
constexpr unsigned kMostParts = 8;

// Runs task(0) .. task(count - 1), none for a count of 0, on threads of
// their own where the system gives them, and returns when all have run.
// False when a task failed (it ran out of memory folding a name): the keys
// of its range are then in no order to rely on, since a sort left by a
// throwing comparison promises nothing of them, and the caller starts over.
bool RunAll(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return true;
  std::atomic<bool> failed{false};
  auto guarded = [&](unsigned i) {
    try {
      task(i);
    } catch (...) {
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  unsigned i = 1;
  for (; i < count; ++i) {
    try {
      threads.emplace_back(guarded, i);
    } catch (...) {
      break;  // no more threads (or no memory for one): the rest runs here
    }
  }
  guarded(0);
  for (; i < count; ++i) guarded(i);
  for (std::thread& t : threads) t.join();
  return !failed;
}

}  // namespace

namespace {

// How many parts of a list of `n` a sort shares out over the cores.
unsigned PartsOf(std::size_t n) {
  return static_cast<unsigned>(
      std::clamp<std::size_t>(n / kPartSize, 1, std::min(static_cast<unsigned>(CpusOfProcess()), kMostParts)));
}

// The order of two keys of `items`, `text` giving an element's name.
template <typename Element, typename Text>
auto KeyLess(const std::vector<Element>& items, Text text) {
  return [&items, text](const SortKey& a, const SortKey& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return NameLess(text(items[a.index]), text(items[b.index]));
  };
}

// The elements in the order of their sorted keys, each moved once, to its place.
template <typename Element>
void MoveInOrder(std::vector<Element>& items, const std::vector<SortKey>& keys) {
  const std::size_t n = items.size();
  const unsigned parts = PartsOf(n);
  std::vector<Element> result(n);
  RunAll(parts, [&](unsigned p) {
    for (std::size_t i = n * p / parts; i < n * (p + 1) / parts; ++i) result[i] = std::move(items[keys[i].index]);
  });
  items = std::move(result);
}

// The sort of both kinds of list: `text` gives an element's name.
template <typename Element, typename Text>
void SortByName(std::vector<Element>& items, Text text) {
  const std::size_t n = items.size();
  const unsigned parts = PartsOf(n);
  auto part = [&](unsigned p) { return n * std::min(p, parts) / parts; };
  std::vector<SortKey> keys(n);
  auto at = [&](unsigned p) { return keys.begin() + static_cast<std::ptrdiff_t>(part(p)); };
  const auto less = KeyLess(items, text);
  auto keyAndSort = [&](unsigned p) {
    std::string folded;
    for (std::size_t i = part(p); i < part(p + 1); ++i)
      keys[i] = KeyOf(text(items[i]), static_cast<std::uint32_t>(i), folded);
    std::sort(at(p), at(p + 1), less);
  };

  bool sorted = RunAll(parts, keyAndSort);
  // Sorted parts merged pairwise, the merges of a round side by side.
  for (unsigned width = 1; sorted && width < parts; width *= 2) {
    const unsigned merges = (parts + 2 * width - 1) / (2 * width);
    sorted = RunAll(merges, [&](unsigned m) {
      const unsigned first = 2 * width * m;
      std::inplace_merge(at(first), at(first + width), at(first + 2 * width), less);
    });
  }
  if (!sorted) {
    // Once more on this thread, where a failure reaches the caller.
    std::string folded;
    for (std::size_t i = 0; i < n; ++i) keys[i] = KeyOf(text(items[i]), static_cast<std::uint32_t>(i), folded);
    std::sort(keys.begin(), keys.end(), less);
  }
  MoveInOrder(items, keys);
}

const std::string& TextOf(const ListBoxItem& item) { return item.text; }

}  // namespace

void SortNames(std::vector<std::string>& names) {
  SortByName(names, [](const std::string& name) -> const std::string& { return name; });
}

void SortNames(std::vector<ListBoxItem>& items) { SortByName(items, TextOf); }

void NameSorter::SortRun(const std::vector<ListBoxItem>& items, std::size_t end) {
  const std::size_t from = keys_.size();
  if (end == from) return;
  keys_.reserve(items.capacity());
  for (std::size_t i = from; i < end; ++i) keys_.push_back(KeyOf(items[i].text, static_cast<std::uint32_t>(i), folded_));
  const auto less = KeyLess(items, TextOf);
  std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end(), less);
  runEnds_.push_back(end);
  // A run as long as the one before it is merged into it, as a binary
  // counter carries: the merges of the whole add up to those of one sort.
  while (runEnds_.size() >= 2) {
    const std::size_t count = runEnds_.size();
    const std::size_t first = count >= 3 ? runEnds_[count - 3] : 0, middle = runEnds_[count - 2],
                      last = runEnds_[count - 1];
    if (middle - first > last - middle) break;
    std::inplace_merge(keys_.begin() + static_cast<std::ptrdiff_t>(first),
                       keys_.begin() + static_cast<std::ptrdiff_t>(middle),
                       keys_.begin() + static_cast<std::ptrdiff_t>(last), less);
    runEnds_.erase(runEnds_.end() - 2);
  }
}

void NameSorter::SortRuns(const std::vector<ListBoxItem>& items) {
  while (items.size() - keys_.size() >= kRun) SortRun(items, keys_.size() + kRun);
}

SortedEntries NameSorter::Finish(std::vector<ListBoxItem> items) {
  SortRun(items, items.size());
  // What is left: runs of falling lengths, merged from the shortest.
  const auto less = KeyLess(items, TextOf);
  while (runEnds_.size() >= 2) {
    const std::size_t count = runEnds_.size();
    const std::size_t first = count >= 3 ? runEnds_[count - 3] : 0, middle = runEnds_[count - 2];
    std::inplace_merge(keys_.begin() + static_cast<std::ptrdiff_t>(first),
                       keys_.begin() + static_cast<std::ptrdiff_t>(middle), keys_.end(), less);
    runEnds_.erase(runEnds_.end() - 2);
  }
  MoveInOrder(items, keys_);
  keys_.clear();
  runEnds_.clear();
  SortedEntries sorted;
  sorted.items_ = std::make_shared<const std::vector<ListBoxItem>>(std::move(items));
  return sorted;
}

SortedEntries SortedEntries::Sort(std::vector<ListBoxItem> items) {
  SortNames(items);
  SortedEntries sorted;
  sorted.items_ = std::make_shared<const std::vector<ListBoxItem>>(std::move(items));
  return sorted;
}

}  // namespace pixdeck
