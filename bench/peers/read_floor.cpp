// The floor under every whole-process figure: start, read the whole file into
// a fresh buffer in one request, and end.
// read_floor IN [OUT] [--frame WxH] [--huge-pages]
// With --huge-pages the buffer is mapped and advised onto huge pages, as the
// picture reader does for large pictures.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "peer_args.h"

int main(int argc, char** argv) {
  PeerArgs args;
  if (argc < 2) return 2;
  // OUT and the frame are accepted so that every program takes one command line.
  args.input = argv[1];
  const int fd = open(args.input, O_RDONLY);
  if (fd < 0) return 1;
  struct stat st {};
  if (fstat(fd, &st) != 0) return 1;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  bool huge = false;
  for (int i = 2; i < argc; ++i) huge = huge || std::strcmp(argv[i], "--huge-pages") == 0;
  // Page-aligned like the page cache it is copied from: a buffer that is off
  // by malloc's 16 bytes reads a large file a third slower here.
  const std::size_t page = huge ? std::size_t{2} << 20 : 4096;
  const std::size_t mapped = (size + page) & ~(page - 1);
  unsigned char* buffer = nullptr;
  if (huge) {
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return 1;
    madvise(block, mapped, MADV_HUGEPAGE);
    buffer = static_cast<unsigned char*>(block);
  } else {
    buffer = static_cast<unsigned char*>(std::aligned_alloc(page, mapped));
  }
  if (!buffer) return 1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, buffer + done, size - done);
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  // Keeps the read from being judged dead.
  volatile unsigned char sink = size ? buffer[size - 1] : 0;
  (void)sink;
  if (huge) {
    munmap(buffer, mapped);
  } else {
    std::free(buffer);
  }
  return 0;
}
