// Benchmark folders of many entries, made once into the build's benchmark
// cache and kept from run to run: making a million entries costs more than
// the rows that list them. A stamp file beside them holds how they were made
// and, for each folder, its inode, link count and change time as they were
// when it was made; any entry added, removed or renamed since changes the
// folder's change time, so one stat a folder tells whether it is still as
// made. Otherwise it is removed and made again.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace uibench {

// "path inode links seconds.nanoseconds" per folder, after the recipe; empty
// when a folder is missing.
inline std::string FolderStamp(const std::string& recipe, const std::vector<std::filesystem::path>& folders) {
  std::ostringstream out;
  out << recipe << '\n';
  for (const auto& folder : folders) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    out << folder.string() << ' ' << st.st_ino << ' ' << st.st_nlink << ' ' << st.st_ctim.tv_sec << '.'
        << st.st_ctim.tv_nsec << '\n';
  }
  return out.str();
}

// Whether `stamp` holds what FolderStamp tells of the folders now.
inline bool StampHolds(const std::filesystem::path& stamp, const std::string& recipe,
                       const std::vector<std::filesystem::path>& folders) {
  std::ifstream in(stamp, std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  const std::string now = FolderStamp(recipe, folders);
  return in && !now.empty() && kept.str() == now;
}

// Stamps the folders as they are now. Written aside and renamed, so that no
// stamp stands for folders whose making was cut short.
inline bool WriteStamp(const std::filesystem::path& stamp, const std::string& recipe,
                       const std::vector<std::filesystem::path>& folders) {
  const std::string made = FolderStamp(recipe, folders);
  if (made.empty()) return false;
  const std::filesystem::path part = stamp.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << made;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, stamp, ec);
  return !ec;
}

// Makes `folders` with `make` unless `stamp` says they are as `recipe` made
// them last; true when they are there as made.
inline bool KeepFolders(const std::filesystem::path& stamp, const std::string& recipe,
                        const std::vector<std::filesystem::path>& folders, const std::function<bool()>& make) {
  if (StampHolds(stamp, recipe, folders)) return true;
  std::error_code ec;
  std::filesystem::remove(stamp, ec);
  for (const auto& folder : folders) std::filesystem::remove_all(folder, ec);
  return make() && WriteStamp(stamp, recipe, folders);
}

}  // namespace uibench
