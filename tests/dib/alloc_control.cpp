/*
 * Replaces the program's global operator new and delete so that tests can count array blocks and
 * refuse a chosen request. The array forms go through Allocate and Release, which keep g_live; the
 * single-object forms go through AllocateObject and plain free and leave the count alone. The
 * guard classes set and clear the shared variables here, so two guards of one class alive together
 * would overwrite each other's setting.
 */
#include "alloc_control.h"

#include <cstdlib>
#include <new>

namespace {

// The tests run on one thread; plain counters are enough.
std::size_t g_live = 0;
int g_countdown = 0;  // 0: no failure armed
bool g_triggered = false;

void* Allocate(std::size_t size) {
  // Armed with 2, the first request leaves 1 and succeeds, and the second reaches 0 and is
  // refused. At 0 the first test stops the decrement, so later requests succeed.
  if (g_countdown > 0 && --g_countdown == 0) {
    g_triggered = true;
    return nullptr;
  }
  // malloc(0) may return null, which operator new[] would report as lack of memory.
  void* block = std::malloc(size ? size : 1);
  if (block) ++g_live;
  return block;
}

std::size_t g_failObjectSize = 0;  // 0: no failure armed
bool g_objectTriggered = false;

void* AllocateObject(std::size_t size) {
  if (g_failObjectSize != 0 && size == g_failObjectSize) {
    // Disarmed at the first match, so the next request of that size succeeds.
    g_failObjectSize = 0;
    g_objectTriggered = true;
    return nullptr;
  }
  return std::malloc(size ? size : 1);
}

void Release(void* block) {
  // Deleting null is legal and must not lower the count.
  if (!block) return;
  --g_live;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = AllocateObject(size);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateObject(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

void* operator new[](std::size_t size) {
  void* block = Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace dibtest {

std::size_t LiveArrayBlocks() { return g_live; }

FailArrayAllocation::FailArrayAllocation(int n) {
  g_countdown = n;
  g_triggered = false;
}

FailArrayAllocation::~FailArrayAllocation() { g_countdown = 0; }

bool FailArrayAllocation::Triggered() const { return g_triggered; }

FailObjectAllocation::FailObjectAllocation(std::size_t size) {
  g_failObjectSize = size;
  g_objectTriggered = false;
}

FailObjectAllocation::~FailObjectAllocation() { g_failObjectSize = 0; }

bool FailObjectAllocation::Triggered() const { return g_objectTriggered; }

}  // namespace dibtest
