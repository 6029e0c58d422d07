#include "winapi/kernel/memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "winapi/kernel/host_mapping.h"

namespace {

// Blocks of half a huge page and more are rounded up to whole huge pages and
// asked to be backed by them: reading a file into freshly mapped memory
// otherwise spends most of its time faulting in 4 KiB pages one by one, and
// a block of 1.5 MB would still take 384 such faults.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = kHugePage / 2;
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// A file view's pages: another program that cuts the file short leaves
// pages with nothing behind them, and reading one raises a bus error. The
// handler puts zero pages in their place and marks the view cut, so that the
// draw or read under way ends as a failure of that picture, not of the
// program. A fixed table, so that the handler reads it without locks.
struct Guard {
  std::atomic<std::uintptr_t> from{0};  // 0: slot free
  std::atomic<std::uintptr_t> to{0};
  std::atomic<bool> cut{false};
};
constexpr int kGuards = 32;
Guard g_guards[kGuards];
struct sigaction g_previousBusAction;

std::atomic<FileViewObserver> g_viewObserver{nullptr};

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Guard& g : g_guards) {
    const std::uintptr_t from = g.from.load(std::memory_order_acquire);
    const std::uintptr_t to = g.to.load(std::memory_order_acquire);
    if (from == 0 || address < from || address >= to) continue;
    const std::uintptr_t page = address & ~static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
    // The rest of the view at once: the file is cut from here on.
    if (mmap(reinterpret_cast<void*>(page), to - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      g.cut.store(true, std::memory_order_release);
      return;
    }
  }
  // Not ours: the fault goes where it would have gone without us.
  sigaction(SIGBUS, &g_previousBusAction, nullptr);
  (void)signal;
  (void)context;
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previousBusAction);
  });
}

Guard* TakeGuard(std::uintptr_t from, std::uintptr_t to) {
  // A slot counts for the handler once both ends are set; `to` stays 0
  // while the slot is taken and filled.
  for (Guard& g : g_guards) {
    std::uintptr_t expected = 0;
    if (g.from.compare_exchange_strong(expected, from, std::memory_order_acq_rel)) {
      g.cut.store(false, std::memory_order_release);
      g.to.store(to, std::memory_order_release);
      return &g;
    }
  }
  return nullptr;
}

void GiveBack(Guard* g) {
  g->to.store(0, std::memory_order_release);
  g->from.store(0, std::memory_order_release);
}

// What munmap needs for each block, which VirtualFree is not given: the
// mapping behind the address handed out, and the guard of a file view.
struct Block {
  void* base;
  std::size_t length;
  Guard* guard;
};

std::mutex g_lock;
std::unordered_map<const void*, Block>& Blocks() {
  static std::unordered_map<const void*, Block> blocks;
  return blocks;
}

bool Remember(const void* address, const Block& block) {
  try {
    std::lock_guard<std::mutex> hold(g_lock);
    Blocks().emplace(address, block);
    return true;
  } catch (...) {
    return false;
  }
}

using pixdeck::host::ReadSmallFile;

// The decimal number at the start of `text`; kUnlimited for anything else
// ("max" in a cgroup file).
std::uint64_t NumberAt(const char* text) {
  if (*text < '0' || *text > '9') return kUnlimited;
  std::uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<std::uint64_t>(*text - '0');
  return value;
}

std::uint64_t Room(std::uint64_t limit, std::uint64_t used) {
  if (limit == kUnlimited) return kUnlimited;
  return limit > used ? limit - used : 0;
}

std::uint64_t MachineAvailable() {
  char text[8192];
  if (!ReadSmallFile("/proc/meminfo", text, sizeof text)) return kUnlimited;
  const char* line = std::strstr(text, "MemAvailable:");
  if (line == nullptr) return kUnlimited;
  line += std::strlen("MemAvailable:");
  while (*line == ' ') ++line;
  const std::uint64_t kib = NumberAt(line);
  return kib == kUnlimited ? kUnlimited : kib * 1024;
}

// The value after `key` and a blank at the start of a line of `text`
// (memory.stat); 0 when there is none.
std::uint64_t StatValue(const char* text, const char* key) {
  const std::size_t length = std::strlen(key);
  for (const char* line = text; line != nullptr && *line != '\0';) {
    if (std::strncmp(line, key, length) == 0 && line[length] == ' ') {
      const std::uint64_t value = NumberAt(line + length + 1);
      return value == kUnlimited ? 0 : value;
    }
    line = std::strchr(line, '\n');
    if (line != nullptr) ++line;
  }
  return 0;
}

// One cgroup hierarchy's files: its limit, its usage, and the name in
// memory.stat of the file cache that the usage counts, which the kernel
// gives back before it refuses memory.
struct CgroupFiles {
  const char* mount;
  const char* limit;
  const char* usage;
  const char* cache;
};
constexpr CgroupFiles kCgroupV2{"/sys/fs/cgroup", "/memory.max", "/memory.current", "file"};
constexpr CgroupFiles kCgroupV2Hybrid{"/sys/fs/cgroup/unified", "/memory.max", "/memory.current", "file"};
constexpr CgroupFiles kCgroupV1{"/sys/fs/cgroup/memory", "/memory.limit_in_bytes", "/memory.usage_in_bytes", "cache"};

// The least room under the limit of the cgroup `relative` (a path of
// /proc/self/cgroup, up to its line's end) and of every cgroup above it.
std::uint64_t RoomUnder(const CgroupFiles& files, const char* relative) {
  char path[4096 + 64];
  std::strcpy(path, files.mount);
  const std::size_t mount = std::strlen(path);
  std::size_t base = mount;
  for (const char* p = relative; *p != '\0' && *p != '\n' && base + 1 < sizeof path - 32; ++p) path[base++] = *p;
  while (base > mount && path[base - 1] == '/') --base;
  path[base] = '\0';
  std::uint64_t room = kUnlimited;
  for (;;) {
    char value[64];
    std::strcpy(path + base, files.limit);
    if (ReadSmallFile(path, value, sizeof value)) {
      const std::uint64_t limit = NumberAt(value);
      std::strcpy(path + base, files.usage);
      if (limit != kUnlimited && ReadSmallFile(path, value, sizeof value)) {
        std::uint64_t used = NumberAt(value);
        if (used == kUnlimited) used = 0;
        char stat[8192];
        std::strcpy(path + base, "/memory.stat");
        if (ReadSmallFile(path, stat, sizeof stat)) used -= std::min(used, StatValue(stat, files.cache));
        room = std::min(room, Room(limit, used));
      }
    }
    // Up one level, to the root of the hierarchy.
    path[base] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr || static_cast<std::size_t>(slash - path) < mount) break;
    base = static_cast<std::size_t>(slash - path);
  }
  return room;
}

// The room under the memory limits of the process's cgroups: version 2
// (alone, or beside version 1), and version 1's memory controller.
std::uint64_t CgroupRoom() {
  char membership[4096];
  if (!ReadSmallFile("/proc/self/cgroup", membership, sizeof membership)) return kUnlimited;
  std::uint64_t room = kUnlimited;
  const char* unified = std::strncmp(membership, "0::", 3) == 0 ? membership : std::strstr(membership, "\n0::");
  if (unified != nullptr) {
    const char* relative = std::strstr(unified, "::") + 2;
    room = std::min(RoomUnder(kCgroupV2, relative), RoomUnder(kCgroupV2Hybrid, relative));
  }
  if (const char* memory = std::strstr(membership, ":memory:"); memory != nullptr) {
    room = std::min(room, RoomUnder(kCgroupV1, memory + std::strlen(":memory:")));
  }
  return room;
}

// The room under the address-space and data-size limits, from the sizes
// that /proc/self/statm gives in pages (total, and data plus stack).
std::uint64_t ResourceLimitRoom() {
  struct rlimit as {}, data{};
  const bool limitsAs = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool limitsData = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!limitsAs && !limitsData) return kUnlimited;
  char text[256];
  std::uint64_t total = 0, dataPages = 0;
  if (ReadSmallFile("/proc/self/statm", text, sizeof text)) {
    std::uint64_t fields[6] = {};
    const char* p = text;
    for (int i = 0; i < 6 && *p != '\0'; ++i) {
      fields[i] = NumberAt(p);
      while (*p >= '0' && *p <= '9') ++p;
      while (*p == ' ') ++p;
    }
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    total = fields[0] * page;
    dataPages = fields[5] * page;
  }
  std::uint64_t room = kUnlimited;
  if (limitsAs) room = std::min(room, Room(as.rlim_cur, total));
  if (limitsData) room = std::min(room, Room(data.rlim_cur, dataPages));
  return room;
}

}  // namespace

void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect) {
  if (address != nullptr || size == 0 || protect != PAGE_READWRITE ||
      (allocationType & (MEM_COMMIT | MEM_RESERVE)) != (MEM_COMMIT | MEM_RESERVE)) {
    return nullptr;
  }
  // Rounded up to whole huge pages, so that the last one is not left on
  // small pages; a block that is never touched costs nothing.
  const std::size_t mapped = size >= kHugeFrom ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
  if (mapped < size) return nullptr;
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  if (mapped >= kHugePage) madvise(block, mapped, MADV_HUGEPAGE);
  if (!Remember(block, Block{block, mapped, nullptr})) {
    munmap(block, mapped);
    return nullptr;
  }
  return block;
}

BOOL VirtualFree(void* address, std::size_t size, DWORD freeType) {
  if (address == nullptr || size != 0 || freeType != MEM_RELEASE) return FALSE;
  Block block{};
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Blocks().find(address);
    if (it == Blocks().end()) return FALSE;
    block = it->second;
    Blocks().erase(it);
  }
  const bool unmapped = munmap(block.base, block.length) == 0;
  if (block.guard != nullptr) GiveBack(block.guard);
  return unmapped ? TRUE : FALSE;
}

std::uint64_t MemoryAvailableForBlock() {
  return std::min({MachineAvailable(), CgroupRoom(), ResourceLimitRoom()});
}

const BYTE* MapFileView(int fd, std::uint64_t offset, std::size_t size) {
  InstallBusHandler();
  // The pages come in as the draw first reads them, on all its threads at
  // once; bringing them all in here first took one thread through every
  // page, seconds for a large file with holes.
  const pixdeck::host::FileMapping mapped = pixdeck::host::MapReadOnly(fd, offset, size);
  if (mapped.base == nullptr) return nullptr;
  const auto from = reinterpret_cast<std::uintptr_t>(mapped.base);
  Guard* guard = TakeGuard(from, from + mapped.length);
  const BYTE* view = static_cast<const BYTE*>(mapped.base) + mapped.skip;
  if (guard == nullptr || !Remember(view, Block{mapped.base, mapped.length, guard})) {
    if (guard != nullptr) GiveBack(guard);
    munmap(mapped.base, mapped.length);
    return nullptr;
  }
  if (const FileViewObserver observer = g_viewObserver.load(std::memory_order_acquire)) observer(fd);
  return view;
}

void SetFileViewObserver(FileViewObserver observer) { g_viewObserver.store(observer, std::memory_order_release); }

bool FileViewCut(const void* view) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Blocks().find(view);
  return it != Blocks().end() && it->second.guard != nullptr && it->second.guard->cut.load(std::memory_order_acquire);
}
