// What the host lets this process have: the memory the machine has left,
// the room under the process's control groups (version 2, version 1, or
// both side by side), and the CPU time its groups' quotas grant.
//
// The texts of /proc and of the groups' files are read by pure functions of
// text, below, so that every form they take is checked without the files;
// the groups' folders are found once per process, from /proc/self/cgroup
// and /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixdeck::host {

constexpr std::uint64_t kNoLimit = UINT64_MAX;

namespace limits_text {

// The decimal number at the start of `text` after blanks; nullopt when none.
std::optional<std::uint64_t> Number(std::string_view text);
// The number after "Key:" on the line that starts with it, as /proc/meminfo
// and /proc/self/status give them; in bytes when the line ends in "kB".
std::optional<std::uint64_t> KeyedValue(std::string_view text, std::string_view key);
// The value of `key` in a group's memory.stat ("key N" lines); 0 when absent.
std::uint64_t StatValue(std::string_view stat, std::string_view key);
// A group's memory limit file: a number, or "max" (version 2); version 1's
// "no limit" is a number near 2^63. kNoLimit for those and for what cannot
// be read.
std::uint64_t MemoryLimit(std::string_view text);
// The room left under one group: its limit, less what it uses that the
// kernel cannot take back first (its usage less its file pages); 0 when
// that is past the limit.
std::uint64_t RoomUnder(std::uint64_t limit, std::uint64_t usage, std::uint64_t reclaimable);

// The group of the process in /proc/self/cgroup: of version 2 (`controller`
// empty, the "0::" line) or of the version 1 hierarchy that holds
// `controller` ("memory", "cpu").
std::optional<std::string> GroupPath(std::string_view membership, std::string_view controller);
// The folder of group `path` in /proc/self/mountinfo: the mount of the
// version 2 hierarchy (`controller` empty) or of the version 1 hierarchy
// that holds `controller`, with the group's path below the mount's root.
std::optional<std::string> GroupFolder(std::string_view mountinfo, std::string_view controller,
                                       std::string_view path);

// The CPUs a quota grants, rounded up: version 2's cpu.max ("max 100000" or
// "QUOTA PERIOD"), version 1's cpu.cfs_quota_us and cpu.cfs_period_us (a
// quota of -1 for none). 0 when there is no quota.
int CpusOfQuota(std::string_view cpuMax);
int CpusOfQuota(std::string_view quota, std::string_view period);

}  // namespace limits_text

// The folders of the process's groups, found once: each memory group from
// the process's own up to its hierarchy's root (version 2 and version 1),
// and the CPU groups likewise.
struct GroupFolders {
  std::vector<std::string> memoryV2;
  std::vector<std::string> memoryV1;
  std::vector<std::string> cpuV2;
  std::vector<std::string> cpuV1;
};
GroupFolders FindGroupFolders(std::string_view membership, std::string_view mountinfo);
const GroupFolders& ProcessGroupFolders();

// The memory available on the machine (MemAvailable), in bytes; kNoLimit
// when it cannot be read.
std::uint64_t MachineMemoryAvailable();
// The least room under the memory limits of the process's groups (or of
// `folders`); kNoLimit when none is limited.
std::uint64_t GroupMemoryRoom();
std::uint64_t GroupMemoryRoom(const GroupFolders& folders);
// The fewest CPUs that the quotas of the process's groups grant, read once
// (or those of `folders`, read now); 0 for none.
int GroupCpuQuota();
int GroupCpuQuota(const GroupFolders& folders);

}  // namespace pixdeck::host
