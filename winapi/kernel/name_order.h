// The order of names without regard to case, for sorted lists: the folded
// texts in byte order, and texts that differ only in case by their bytes,
// so that the order is total and a sort has one result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/list_item.h"

namespace pixdeck {

bool NameLess(std::string_view a, std::string_view b);

// Sorts `names` into NameLess order. A large list is sorted in parts on the
// cores there are and merged before the call returns; the result is the
// same as on one core.
void SortNames(std::vector<std::string>& names);
// The same for list entries, by their texts; each entry's value goes with it.
void SortNames(std::vector<ListBoxItem>& items);

class SortedEntries;

// Sorts list entries into NameLess order while a listing adds them: each
// run of entries is put in order once it is complete, and runs of one
// length merged as they pair up, so what is left after the last entry is a
// short run and a few merges. The result is SortNames's.
class NameSorter {
 public:
  // After entries were added to the end of `items`; `items` is the same
  // list at every call.
  void Added(const std::vector<ListBoxItem>& items) {
    if (items.size() - keys_.size() >= kRun) SortRuns(items);
  }
  SortedEntries Finish(std::vector<ListBoxItem> items);

  // The first sixteen bytes of an entry's folded text as two numbers: nearly
  // every comparison of a large sort ends on them, and the rest, ties of
  // those bytes, fall back to NameLess.
  struct Key {
    std::uint64_t head[2];
    std::uint32_t index;
  };

 private:
  static constexpr std::size_t kRun = 16384;
  void SortRuns(const std::vector<ListBoxItem>& items);
  void SortRun(const std::vector<ListBoxItem>& items, std::size_t end);

  std::vector<Key> keys_;
  std::vector<std::size_t> runEnds_;
  std::string folded_;
};

// List entries in NameLess order, made only by sorting them, and shared
// without a copy between a listing kept for the next ones and the lists
// that show it.
class SortedEntries {
 public:
  SortedEntries() : items_(std::make_shared<const std::vector<ListBoxItem>>()) {}
  static SortedEntries Sort(std::vector<ListBoxItem> items);
  friend class NameSorter;

  const std::vector<ListBoxItem>& Items() const { return *items_; }
  const std::shared_ptr<const std::vector<ListBoxItem>>& Shared() const { return items_; }

 private:
  std::shared_ptr<const std::vector<ListBoxItem>> items_;
};

}  // namespace pixdeck
