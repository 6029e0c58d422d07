/*
 * Replaces mmap for the whole program: each call goes to the system's first, and a mapping of the
 * watched file is then followed by truncating it. CutWhenMapped and mmap share only g_armed, so
 * one watch can be armed at a time. A watch fires once, then disarms itself.
 */
#include "cut_on_map.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

struct Armed {
  std::atomic<bool> on{false};
  std::atomic<bool> triggered{false};
  dev_t device = 0;
  ino_t inode = 0;
  std::uintmax_t keep = 0;
  char path[4096] = {};
};
Armed g_armed;

using MmapFunction = void* (*)(void*, std::size_t, int, int, int, off_t);

MmapFunction SystemMmap() {
  // RTLD_NEXT finds the definition after this one; calling mmap by name would recurse.
  static const auto real = reinterpret_cast<MmapFunction>(dlsym(RTLD_NEXT, "mmap"));
  return real;
}

}  // namespace

extern "C" void* mmap(void* address, std::size_t length, int prot, int flags, int fd, off_t offset) {
  void* mapped = SystemMmap()(address, length, prot, flags, fd, offset);
  struct stat st {};
  // The exchange comes last, so only a matching mapping uses up the watch, and just one of several
  // racing threads cuts.
  if (mapped != MAP_FAILED && fd >= 0 && prot == PROT_READ && (flags & MAP_PRIVATE) != 0 &&
      g_armed.on.load() && fstat(fd, &st) == 0 && st.st_dev == g_armed.device && st.st_ino == g_armed.inode &&
      g_armed.on.exchange(false)) {
    if (truncate(g_armed.path, static_cast<off_t>(g_armed.keep)) == 0) g_armed.triggered.store(true);
  }
  return mapped;
}

namespace dibtest {

CutWhenMapped::CutWhenMapped(const std::string& path, std::uintmax_t keep) {
  struct stat st {};
  g_armed.triggered.store(false);
  if (path.size() >= sizeof g_armed.path || stat(path.c_str(), &st) != 0) return;
  std::memcpy(g_armed.path, path.c_str(), path.size() + 1);
  g_armed.device = st.st_dev;
  g_armed.inode = st.st_ino;
  g_armed.keep = keep;
  // Set last, so that a thread seeing the flag also sees the fields above.
  g_armed.on.store(true);
}

CutWhenMapped::~CutWhenMapped() { g_armed.on.store(false); }

bool CutWhenMapped::Triggered() const { return g_armed.triggered.load(); }

}  // namespace dibtest
