// The CPUs this process may run on: its affinity mask counts (a process
// started under taskset or in a container with a CPU set), which the count
// of the machine's processors would not see. For the services that share
// one call's work out over threads.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pixdeck {

inline int CpusOfProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace pixdeck
