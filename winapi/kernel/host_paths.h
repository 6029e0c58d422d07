// Host paths and names as text: nothing here asks the host. Host paths are
// "/"-separated and taken as they are; the drive namespace above translates
// to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True for host names that can be Windows names: valid UTF-8 (no overlong
// forms, no surrogates), none of \ / : * ? " < > | and no control characters.
bool IsWindowsName(std::string_view hostName);

namespace pixdeck::host {

std::string JoinPath(std::string_view folder, std::string_view name);
// The components, "." and empty ones left out (".." stays for the caller).
std::vector<std::string> SplitPath(std::string_view path);
// The folder of a path ("." for a bare name, "/" at the top) and its last name.
std::string FolderOf(std::string_view path);
std::string NameOf(std::string_view path);

}  // namespace pixdeck::host
