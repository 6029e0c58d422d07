#include "winapi/kernel/memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "winapi/kernel/host_limits.h"
#include "winapi/kernel/host_mapping.h"

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14 and later; the C library may not name it yet
#endif

namespace {

// Blocks of half a huge page and more are rounded up to whole huge pages and
// asked to be backed by them: reading a file into freshly mapped memory
// otherwise spends most of its time faulting in 4 KiB pages one by one, and
// a block of 1.5 MB would still take 384 such faults.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = kHugePage / 2;

// A file view's pages: another program that cuts the file short leaves
// pages with nothing behind them, and reading one raises a bus error. The
// handler puts zero pages in their place and marks the view cut, so that the
// draw or read under way ends as a failure of that picture, not of the
// program. A fixed table, so that the handler reads it without locks: a
// slot's range is written under a sequence count, odd while it changes, and
// the handler takes a range only when the count was even and the same before
// and after it read both ends.
struct Guard {
  std::atomic<unsigned> sequence{0};
  std::atomic<std::uintptr_t> from{0};  // 0: slot free
  std::atomic<std::uintptr_t> to{0};
  std::atomic<bool> cut{false};
};
constexpr int kGuards = 32;
Guard g_guards[kGuards];
std::uintptr_t g_pageMask = 0;  // set once, before the handler is installed

// Both ends of a slot's range as one consistent pair; false while the slot
// changes or is free.
bool ReadRange(const Guard& g, std::uintptr_t& from, std::uintptr_t& to) {
  const unsigned before = g.sequence.load(std::memory_order_acquire);
  if ((before & 1) != 0) return false;
  from = g.from.load(std::memory_order_relaxed);
  to = g.to.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  return from != 0 && g.sequence.load(std::memory_order_relaxed) == before;
}

void WriteRange(Guard& g, std::uintptr_t from, std::uintptr_t to) {
  g.sequence.fetch_add(1, std::memory_order_acq_rel);
  std::atomic_thread_fence(std::memory_order_release);
  g.from.store(from, std::memory_order_relaxed);
  g.to.store(to, std::memory_order_relaxed);
  g.sequence.fetch_add(1, std::memory_order_release);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  // Only a fault of the kernel's own (si_code above 0) can come from a view;
  // a bus error sent by another program never does.
  if (info->si_code > 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard& g : g_guards) {
      std::uintptr_t from = 0, to = 0;
      if (!ReadRange(g, from, to) || address < from || address >= to) continue;
      const std::uintptr_t page = address & ~g_pageMask;
      // The rest of the view at once: the file is cut from here on.
      if (mmap(reinterpret_cast<void*>(page), to - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) != MAP_FAILED) {
        g.cut.store(true, std::memory_order_release);
        return;
      }
    }
  }
  // Not ours: the process ends as the bus error would have ended it. The
  // signal is blocked while this runs, so the one raised here arrives, with
  // the default action, as the handler returns.
  struct sigaction standard;
  std::memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGBUS, &standard, nullptr);
  raise(SIGBUS);
  (void)signal;
  (void)context;
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_pageMask = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
  });
}

// Slots are taken and given back under g_lock.
Guard* TakeGuard(std::uintptr_t from, std::uintptr_t to) {
  for (Guard& g : g_guards) {
    if (g.from.load(std::memory_order_relaxed) != 0) continue;
    g.cut.store(false, std::memory_order_release);
    WriteRange(g, from, to);
    return &g;
  }
  return nullptr;
}

void GiveBack(Guard* g) { WriteRange(*g, 0, 0); }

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

// The room under the address-space and data-size limits: the sizes the
// kernel holds against them, VmSize and VmData of /proc/self/status.
void AddResourceLimitRoom(MemoryRoom& room) {
  struct rlimit as {}, data{};
  const bool limitsAs = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool limitsData = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!limitsAs && !limitsData) return;
  char text[4096];
  std::uint64_t total = 0, dataBytes = 0;
  if (pixdeck::host::ReadSmallFile("/proc/self/status", text, sizeof text)) {
    using pixdeck::host::limits_text::KeyedValue;
    total = KeyedValue(text, "VmSize:").value_or(0);
    dataBytes = KeyedValue(text, "VmData:").value_or(0);
  }
  auto left = [](std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; };
  if (limitsAs) room.addressSpace = left(as.rlim_cur, total);
  if (limitsData) room.data = left(data.rlim_cur, dataBytes);
}

// Bytes never written: a file whose blocks cover less than half its size.
bool MostlyHoles(const struct stat& st) {
  return static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size) / 2;
}

// A view marked for huge pages has its first missing page bring in 4 MiB
// in one request, kept in 2 MiB pieces where memory has them free; a plain
// view's first miss reads the device's read-ahead window in single 4 KiB
// pages, each set up on its own. Pages already in memory are as they were.
void ReadIn(void* base, std::size_t length) {
  madvise(base, length, MADV_HUGEPAGE);
  // Older kernels refuse the advice; the faults then bring the pages in.
  madvise(base, length, MADV_POPULATE_READ);
}

// Whether every page of [base, base + length) is in the page cache; asked
// a stretch at a time, so that it allocates nothing.
bool AllResident(void* base, std::size_t length) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  unsigned char in[4096];
  auto* at = static_cast<unsigned char*>(base);
  const std::size_t pages = (length + page - 1) / page;
  for (std::size_t done = 0; done < pages;) {
    const std::size_t n = std::min(pages - done, sizeof in);
    if (mincore(at + done * page, n * page, in) != 0) return false;
    for (std::size_t i = 0; i < n; ++i)
      if ((in[i] & 1) == 0) return false;
    done += n;
  }
  return true;
}

// A file view whose pages are not all in memory, as the first look at a
// folder finds its files on disk, is marked for huge pages and left to the
// draw: each of its threads' first touches of a part brings in 4 MiB around
// it in one request, kept in pieces of up to 2 MiB, and the threads draw the
// parts already in while the disk reads the later ones. Read in whole
// first, in order, the draw waited for the last byte before it began (a
// 100 MB picture dropped from the cache showed in 25 ms instead of 30 on two
// cores, a 36 MB one in 8.9 instead of 11.3); left to plain faults, each
// thread read a little of its own at a time, at scattered places. A view
// already in memory costs only the look at which pages are. A file mostly of
// holes is left to plain faults, which make pages only of what the draw
// reads, not huge pages of its never-written bytes.
void MarkForLargeReads(int fd, void* base, std::size_t length) {
  if (AllResident(base, length)) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || MostlyHoles(st)) return;
  madvise(base, length, MADV_HUGEPAGE);
}

// The most that ReadFileAhead asks for: what the kernel reads in one request
// for a view marked for huge pages. A file that turns out not to be a
// picture costs that, and what the kernel reads ahead of its own accord.
constexpr std::size_t kAheadMost = std::size_t{4} << 20;
// What the kernel's own first read of a file brings in at once anyway.
constexpr std::size_t kAheadLeast = std::size_t{16} << 10;

}  // namespace

std::size_t BlockFootprint(std::size_t size) {
  if (size < kHugeFrom) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size > SIZE_MAX - page ? 0 : (size + page - 1) / page * page;
  }
  return size > SIZE_MAX - kHugePage ? 0 : (size + kHugePage - 1) / kHugePage * kHugePage;
}

MemoryRoom MemoryAvailable() {
  MemoryRoom room;
  room.memory = std::min(pixdeck::host::MachineMemoryAvailable(), pixdeck::host::GroupMemoryRoom());
  AddResourceLimitRoom(room);
  return room;
}

void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect) {
  if (address != nullptr || size == 0 || protect != PAGE_READWRITE ||
      (allocationType & (MEM_COMMIT | MEM_RESERVE)) != (MEM_COMMIT | MEM_RESERVE)) {
    return nullptr;
  }
  // Rounded up to whole huge pages, so that the last one is not left on
  // small pages; a block that is never touched costs nothing.
  const std::size_t mapped = size >= kHugeFrom ? BlockFootprint(size) : size;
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
  // The guard goes first: once unmapped, the addresses may be mapped
  // afresh for something else, which a stale guard would then cover.
  if (block.guard != nullptr) {
    std::lock_guard<std::mutex> hold(g_lock);
    GiveBack(block.guard);
  }
  return munmap(block.base, block.length) == 0 ? TRUE : FALSE;
}

const BYTE* MapFileView(int fd, std::uint64_t offset, std::size_t size) {
  InstallBusHandler();
  const pixdeck::host::FileMapping mapped = pixdeck::host::MapReadOnly(fd, offset, size);
  if (mapped.base == nullptr) return nullptr;
  const auto from = reinterpret_cast<std::uintptr_t>(mapped.base);
  const BYTE* view = static_cast<const BYTE*>(mapped.base) + mapped.skip;
  Guard* guard = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    guard = TakeGuard(from, from + mapped.length);
  }
  if (guard == nullptr || !Remember(view, Block{mapped.base, mapped.length, guard})) {
    if (guard != nullptr) {
      std::lock_guard<std::mutex> hold(g_lock);
      GiveBack(guard);
    }
    munmap(mapped.base, mapped.length);
    return nullptr;
  }
  // Guarded first, as every view: the pages come in as the draw reads
  // them, and past an end cut meanwhile the guard serves them.
  MarkForLargeReads(fd, mapped.base, mapped.length);
  return view;
}

void ReadFileAhead(int fd, std::uint64_t offset, std::size_t size) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || MostlyHoles(st)) return;
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (offset >= fileSize) return;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>({size, fileSize - offset, kAheadMost}));
  if (length <= kAheadLeast) return;
  // Only a start not yet read: once a page of it is in memory, the kernel
  // has begun its own reading ahead, which the view then follows. Asked
  // first without a view, which costs a file in memory next to nothing.
  const std::optional<bool> cached = pixdeck::host::PageCached(fd, offset);
  if (cached.value_or(false)) return;
  const pixdeck::host::FileMapping mapped = pixdeck::host::MapShared(fd, offset, length);
  if (mapped.base == nullptr) return;
  unsigned char first = 1;
  if (cached.has_value() || (mincore(mapped.base, 1, &first) == 0 && (first & 1) == 0)) {
    ReadIn(mapped.base, mapped.length);
  }
  munmap(mapped.base, mapped.length);
}

bool FileViewCut(const void* view) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = Blocks().find(view);
  return it != Blocks().end() && it->second.guard != nullptr && it->second.guard->cut.load(std::memory_order_acquire);
}
