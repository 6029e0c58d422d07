// The order of names without regard to case, for sorted lists: the folded
// texts in byte order, and texts that differ only in case by their bytes,
// so that the order is total and a sort has one result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixdeck {

bool NameLess(std::string_view a, std::string_view b);

// Sorts `names` into NameLess order. A large list is sorted in parts on the
// cores there are and merged before the call returns; the result is the
// same as on one core. `from`, when given, gets for each place of the
// result the place the name came from, for values that travel with names.
void SortNames(std::vector<std::string>& names, std::vector<std::uint32_t>* from = nullptr);

}  // namespace pixdeck
