// Watches the array allocations of the test program (the blocks CDIB and
// CDIBPalette allocate are arrays), so that a test can make one of them fail
// or see that none is left behind.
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

}  // namespace dibtest
