// A program for the program-start tests that looks at how it was started:
// before it opens anything of its own it notes which descriptors it holds,
// which signals it has blocked or ignored and its session, then writes
// those and its arguments into $PIXDECK_TEST_ARGS, and stays until it is
// killed (a minute at most, so that a failed test leaves nothing behind for
// long).
//
//   PID.state  "fds=0 1 2\nblocked=HEX\nignored=HEX\nsession=SID\n", signal n as bit n-1
//   PID.args   argv[0], then its arguments, as NUL-ended records, renamed
//              into place after PID.state, so a reader that sees it sees
//              both whole
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool WriteFileWhole(const std::string& path, const std::string& bytes) {
  const std::string part = path + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written && ::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, while nothing of this program's own is open.
  std::string state = "fds=";
  const int maxFd = static_cast<int>(::sysconf(_SC_OPEN_MAX));
  bool first = true;
  for (int fd = 0; fd < maxFd && fd < 65536; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) continue;
    state += (first ? "" : " ") + std::to_string(fd);
    first = false;
  }
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  unsigned long long blockedBits = 0;
  unsigned long long ignoredBits = 0;
  for (int sig = 1; sig < NSIG && sig <= 64; ++sig) {
    if (::sigismember(&blocked, sig) == 1) blockedBits |= 1ULL << (sig - 1);
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ignoredBits |= 1ULL << (sig - 1);
  }
  char bits[96];
  std::snprintf(bits, sizeof bits, "\nblocked=%llx\nignored=%llx\nsession=%ld\n", blockedBits, ignoredBits,
                static_cast<long>(::getsid(0)));
  state += bits;

  const char* out = std::getenv("PIXDECK_TEST_ARGS");
  if (out == nullptr) return 2;
  std::string args;
  for (int i = 0; i < argc; ++i) {
    args += argv[i];
    args.push_back('\0');
  }
  const std::string stem = std::string(out) + "/" + std::to_string(::getpid());
  if (!WriteFileWhole(stem + ".state", state) || !WriteFileWhole(stem + ".args", args)) return 1;

  timespec left{60, 0};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return 0;
}
