#include "winapi/kernel/host_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <limits>

#include "winapi/kernel/host_files.h"

// cachestat(2): the number where the C library does not name it yet, on the
// architectures whose system call numbers it is known to share; elsewhere
// the page is mapped and looked at instead.
#if !defined(SYS_cachestat) && ((defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__) || \
                                defined(__i386__) || defined(__riscv) || defined(__powerpc64__) || defined(__s390x__))
#define SYS_cachestat 451
#endif

namespace pixdeck::host {

bool ReadSmallFile(const char* path, char* buffer, std::size_t capacity) {
  if (capacity == 0) return false;  // no room even for the terminator
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got + 1 < capacity) {
    const ssize_t n = Read(fd, buffer + got, capacity - 1 - got);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buffer[got] = '\0';
  return true;
}

namespace {

FileMapping Map(int fd, std::uint64_t offset, std::size_t size, int sharing) {
  struct stat st {};
  if (fd < 0 || size == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (offset > fileSize || fileSize - offset < size) return {};
  // Mappings start on a page.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const auto skip = static_cast<std::size_t>(offset - start);
  if (size > std::numeric_limits<std::size_t>::max() - skip) return {};
  // Read-only: a writable private view would copy every page it brings in.
  void* base = ::mmap(nullptr, size + skip, PROT_READ, sharing, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) return {};
  return FileMapping{base, size + skip, skip};
}

}  // namespace

FileMapping MapReadOnly(int fd, std::uint64_t offset, std::size_t size) { return Map(fd, offset, size, MAP_PRIVATE); }

FileMapping MapShared(int fd, std::uint64_t offset, std::size_t size) { return Map(fd, offset, size, MAP_SHARED); }

std::optional<bool> PageCached(int fd, std::uint64_t offset) {
#ifdef SYS_cachestat
  // The kernel's own layouts: the range asked about, and what it tells.
  struct {
    std::uint64_t offset, length;
  } range{offset, 1};
  struct {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } answer{};
  if (::syscall(SYS_cachestat, fd, &range, &answer, 0) == 0) return answer.cached != 0;
#else
  (void)fd;
  (void)offset;
#endif
  return std::nullopt;
}

}  // namespace pixdeck::host
