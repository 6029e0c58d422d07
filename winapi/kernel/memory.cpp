#include "winapi/kernel/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// Blocks of half a huge page and more are rounded up to whole huge pages and
// asked to be backed by them: reading a file into freshly mapped memory
// otherwise spends most of its time faulting in 4 KiB pages one by one, and
// a block of 1.5 MB would still take 384 such faults.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = kHugePage / 2;

// The size of each block, which munmap needs and VirtualFree is not given.
std::mutex g_lock;
std::unordered_map<void*, std::size_t>& Blocks() {
  static std::unordered_map<void*, std::size_t> blocks;
  return blocks;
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
  try {
    std::lock_guard<std::mutex> hold(g_lock);
    Blocks().emplace(block, mapped);
  } catch (...) {
    munmap(block, mapped);
    return nullptr;
  }
  return block;
}

BOOL VirtualFree(void* address, std::size_t size, DWORD freeType) {
  if (address == nullptr || size != 0 || freeType != MEM_RELEASE) return FALSE;
  std::size_t mapped = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Blocks().find(address);
    if (it == Blocks().end()) return FALSE;
    mapped = it->second;
    Blocks().erase(it);
  }
  return munmap(address, mapped) == 0 ? TRUE : FALSE;
}
