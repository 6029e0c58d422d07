// Views of host files: the pages of an open file mapped read-only, and the
// small files of /proc and /sys read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pixdeck::host {

// A small file, as /proc and /sys hold them, read whole into `buffer` and
// terminated (cut at `capacity` - 1 bytes); false when it cannot be read
// or `capacity` is 0, which leaves `buffer` untouched.
// Allocates nothing, so that it may run where memory is short.
bool ReadSmallFile(const char* path, char* buffer, std::size_t capacity);

// A private, read-only mapping of the pages of the open regular file `fd`
// that hold `size` bytes from `offset`: the file's bytes start `skip` bytes
// into it. Empty (base null) when the file is shorter or cannot be mapped.
// The mapping is memory from then on, unmapped as any other.
struct FileMapping {
  void* base = nullptr;
  std::size_t length = 0;
  std::size_t skip = 0;
};
FileMapping MapReadOnly(int fd, std::uint64_t offset, std::size_t size);
// The same mapping shared with the file, for a look at its pages or a
// request to read them in, unmapped at once: nothing of it is the
// process's own, and it is never taken for the view of a picture.
FileMapping MapShared(int fd, std::uint64_t offset, std::size_t size);

// Whether the page of the open file `fd` that holds `offset` is in the page
// cache, asked without mapping anything; empty where the kernel cannot tell
// that way (before Linux 6.5), and the caller must map the page and look.
std::optional<bool> PageCached(int fd, std::uint64_t offset);

}  // namespace pixdeck::host
