// Host paths and names as text: nothing here asks the host. Host paths are
// "/"-separated and taken as they are; the drive namespace above translates
// to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True for host names that can be Windows names: none of \ / : * ? " < > |
// and no control characters. Bytes that are not UTF-8 (a name in a legacy
// code page) are kept as they are: such a name is listed, opened and handed
// on by its bytes, and only what shows of it stands in for them.
bool IsWindowsName(std::string_view hostName);

namespace pixdeck::host {

std::string JoinPath(std::string_view folder, std::string_view name);
// The components, "." and empty ones left out (".." stays for the caller).
std::vector<std::string> SplitPath(std::string_view path);
// The folder of a path ("." for a bare name, "/" at the top) and its last name.
std::string FolderOf(std::string_view path);
std::string NameOf(std::string_view path);

}  // namespace pixdeck::host
