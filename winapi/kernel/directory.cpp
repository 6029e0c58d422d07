#include "winapi/kernel/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/text.h"

namespace {

// Glob over folded UTF-8: "?" takes one whole character. Iterative, with one
// point to come back to after the last "*", so a hostile mask costs at most
// the product of the two lengths.
bool Glob(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  auto characterLength = [&](std::size_t i) {
    std::size_t k = i + 1;
    while (k < name.size() && (static_cast<unsigned char>(name[k]) & 0xC0) == 0x80) ++k;
    return k - i;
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

DirectoryContents ReadDirectoryEntries(const std::string& hostDir) {
  DirectoryContents result;
  DIR* dir = ::opendir(hostDir.c_str());
  if (dir == nullptr) {
    result.error = errno;
    return result;
  }
  const int fd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      result.error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !IsWindowsName(name)) continue;
    bool isDirectory = entry->d_type == DT_DIR;
    // Links and file systems that do not tell the kind: ask for it, through
    // the link, so a link to a folder is a folder and a dangling one a file.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isDirectory = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    result.entries.push_back(DirectoryEntry{std::string(name), isDirectory, name.front() == '.'});
  }
  ::closedir(dir);
  return result;
}

bool IsReadOnlyEntry(const std::string& hostDir, const std::string& name) {
  struct stat st {};
  const std::string path = hostDir + (hostDir.ends_with('/') ? "" : "/") + name;
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FileMask::FileMask(std::string_view mask) : folded_(pixdeck::FoldCase(mask)) {}

bool FileMask::Matches(std::string_view name) const {
  const std::string foldedName = pixdeck::FoldCase(name);
  if (Glob(foldedName, folded_)) return true;
  return foldedName.find('.') == std::string::npos && Glob(foldedName + ".", folded_);
}

bool MatchesMask(std::string_view name, std::string_view mask) { return FileMask(mask).Matches(name); }
