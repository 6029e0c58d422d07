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

// The first sixteen bytes of a name's folded text as two numbers: nearly
// every comparison of a large sort ends on them, and the rest, ties of
// those bytes, fall back to NameLess.
struct SortKey {
  std::uint64_t head[2];
  std::uint32_t index;
};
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

// The sort of both kinds of list: `text` gives an element's name.
template <typename Element, typename Text>
void SortByName(std::vector<Element>& items, Text text) {
  const std::size_t n = items.size();
  // A list of one part never asks how many processors there are: finding
  // out reads the control groups' files, which the listing at the start
  // would otherwise wait for.
  const std::size_t wanted = n / kPartSize;
  const auto parts = wanted <= 1 ? 1u
                                 : static_cast<unsigned>(std::clamp<std::size_t>(
                                       wanted, 1, std::min(static_cast<unsigned>(CpusOfProcess()), kMostParts)));
  auto part = [&](unsigned p) { return n * std::min(p, parts) / parts; };
  std::vector<SortKey> keys(n);
  auto at = [&](unsigned p) { return keys.begin() + static_cast<std::ptrdiff_t>(part(p)); };
  auto less = [&](const SortKey& a, const SortKey& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return NameLess(text(items[a.index]), text(items[b.index]));
  };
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

  // Each element moved once, to its place.
  std::vector<Element> result(n);
  RunAll(parts, [&](unsigned p) {
    for (std::size_t i = part(p); i < part(p + 1); ++i) result[i] = std::move(items[keys[i].index]);
  });
  items = std::move(result);
}

}  // namespace

void SortNames(std::vector<std::string>& names) {
  SortByName(names, [](const std::string& name) -> const std::string& { return name; });
}

void SortNames(std::vector<ListBoxItem>& items) {
  SortByName(items, [](const ListBoxItem& item) -> const std::string& { return item.text; });
}

}  // namespace pixdeck
