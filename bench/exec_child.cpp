// The program that the program-start benchmark starts: it tells the pipe
// named on its command line that it runs, and ends.
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = ::open(argv[1], O_WRONLY);
  if (fd < 0) return 1;
  char running = 'r';
  ssize_t n = ::write(fd, &running, 1);
  ::close(fd);
  return n == 1 ? 0 : 1;
}
