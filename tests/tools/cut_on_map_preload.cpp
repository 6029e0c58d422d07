// Preloaded into a bmprender under test: another program cutting the picture
// short at the one moment the test can name. The first read-only private
// mapping of the file PIXDECK_TEST_CUT_PATH names is followed at once by
// cutting that file to PIXDECK_TEST_CUT_KEEP bytes; every mapping is the
// system's own.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

using MmapFunction = void* (*)(void*, std::size_t, int, int, int, off_t);
std::atomic<bool> g_done{false};

}  // namespace

extern "C" void* mmap(void* address, std::size_t length, int prot, int flags, int fd, off_t offset) {
  static const auto real = reinterpret_cast<MmapFunction>(dlsym(RTLD_NEXT, "mmap"));
  void* mapped = real(address, length, prot, flags, fd, offset);
  if (mapped == MAP_FAILED || fd < 0 || prot != PROT_READ || (flags & MAP_PRIVATE) == 0 || g_done.load()) {
    return mapped;
  }
  const char* path = std::getenv("PIXDECK_TEST_CUT_PATH");
  const char* keep = std::getenv("PIXDECK_TEST_CUT_KEEP");
  struct stat mappedFile {}, named {};
  if (path != nullptr && keep != nullptr && fstat(fd, &mappedFile) == 0 && stat(path, &named) == 0 &&
      mappedFile.st_dev == named.st_dev && mappedFile.st_ino == named.st_ino && !g_done.exchange(true)) {
    // A cut that fails leaves the picture whole, and the test says so; the
    // reason goes beside it. (A cast to void does not quiet the hardened
    // build's check of the result.)
    if (truncate(path, static_cast<off_t>(std::strtoll(keep, nullptr, 10))) != 0) std::perror(path);
  }
  return mapped;
}
