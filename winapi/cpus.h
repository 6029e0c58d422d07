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

// The affinity mask's count alone: no file to read, for a caller that can
// decide on it before the quota is looked at.
inline int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0
             ? std::max(1, CPU_COUNT(&set))
             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

inline int CpusOfProcess() {
  const int cpus = AffinityCpus();
  const int quota = host::GroupCpuQuota();
  return quota > 0 ? std::min(cpus, quota) : cpus;
}

}  // namespace pixdeck
