#include "winapi/kernel/host_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_mapping.h"

namespace pixdeck::host {
namespace limits_text {
namespace {

// Version 1 writes "no limit" as the largest page count in bytes, just
// below 2^63; no machine has memory of that order.
constexpr std::uint64_t kUnlimitedFrom = std::uint64_t{1} << 62;

std::string_view Line(std::string_view text, std::size_t from) {
  const std::size_t end = text.find('\n', from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

// Calls `each` with every line of `text` until it returns true.
template <class Each>
bool AnyLine(std::string_view text, Each each) {
  for (std::size_t from = 0; from < text.size();) {
    const std::string_view line = Line(text, from);
    if (each(line)) return true;
    from += line.size() + 1;
  }
  return false;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// The fields of `text` split at blanks.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t blank = text.find(' ', from);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > from) fields.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return fields;
}

bool ListHas(std::string_view list, std::string_view item) {
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = list.find(',', from);
    const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
    if (list.substr(from, end - from) == item) return true;
    from = end + 1;
  }
  return false;
}

// mountinfo writes a blank, tab, newline and backslash in a path as three
// octal digits after a backslash.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](std::size_t k, char top) { return field[k] >= '0' && field[k] <= top; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::uint64_t> Number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Past 64 bits a count is as good as no limit.
    if (value > (kNoLimit - digit) / 10) return kNoLimit;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> KeyedValue(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> found;
  AnyLine(text, [&](std::string_view line) {
    if (!line.starts_with(key)) return false;
    const std::string_view rest = line.substr(key.size());
    found = Number(rest);
    if (found && Trimmed(rest).ends_with("kB")) found = *found > kNoLimit / 1024 ? kNoLimit : *found * 1024;
    return true;
  });
  return found;
}

std::uint64_t StatValue(std::string_view stat, std::string_view key) {
  std::uint64_t value = 0;
  AnyLine(stat, [&](std::string_view line) {
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ' ') return false;
    value = Number(line.substr(key.size())).value_or(0);
    return true;
  });
  return value;
}

std::uint64_t MemoryLimit(std::string_view text) {
  const std::optional<std::uint64_t> n = Number(text);
  if (!n || *n >= kUnlimitedFrom) return kNoLimit;
  return *n;
}

std::uint64_t RoomUnder(std::uint64_t limit, std::uint64_t usage, std::uint64_t reclaimable) {
  if (limit == kNoLimit) return kNoLimit;
  const std::uint64_t held = usage - std::min(usage, reclaimable);
  return limit > held ? limit - held : 0;
}

std::optional<std::string> GroupPath(std::string_view membership, std::string_view controller) {
  std::optional<std::string> path;
  AnyLine(membership, [&](std::string_view line) {
    // hierarchy:controllers:path, the path itself free to hold colons.
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) return false;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const bool match = controller.empty() ? id == "0" && controllers.empty()
                                          : id != "0" && ListHas(controllers, controller);
    if (!match) return false;
    path = std::string(line.substr(second + 1));
    return true;
  });
  return path;
}

namespace {

// The mount of the hierarchy and the group's folder below it.
struct Mounted {
  std::string mount;
  std::string folder;
};

std::optional<Mounted> FindMounted(std::string_view mountinfo, std::string_view controller, std::string_view path) {
  std::optional<Mounted> found;
  AnyLine(mountinfo, [&](std::string_view line) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return false;
    const std::vector<std::string_view> head = Fields(line.substr(0, dash));
    const std::vector<std::string_view> tail = Fields(line.substr(dash + 3));
    if (head.size() < 5 || tail.size() < 3) return false;
    const bool match = controller.empty() ? tail[0] == "cgroup2" : tail[0] == "cgroup" && ListHas(tail[2], controller);
    if (!match) return false;
    const std::string root = Unescaped(head[3]);
    std::string mount = Unescaped(head[4]);
    // The group lies below the mount's root, or this mount does not show it.
    std::string_view below = path;
    if (root != "/") {
      if (!below.starts_with(root) || (below.size() > root.size() && below[root.size()] != '/')) return false;
      below.remove_prefix(root.size());
    }
    while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
    std::string folder = mount;
    if (!below.empty() && below != "/") {
      if (below.front() != '/') folder += '/';
      folder += below;
    }
    while (folder.size() > mount.size() && folder.back() == '/') folder.pop_back();
    found = Mounted{std::move(mount), std::move(folder)};
    return true;
  });
  return found;
}

// The folder and each above it up to the mount, the mount included.
std::vector<std::string> UpToMount(const std::optional<Mounted>& m) {
  std::vector<std::string> levels;
  if (!m) return levels;
  std::string folder = m->folder;
  for (;;) {
    if (folder.size() <= m->mount.size()) {
      levels.push_back(m->mount);
      break;
    }
    levels.push_back(folder);
    folder.resize(folder.rfind('/') == 0 ? 1 : folder.rfind('/'));
  }
  return levels;
}

}  // namespace

std::optional<std::string> GroupFolder(std::string_view mountinfo, std::string_view controller,
                                       std::string_view path) {
  std::optional<Mounted> m = FindMounted(mountinfo, controller, path);
  if (!m) return std::nullopt;
  return m->folder;
}

int CpusOfQuota(std::string_view cpuMax) {
  const std::vector<std::string_view> f = Fields(Trimmed(cpuMax));
  if (f.size() != 2 || f[0] == "max") return 0;
  return CpusOfQuota(f[0], f[1]);
}

int CpusOfQuota(std::string_view quota, std::string_view period) {
  const std::optional<std::uint64_t> q = Number(quota);  // "-1" is no number: no quota
  const std::optional<std::uint64_t> p = Number(period);
  if (!q || !p || *q == 0 || *p == 0) return 0;
  const std::uint64_t cpus = *q / *p + (*q % *p != 0 ? 1 : 0);
  return static_cast<int>(std::min<std::uint64_t>(cpus, 1u << 20));
}

}  // namespace limits_text

using namespace limits_text;

GroupFolders FindGroupFolders(std::string_view membership, std::string_view mountinfo) {
  GroupFolders folders;
  // The mount itself is a level: in a container it is the container's own
  // group, which holds the container's limits.
  if (const auto path = GroupPath(membership, "")) {
    folders.memoryV2 = UpToMount(FindMounted(mountinfo, "", *path));
    folders.cpuV2 = folders.memoryV2;
  }
  if (const auto path = GroupPath(membership, "memory")) {
    folders.memoryV1 = UpToMount(FindMounted(mountinfo, "memory", *path));
  }
  if (const auto path = GroupPath(membership, "cpu")) {
    folders.cpuV1 = UpToMount(FindMounted(mountinfo, "cpu", *path));
  }
  return folders;
}

namespace {

// A whole text file of /proc, however long (mountinfo grows with the
// mounts); empty when it cannot be read.
std::string ReadText(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = Read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// A group's small file, `name` in `folder`; false when it cannot be read.
bool ReadGroupFile(const std::string& folder, const char* name, char* buffer, std::size_t capacity) {
  char path[4096 + 64];
  const std::size_t length = std::strlen(name);
  if (folder.size() + 1 + length >= sizeof path) return false;
  std::memcpy(path, folder.data(), folder.size());
  path[folder.size()] = '/';
  std::memcpy(path + folder.size() + 1, name, length + 1);
  return ReadSmallFile(path, buffer, capacity);
}

// The room under one hierarchy's limited groups.
std::uint64_t RoomUnderGroups(const std::vector<std::string>& folders, const char* limitFile, const char* usageFile,
                              const char* activeFile, const char* inactiveFile) {
  std::uint64_t room = kNoLimit;
  for (const std::string& folder : folders) {
    char value[64];
    if (!ReadGroupFile(folder, limitFile, value, sizeof value)) continue;
    const std::uint64_t limit = MemoryLimit(value);
    if (limit == kNoLimit) continue;
    // A usage that cannot be read is counted as the whole limit.
    std::uint64_t usage = limit;
    if (ReadGroupFile(folder, usageFile, value, sizeof value)) usage = Number(value).value_or(limit);
    char stat[8192];
    std::uint64_t reclaimable = 0;
    if (ReadGroupFile(folder, "memory.stat", stat, sizeof stat)) {
      reclaimable = StatValue(stat, activeFile) + StatValue(stat, inactiveFile);
    }
    room = std::min(room, RoomUnder(limit, usage, reclaimable));
  }
  return room;
}

// The levels that have the file at all: a root group of version 2 has no
// limit files, and a hierarchy without the controller none of its files.
void KeepLevelsWith(std::vector<std::string>& folders, const char* file) {
  std::erase_if(folders, [&](const std::string& folder) {
    return ::access((folder + "/" + file).c_str(), F_OK) != 0;
  });
}

GroupFolders ReadProcessGroupFolders() {
  GroupFolders g = FindGroupFolders(ReadText("/proc/self/cgroup"), ReadText("/proc/self/mountinfo"));
  KeepLevelsWith(g.memoryV2, "memory.max");
  KeepLevelsWith(g.memoryV1, "memory.limit_in_bytes");
  KeepLevelsWith(g.cpuV2, "cpu.max");
  KeepLevelsWith(g.cpuV1, "cpu.cfs_quota_us");
  return g;
}

}  // namespace

const GroupFolders& ProcessGroupFolders() {
  static const GroupFolders folders = ReadProcessGroupFolders();
  return folders;
}

std::uint64_t MachineMemoryAvailable() {
  char text[8192];
  if (!ReadSmallFile("/proc/meminfo", text, sizeof text)) return kNoLimit;
  return KeyedValue(text, "MemAvailable:").value_or(kNoLimit);
}

std::uint64_t GroupMemoryRoom() { return GroupMemoryRoom(ProcessGroupFolders()); }

std::uint64_t GroupMemoryRoom(const GroupFolders& g) {
  // What the kernel takes back before it refuses a group memory: its file
  // pages, active and inactive (version 1 counts them over the group and
  // the groups below it as "total_").
  return std::min(RoomUnderGroups(g.memoryV2, "memory.max", "memory.current", "active_file", "inactive_file"),
                  RoomUnderGroups(g.memoryV1, "memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                                  "total_inactive_file"));
}

int GroupCpuQuota(const GroupFolders& g) {
  int fewest = 0;
  auto take = [&](int cpus) {
    if (cpus > 0 && (fewest == 0 || cpus < fewest)) fewest = cpus;
  };
  char text[128], period[64];
  for (const std::string& folder : g.cpuV2) {
    if (ReadGroupFile(folder, "cpu.max", text, sizeof text)) take(CpusOfQuota(text));
  }
  for (const std::string& folder : g.cpuV1) {
    if (ReadGroupFile(folder, "cpu.cfs_quota_us", text, sizeof text) &&
        ReadGroupFile(folder, "cpu.cfs_period_us", period, sizeof period)) {
      take(CpusOfQuota(text, period));
    }
  }
  return fewest;
}

int GroupCpuQuota() {
  static const int quota = GroupCpuQuota(ProcessGroupFolders());
  return quota;
}

}  // namespace pixdeck::host
