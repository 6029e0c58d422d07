// The floor a listing is measured against: one pass of readdir over the
// folder, counting its entries, as every listing benchmark takes it.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <filesystem>

inline std::size_t BareReaddir(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::size_t n = 0;
  while (::readdir(dir)) ++n;
  ::closedir(dir);
  return n;
}
