#include "winapi/kernel/host_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "winapi/kernel/host_files.h"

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
}  // namespace pixdeck::host
