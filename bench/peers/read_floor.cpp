// The floor under every whole-process figure: start, read the whole file into
// a fresh buffer in one request, and end. read_floor IN [OUT] [--frame WxH]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
  // Page-aligned like the page cache it is copied from: a buffer that is off
  // by malloc's 16 bytes reads a large file a third slower here, and the floor
  // has to be the fastest way of getting the file into memory.
  const std::size_t page = 4096;
  auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(page, (size + page) & ~(page - 1)));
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
  std::free(buffer);
  return 0;
}
