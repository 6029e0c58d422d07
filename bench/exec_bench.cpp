// Program start: WinExec against a bare posix_spawn of the same small
// program, each timed from the call to the moment the started program runs
// (it writes one byte into a named pipe that the benchmark reads). The
// argument is the memory the starting process has touched, in MiB: the
// program that starts an editor is a window-system process of some size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winapi/kernel/exec.h"

extern char** environ;

namespace {

std::string ChildPath() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "exec_child";
  self[n] = '\0';
  std::string path = self;
  return path.substr(0, path.rfind('/') + 1) + "bench_exec_child";
}

// A named pipe that the started program writes into, held open for reading
// and writing so that neither side blocks on the open.
struct RunningSignal {
  RunningSignal() {
    char pattern[] = "/tmp/pixdeck-exec-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    path = dir + "/running";
    ::mkfifo(path.c_str(), 0600);
    fd = ::open(path.c_str(), O_RDWR);
  }
  ~RunningSignal() {
    ::close(fd);
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  bool Wait() const {
    char c;
    return ::read(fd, &c, 1) == 1;
  }
  std::string dir;
  std::string path;
  int fd = -1;
};

// Memory the starting process holds, touched page by page.
std::vector<char> Ballast(benchmark::State& state) {
  std::vector<char> ballast(static_cast<std::size_t>(state.range(0)) << 20);
  for (std::size_t i = 0; i < ballast.size(); i += 4096) ballast[i] = 1;
  return ballast;
}

void BM_WinExec(benchmark::State& state) {
  std::vector<char> ballast = Ballast(state);
  RunningSignal signal;
  const std::string line = ChildPath() + " " + signal.path;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (WinExec(line.c_str(), 5) <= 31 || !signal.Wait()) {
      state.SkipWithError("the program did not start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  benchmark::DoNotOptimize(ballast.data());
}

void BM_PosixSpawn(benchmark::State& state) {
  std::vector<char> ballast = Ballast(state);
  RunningSignal signal;
  std::string program = ChildPath();
  std::string arg = signal.path;
  char* argv[] = {program.data(), arg.data(), nullptr};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0 || !signal.Wait()) {
      state.SkipWithError("the program did not start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ::waitpid(pid, nullptr, 0);  // the bare start leaves its child to be reaped; not timed
  }
  benchmark::DoNotOptimize(ballast.data());
}

BENCHMARK(BM_WinExec)->Arg(0)->Arg(256)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosixSpawn)->Arg(0)->Arg(256)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
