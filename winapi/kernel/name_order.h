// The order of names without regard to case, for sorted lists: the folded
// texts in byte order, and texts that differ only in case by their bytes,
// so that the order is total and a sort has one result.
#pragma once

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

}  // namespace pixdeck
