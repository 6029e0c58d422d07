#include "winapi/kernel/exec.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/command_line.h"
#include "winapi/kernel/host_files.h"

extern char** environ;

namespace {

// Nothing identifies the started program to the caller; any value above 31
// says that it started.
constexpr UINT kStarted = 33;

UINT ResultOfErrno(int error) {
  switch (error) {
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
    case E2BIG:
      return WINEXEC_OUT_OF_MEMORY;
    case ENOENT:
      return WINEXEC_FILE_NOT_FOUND;  // also a script whose interpreter is missing
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return WINEXEC_PATH_NOT_FOUND;
    default:
      return WINEXEC_BAD_FORMAT;  // ENOEXEC, EACCES (a noexec mount), ETXTBSY, ...
  }
}

// The start shares the caller's memory until the program's exec (as
// posix_spawn does), so its cost does not grow with the caller's size: a
// copy of a window-system process holding a large picture would take tens
// of milliseconds. Both processes run on stacks of their own with every
// signal blocked, make plain system calls only, and hand their failure back
// through this record.
//
// Why not posix_spawn itself: it starts the program as our child, and a
// child that is never waited for stays a zombie of ours once it ends. Only
// a middle process that ends at once leaves the program to no one, and
// posix_spawn cannot make one; a fork() for the middle copies the caller's
// page tables. Measured with bench/exec_bench (call to the program
// running): two clones 1.1 ms with 0 MiB and with 256 MiB touched; a fork
// for the middle and posix_spawn inside it 1.1 ms and 19 ms; a bare
// posix_spawn, not detached, 0.9 ms. Both detached forms leave the program
// the same clean start; the clones keep the cost flat.
struct Launch {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* childStackTop = nullptr;
  int error = 0;  // why the program did not start; 0 once its exec succeeded
};

// The program's own process: a clean signal state (the caller may block or
// ignore signals for its own handling; the editor must not inherit that)
// and none of the caller's files, then the program itself.
int RunProgram(void* arg) {
  auto* launch = static_cast<Launch*>(arg);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  pixdeck::host::CloseAtExec(3);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(launch->program, launch->argv, environ);
  launch->error = errno;
  ::_exit(127);
}

// The middle process: a session of its own, so that the terminal's Ctrl+C
// or hang-up for the caller does not reach the editor, then the program's
// process, then its own end, which leaves that process to no one here.
int RunMiddle(void* arg) {
  auto* launch = static_cast<Launch*>(arg);
  ::setsid();
  if (::clone(RunProgram, launch->childStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, launch) < 0) launch->error = errno;
  ::_exit(0);
}

// Starts the program through a middle process that ends at once, so the
// program is no child of ours and never lingers as a zombie. Returns once
// the program's exec succeeded or failed.
UINT StartDetached(const std::string& program, const std::vector<std::string>& args) {
  std::string arg0 = program;
  std::vector<std::string> rest = args;
  std::vector<char*> argv{arg0.data()};
  for (std::string& arg : rest) argv.push_back(arg.data());
  argv.push_back(nullptr);

  constexpr std::size_t kStack = 128 * 1024;
  void* stacks = ::mmap(nullptr, 2 * kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stacks == MAP_FAILED) return WINEXEC_OUT_OF_MEMORY;
  Launch launch;
  launch.program = arg0.c_str();
  launch.argv = argv.data();
  launch.childStackTop = static_cast<char*>(stacks) + 2 * kStack;
  char* middleStackTop = static_cast<char*>(stacks) + kStack;

  // No handler of the caller's may run on the shared memory in between.
  sigset_t all;
  sigset_t old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t middle = ::clone(RunMiddle, middleStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
  int cloneError = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (middle > 0) {
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::munmap(stacks, 2 * kStack);
  if (middle < 0) return ResultOfErrno(cloneError);
  return launch.error == 0 ? kStarted : ResultOfErrno(launch.error);
}

UINT ResultOfProbe(pixdeck::exec::Probe failure) {
  switch (failure) {
    case pixdeck::exec::Probe::notRunnable:
      return WINEXEC_BAD_FORMAT;
    case pixdeck::exec::Probe::pathNotFound:
      return WINEXEC_PATH_NOT_FOUND;
    default:
      return WINEXEC_FILE_NOT_FOUND;
  }
}

UINT Start(const pixdeck::exec::ProgramLine& line) {
  return line.program.empty() ? ResultOfProbe(line.failure) : StartDetached(line.program, line.args);
}

}  // namespace

UINT WinExec(LPCSTR cmdLine, UINT showCmd) {
  return Start(pixdeck::exec::ReadProgramLine(cmdLine != nullptr ? cmdLine : "", std::nullopt));
}

UINT WinExecOnFile(LPCSTR location, LPCSTR filePath, UINT showCmd) {
  std::optional<std::string_view> file;
  if (filePath != nullptr) file = filePath;
  return Start(pixdeck::exec::ReadProgramLine(location != nullptr ? location : "", file));
}
