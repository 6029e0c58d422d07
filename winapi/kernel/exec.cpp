#include "winapi/kernel/exec.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"

extern char** environ;

namespace {

// Nothing identifies the started program to the caller; any value above 31
// says that it started.
constexpr UINT kStarted = 33;

// What a candidate name turned out to be, from the least to the most
// telling failure: a file that cannot run says more than a missing one, and
// a missing file in an existing folder more than a missing folder.
enum class Probe { pathNotFound, fileNotFound, notRunnable, program };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Probe ProbeHostPath(const std::string& host) {
  namespace host_files = pixdeck::host;
  const host_files::Status status = host_files::StatusOf(host);
  if (status.error != 0) {
    if (status.error != ENOENT) return Probe::pathNotFound;
    // A missing file in an existing folder is a missing file; a missing
    // folder on the way is a missing path.
    return host_files::CheckFolder(host_files::FolderOf(host)) == 0 ? Probe::fileNotFound : Probe::pathNotFound;
  }
  if (status.kind == host_files::Kind::folder) return Probe::fileNotFound;
  if (status.kind != host_files::Kind::regular) return Probe::notRunnable;  // a device or a pipe is no program
  return host_files::CanExecute(host) ? Probe::program : Probe::notRunnable;
}

struct Found {
  Probe probe = Probe::fileNotFound;
  std::string hostPath;
};

// A bare name is looked up in PATH's absolute folders only: an empty or
// relative entry would run whatever file of that name lies in the folder
// being browsed.
Found SearchPath(std::string_view name) {
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  Found best;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    pos = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string host = pixdeck::host::JoinPath(dir, name);
    Probe probe = ProbeHostPath(host);
    if (probe == Probe::program) return Found{probe, host};
    if (probe == Probe::notRunnable && best.probe != Probe::notRunnable) best = Found{probe, host};
  }
  return best;
}

Found FindProgram(std::string_view name) {
  if (name.empty()) return {};
  if (!pixdeck::HasFolderPart(name)) return SearchPath(name);
  if (name.front() == '/') {
    std::string host(name);
    return Found{ProbeHostPath(host), host};
  }
  HostPathResult mapped = DriveToHostPath(name);
  if (mapped.error == EINVAL) return Found{Probe::fileNotFound, {}};  // no file can have that name
  if (mapped.error != 0) return Found{Probe::pathNotFound, {}};
  return Found{ProbeHostPath(mapped.hostPath), mapped.hostPath};
}

// A drive path ("C:\pics\a.bmp", "\a.bmp", "pics\a.bmp") reaches the program
// as the host path it names; any other text goes as it stands.
std::string TranslateArgument(std::string_view arg) {
  if (!pixdeck::LooksLikeDrivePath(arg)) return std::string(arg);
  HostPathResult mapped = DriveToHostPath(arg);
  return mapped.error == 0 ? mapped.hostPath : std::string(arg);
}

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
UINT StartDetached(const std::string& program, const std::optional<std::string>& argument) {
  std::string arg0 = program;
  std::string arg1 = argument.value_or(std::string());
  std::vector<char*> argv{arg0.data()};
  if (argument) argv.push_back(arg1.data());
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

}  // namespace

UINT WinExec(LPCSTR cmdLine, UINT showCmd) {
  std::string_view line = cmdLine != nullptr ? cmdLine : "";
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);

  // Where a word may end: every blank, and the end of the line.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == ' ') ends.push_back(i);
  ends.push_back(line.size());

  Probe failure = Probe::pathNotFound;
  for (std::size_t k = ends.size(); k-- > 0;) {
    std::size_t end = ends[k];
    Found found = FindProgram(line.substr(0, end));
    if (found.probe == Probe::program) {
      std::optional<std::string> argument;
      if (end + 1 < line.size()) argument = TranslateArgument(line.substr(end + 1));
      return StartDetached(found.hostPath, argument);
    }
    failure = std::max(failure, found.probe);
  }
  // The most telling failure over every reading of the line: the path is
  // missing only when no reading reaches an existing folder.
  switch (failure) {
    case Probe::notRunnable:
      return WINEXEC_BAD_FORMAT;
    case Probe::pathNotFound:
      return WINEXEC_PATH_NOT_FOUND;
    default:
      return WINEXEC_FILE_NOT_FOUND;
  }
}
