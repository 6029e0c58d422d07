// The host's limits from the texts of /proc and of the control groups'
// files, as machines of either group version write them.
#include "winapi/kernel/host_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_tree.h"

namespace {

using namespace pixdeck::host;
using namespace pixdeck::host::limits_text;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// ---------------------------------------------------------------------------
// /proc/meminfo and /proc/self/status

constexpr const char* kMeminfo =
    "MemTotal:       16318412 kB\n"
    "MemFree:          943112 kB\n"
    "MemAvailable:   11520704 kB\n"
    "Buffers:          412344 kB\n"
    "Cached:         10108440 kB\n";

constexpr const char* kStatus =
    "Name:\tpixdeck\n"
    "VmPeak:\t  912344 kB\n"
    "VmSize:\t  905116 kB\n"
    "VmLck:\t       0 kB\n"
    "VmHWM:\t   88120 kB\n"
    "VmData:\t  152664 kB\n"
    "VmStk:\t     132 kB\n"
    "Threads:\t16\n";

struct KeyedCase {
  const char* name;
  const char* text;
  const char* key;
  std::optional<std::uint64_t> value;
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const KeyedCase& c, std::ostream* os) { *os << c.name; }

const KeyedCase kKeyed[] = {
    {"MemAvailableInBytes", kMeminfo, "MemAvailable:", std::uint64_t{11520704} * 1024},
    {"FirstLine", kMeminfo, "MemTotal:", std::uint64_t{16318412} * 1024},
    {"AbsentKey", kMeminfo, "SwapFree:", std::nullopt},
    // An older kernel without MemAvailable.
    {"OlderKernel", "MemTotal: 1024 kB\nMemFree: 512 kB\n", "MemAvailable:", std::nullopt},
    {"StatusAfterATab", kStatus, "VmSize:", std::uint64_t{905116} * 1024},
    {"StatusData", kStatus, "VmData:", std::uint64_t{152664} * 1024},
    // Only at the start of a line: "VmData:" does not match inside another key.
    {"NotInsideALine", "XVmData: 5 kB\nVmData: 7 kB\n", "VmData:", std::uint64_t{7} * 1024},
    // A count without a unit stays a count.
    {"NoUnit", kStatus, "Threads:", std::uint64_t{16}},
    {"NoNumber", "MemAvailable: none\n", "MemAvailable:", std::nullopt},
    {"LastLineWithoutNewline", "MemAvailable: 3 kB", "MemAvailable:", std::uint64_t{3072}},
    {"Overflowing", "MemAvailable: 99999999999999999999999 kB\n", "MemAvailable:", kNoLimit},
};

class Keyed : public testing::TestWithParam<KeyedCase> {};

TEST_P(Keyed, ReadsTheLineOfItsKey) {
  const KeyedCase& c = GetParam();
  EXPECT_EQ(KeyedValue(c.text, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, Keyed, testing::ValuesIn(kKeyed),
                         [](const testing::TestParamInfo<KeyedCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Limits, usage and the file pages of memory.stat

// Version 2's memory.stat, as a group's folder holds it.
constexpr const char* kStatV2 =
    "anon 2191360\n"
    "file 772075520\n"
    "kernel 1234944\n"
    "shmem 0\n"
    "active_anon 12288\n"
    "inactive_anon 2002944\n"
    "active_file 204709888\n"
    "inactive_file 567361536\n"
    "unevictable 0\n";

// Version 1's, with its own counts first and those over the groups below as
// "total_".
constexpr const char* kStatV1 =
    "cache 772075520\n"
    "rss 2191360\n"
    "inactive_file 1000\n"
    "active_file 2000\n"
    "hierarchical_memory_limit 9223372036854771712\n"
    "total_cache 872075520\n"
    "total_inactive_file 667361536\n"
    "total_active_file 204709888\n";

TEST(MemoryStat, ReadsTheValueOfItsKeyAlone) {
  const struct {
    const char* stat;
    const char* key;
    std::uint64_t value;
  } cases[] = {
      {kStatV2, "active_file", 204709888},
      {kStatV2, "inactive_file", 567361536},
      {kStatV2, "file", 772075520},  // not the "file" inside "active_file"
      {kStatV1, "inactive_file", 1000},
      {kStatV1, "total_inactive_file", 667361536},
      {kStatV1, "total_active_file", 204709888},
      {kStatV2, "swap", 0},
      {"file\n", "file", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StatValue(c.stat, c.key), c.value) << c.key;
}

TEST(MemoryLimit, NumbersMaxAndVersionOnesNoLimit) {
  const struct {
    const char* text;
    std::uint64_t limit;
  } cases[] = {
      {"536870912\n", 512 * kMiB},
      {"max\n", kNoLimit},
      {"9223372036854771712\n", kNoLimit},  // version 1 without a limit
      {"4611686018427387903\n", std::uint64_t{4611686018427387903}},
      {"", kNoLimit},
      {"0\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MemoryLimit(c.text), c.limit) << c.text;
}

TEST(RoomUnder, IsTheLimitLessWhatCannotBeTakenBack) {
  const struct {
    std::uint64_t limit, usage, reclaimable, room;
  } cases[] = {
      {512 * kMiB, 100 * kMiB, 60 * kMiB, 472 * kMiB},
      {512 * kMiB, 100 * kMiB, 0, 412 * kMiB},
      // File pages counted beyond the usage take back no more than it.
      {512 * kMiB, 100 * kMiB, 300 * kMiB, 512 * kMiB},
      {512 * kMiB, 600 * kMiB, 50 * kMiB, 0},
      {512 * kMiB, 512 * kMiB, 0, 0},
      {kNoLimit, 600 * kMiB, 0, kNoLimit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomUnder(c.limit, c.usage, c.reclaimable), c.room) << c.limit << " " << c.usage << " " << c.reclaimable;
  }
}

// ---------------------------------------------------------------------------
// Finding the groups' folders

// This machine's kind: version 1 controllers beside an empty version 2.
constexpr const char* kMembershipHybrid =
    "9:name=systemd:/\n"
    "8:pids:/\n"
    "4:memory:/process_api/f0f3425ed360ddacbc136cc28e1c958f\n"
    "3:cpuset:/\n"
    "2:cpuacct:/\n"
    "1:cpu:/\n"
    "0::/\n";
constexpr const char* kMountsHybrid =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "45 36 0:41 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,name=systemd\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// A desktop of version 2 alone.
constexpr const char* kMembershipV2 = "0::/user.slice/user-1000.slice/session-2.scope\n";
constexpr const char* kMountsV2 =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";

// A container of version 1 without its own group namespace: the mounts show
// the container's group at their root, and cpu shares a hierarchy.
constexpr const char* kMembershipDocker =
    "11:memory:/docker/4f1e2a\n"
    "4:cpu,cpuacct:/docker/4f1e2a\n"
    "1:name=systemd:/docker/4f1e2a\n";
constexpr const char* kMountsDocker =
    "700 690 0:50 /docker/4f1e2a /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n"
    "701 690 0:51 /docker/4f1e2a /sys/fs/cgroup/cpu,cpuacct ro,nosuid - cgroup cgroup rw,cpu,cpuacct\n";

struct FoldersCase {
  const char* name;
  const char* membership;
  const char* mounts;
  std::vector<std::string> memoryV2, memoryV1, cpuV1;
};

void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }

const FoldersCase kFolders[] = {
    {"Hybrid",
     kMembershipHybrid,
     kMountsHybrid,
     {"/sys/fs/cgroup/unified"},
     {"/sys/fs/cgroup/memory/process_api/f0f3425ed360ddacbc136cc28e1c958f", "/sys/fs/cgroup/memory/process_api",
      "/sys/fs/cgroup/memory"},
     {"/sys/fs/cgroup/cpu"}},
    {"VersionTwo",
     kMembershipV2,
     kMountsV2,
     {"/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope", "/sys/fs/cgroup/user.slice/user-1000.slice",
      "/sys/fs/cgroup/user.slice", "/sys/fs/cgroup"},
     {},
     {}},
    // Inside the container its own group is the mount's root: nothing
    // above it shows, and the group itself is read.
    {"ContainerOfVersionOne", kMembershipDocker, kMountsDocker, {}, {"/sys/fs/cgroup/memory"},
     {"/sys/fs/cgroup/cpu,cpuacct"}},
    // A group namespace shows the container's group as the root.
    {"ContainerWithItsOwnNamespace", "0::/\n", kMountsV2, {"/sys/fs/cgroup"}, {}, {}},
    {"NoGroupMounted", kMembershipV2, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", {}, {}, {}},
    {"NothingReadable", "", "", {}, {}, {}},
};

class Folders : public testing::TestWithParam<FoldersCase> {};

TEST_P(Folders, RunFromTheProcessGroupUpToTheMount) {
  const FoldersCase& c = GetParam();
  const GroupFolders f = FindGroupFolders(c.membership, c.mounts);
  EXPECT_EQ(f.memoryV2, c.memoryV2);
  EXPECT_EQ(f.cpuV2, c.memoryV2);
  EXPECT_EQ(f.memoryV1, c.memoryV1);
  EXPECT_EQ(f.cpuV1, c.cpuV1);
}

INSTANTIATE_TEST_SUITE_P(Machines, Folders, testing::ValuesIn(kFolders),
                         [](const testing::TestParamInfo<FoldersCase>& info) { return info.param.name; });

TEST(GroupFolder, FollowsTheMountOfItsHierarchy) {
  EXPECT_EQ(GroupFolder(kMountsDocker, "memory", "/docker/4f1e2a"), "/sys/fs/cgroup/memory");
  EXPECT_EQ(GroupFolder(kMountsDocker, "cpu", "/docker/4f1e2a/worker"), "/sys/fs/cgroup/cpu,cpuacct/worker");
  // "cpu" is not "cpuacct" nor a prefix of it.
  EXPECT_EQ(GroupFolder(kMountsHybrid, "cpuacct", "/a"), "/sys/fs/cgroup/cpuacct/a");
  EXPECT_EQ(GroupFolder(kMountsHybrid, "cpu", "/a"), "/sys/fs/cgroup/cpu/a");
  // A group outside what the mount shows is not under it.
  EXPECT_EQ(GroupFolder(kMountsDocker, "memory", "/docker/other"), std::nullopt);
  EXPECT_EQ(GroupFolder(kMountsDocker, "memory", "/docker/4f1e2a2"), std::nullopt);
  EXPECT_EQ(GroupFolder(kMountsHybrid, "blkio", "/"), std::nullopt);
  // Blanks in a mount point are written as octal escapes.
  EXPECT_EQ(GroupFolder("9 1 0:9 / /mnt/my\\040groups rw - cgroup2 none rw\n", "", "/a"), "/mnt/my groups/a");
}

TEST(GroupPath, TakesTheLineOfItsHierarchy) {
  EXPECT_EQ(GroupPath(kMembershipHybrid, ""), "/");
  EXPECT_EQ(GroupPath(kMembershipHybrid, "memory"), "/process_api/f0f3425ed360ddacbc136cc28e1c958f");
  EXPECT_EQ(GroupPath(kMembershipHybrid, "cpu"), "/");
  EXPECT_EQ(GroupPath(kMembershipDocker, "cpuacct"), "/docker/4f1e2a");
  EXPECT_EQ(GroupPath(kMembershipDocker, ""), std::nullopt);
  EXPECT_EQ(GroupPath(kMembershipV2, "memory"), std::nullopt);
  // A colon in the path belongs to the path.
  EXPECT_EQ(GroupPath("0::/a:b\n", ""), "/a:b");
}

// ---------------------------------------------------------------------------
// CPU quotas

TEST(CpusOfQuota, RoundsUpWhatTheQuotaGrants) {
  const struct {
    const char* cpuMax;
    int cpus;
  } v2[] = {
      {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000\n", 1},
      {"1600000 100000\n", 16}, {"", 0}, {"0 100000\n", 0},
  };
  for (const auto& c : v2) EXPECT_EQ(CpusOfQuota(c.cpuMax), c.cpus) << c.cpuMax;
  const struct {
    const char* quota;
    const char* period;
    int cpus;
  } v1[] = {
      {"-1\n", "100000\n", 0}, {"200000\n", "100000\n", 2}, {"250000\n", "100000\n", 3}, {"100000\n", "0\n", 0},
  };
  for (const auto& c : v1) EXPECT_EQ(CpusOfQuota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// ---------------------------------------------------------------------------
// Read from groups' folders

class GroupFiles : public testing::Test {
 protected:
  // A group folder holding the given files.
  std::string Group(const std::string& name, std::vector<std::pair<std::string, std::string>> files) {
    tree_.MakeDir(name);
    for (const auto& [file, text] : files) tree_.WriteFile(name + "/" + file, text);
    return tree_.Path(name);
  }
  TempTree tree_;
};

TEST_F(GroupFiles, MemoryRoomIsTheLeastOverEveryLimitedLevelOfBothVersions) {
  GroupFolders f;
  // Version 2: the process's group, limited to 512 MiB, using 100 MiB of
  // which 60 MiB are file pages; its parent without a limit.
  f.memoryV2 = {Group("v2/app", {{"memory.max", "536870912\n"},
                                 {"memory.current", "104857600\n"},
                                 {"memory.stat", "anon 1\nactive_file 41943040\ninactive_file 20971520\n"}}),
                Group("v2", {{"memory.max", "max\n"}, {"memory.current", "999999999999\n"}})};
  EXPECT_EQ(GroupMemoryRoom(f), 472 * kMiB);

  // Version 1 beside it: a level above with less room left, its file pages
  // counted over the groups below it.
  f.memoryV1 = {Group("v1/app", {{"memory.limit_in_bytes", "9223372036854771712\n"}}),
                Group("v1", {{"memory.limit_in_bytes", "419430400\n"},
                             {"memory.usage_in_bytes", "314572800\n"},
                             {"memory.stat", "inactive_file 1\nactive_file 1\ntotal_inactive_file 10485760\n"
                                             "total_active_file 0\n"}})};
  EXPECT_EQ(GroupMemoryRoom(f), 110 * kMiB);

  // A usage that cannot be read leaves no room under its limit.
  f.memoryV1.push_back(Group("v1b", {{"memory.limit_in_bytes", "419430400\n"}}));
  EXPECT_EQ(GroupMemoryRoom(f), 0u);
}

TEST_F(GroupFiles, NoLimitWhereNoFileSaysOne) {
  GroupFolders f;
  EXPECT_EQ(GroupMemoryRoom(f), kNoLimit);
  f.memoryV2 = {Group("empty", {}), tree_.Path("missing")};
  EXPECT_EQ(GroupMemoryRoom(f), kNoLimit);
  EXPECT_EQ(GroupCpuQuota(f), 0);
}

TEST_F(GroupFiles, CpuQuotaIsTheFewestOverEveryLevel) {
  GroupFolders f;
  f.cpuV2 = {Group("v2/app", {{"cpu.max", "max 100000\n"}}), Group("v2", {{"cpu.max", "400000 100000\n"}})};
  EXPECT_EQ(GroupCpuQuota(f), 4);
  f.cpuV1 = {Group("v1/app", {{"cpu.cfs_quota_us", "150000\n"}, {"cpu.cfs_period_us", "100000\n"}}),
             Group("v1", {{"cpu.cfs_quota_us", "-1\n"}, {"cpu.cfs_period_us", "100000\n"}})};
  EXPECT_EQ(GroupCpuQuota(f), 2);
}

}  // namespace
