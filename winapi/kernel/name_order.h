// The order of names without regard to case, for sorted lists: the folded
// texts in byte order, and texts that differ only in case by their bytes,
// so that the order is total and a sort has one result.
#pragma once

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

// List entries in NameLess order, made only by sorting them, and shared
// without a copy between a listing kept for the next ones and the lists
// that show it.
class SortedEntries {
 public:
  SortedEntries() : items_(std::make_shared<const std::vector<ListBoxItem>>()) {}
  static SortedEntries Sort(std::vector<ListBoxItem> items);

  const std::vector<ListBoxItem>& Items() const { return *items_; }
  const std::shared_ptr<const std::vector<ListBoxItem>>& Shared() const { return items_; }

 private:
  std::shared_ptr<const std::vector<ListBoxItem>> items_;
};

}  // namespace pixdeck
