// The CPUs this process may run on: its affinity mask counts (a process
// started under taskset or in a container with a CPU set), which the count
// of the machine's processors would not see, and so does a CPU quota of its
// control groups (a container given two CPUs' time on a larger machine):
// whichever grants fewer. For the services that share one call's work out
// over threads; more threads than that only queue for the same time.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

#include "winapi/kernel/host_limits.h"

namespace pixdeck {

inline int CpusOfProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0
                       ? std::max(1, CPU_COUNT(&set))
                       : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int quota = host::GroupCpuQuota();
  return quota > 0 ? std::min(cpus, quota) : cpus;
}

}  // namespace pixdeck
