#include "winapi/kernel/directory.h"

#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"
#include "winapi/kernel/text.h"

namespace {

// Glob over folded UTF-8: "?" takes one whole character. Iterative, with one
// point to come back to after the last "*", so a hostile mask costs at most
// the product of the two lengths.
bool Glob(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  // A byte that starts no character (a name in a legacy code page) is one
  // character of its own.
  auto characterLength = [&](std::size_t i) {
    char32_t code = 0;
    const std::size_t length = pixdeck::DecodeUtf8(name, i, code);
    return length == 0 ? std::size_t{1} : length;
  };
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && mask[m] == '?') {
      n += characterLength(n);
      ++m;
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++n;
      ++m;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      starName += characterLength(starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

int ReadDirectoryEntries(const std::string& hostDir, const std::function<void(const DirectoryEntry&)>& take) {
  pixdeck::host::FolderReadAhead folder(hostDir);
  std::string_view name;
  while (folder.Next(name)) {
    if (!IsWindowsName(name)) continue;
    const pixdeck::host::Kind kind = folder.EntryKind();
    take(DirectoryEntry{name, kind == pixdeck::host::Kind::folder, name.front() == '.',
                        kind == pixdeck::host::Kind::regular});
  }
  return folder.Error();
}

bool IsReadOnlyEntry(const std::string& hostDir, std::string_view name) {
  return pixdeck::host::IsReadOnly(pixdeck::host::JoinPath(hostDir, name));
}

FileMask::FileMask(std::string_view mask) : folded_(pixdeck::FoldCase(mask)) {}

bool FileMask::Matches(std::string_view name) const {
  // A listing asks this for every name of a folder: one buffer for all of
  // them instead of a new string for each.
  thread_local std::string folded;
  pixdeck::FoldCaseInto(name, folded);
  if (Glob(folded, folded_)) return true;
  if (folded.find('.') != std::string::npos) return false;
  folded += '.';
  return Glob(folded, folded_);
}
