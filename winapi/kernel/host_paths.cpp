/*
 * Scans names and paths byte by byte; FolderOf and NameOf cut at the same last slash, so JoinPath
 * can put their results together again.
 */
#include "winapi/kernel/host_paths.h"

bool IsWindowsName(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the control character
    // test below.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case 0x7F:
        return false;
      default:
        if (c < 0x20) return false;
    }
  }
  return true;
}

namespace pixdeck::host {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string s(folder);
  // An empty folder gets the slash too: "" and "a" give "/a".
  if (s.empty() || s.back() != '/') s += '/';
  s += name;
  return s;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    // After the last part this passes path.size() and ends the loop; "/a//b/" yields "a" and "b".
    pos = slash + 1;
  }
  return parts;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string NameOf(std::string_view path) {
  // After a trailing slash the name is empty: "/a/" gives "", and FolderOf gives "/a".
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
}  // namespace pixdeck::host
