// Watches the array allocations of the test program (the blocks CDIB and
// CDIBPalette allocate are arrays), so that a test can make one of them fail
// or see that none is left behind; and can make one object allocation fail.
#pragma once

#include <cstddef>

namespace dibtest {

// Array blocks allocated and not yet released.
std::size_t LiveArrayBlocks();

// While alive, the n-th array allocation (1-based) fails.
class FailArrayAllocation {
 public:
  explicit FailArrayAllocation(int n);
  ~FailArrayAllocation();
  FailArrayAllocation(const FailArrayAllocation&) = delete;
  FailArrayAllocation& operator=(const FailArrayAllocation&) = delete;
  // Whether the allocation that was told to fail was asked for.
  bool Triggered() const;
};

// While alive, the first single-object allocation of exactly `size` bytes
// fails (as `new CDIB` would when memory runs out).
class FailObjectAllocation {
 public:
  explicit FailObjectAllocation(std::size_t size);
  ~FailObjectAllocation();
  FailObjectAllocation(const FailObjectAllocation&) = delete;
  FailObjectAllocation& operator=(const FailObjectAllocation&) = delete;
  bool Triggered() const;
};

}  // namespace dibtest
