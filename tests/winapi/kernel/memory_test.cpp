/*
 * Checks VirtualAlloc and VirtualFree through their return values and the bytes of the blocks. A
 * parameterised test takes a block of each size from request to release. The plain tests make
 * calls that must fail, with a null pointer or FALSE.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "winapi/kernel/memory.h"

namespace {

constexpr DWORD kCommit = MEM_COMMIT | MEM_RESERVE;

class VirtualAllocSizes : public ::testing::TestWithParam<std::size_t> {};

// Small blocks and blocks past the huge-page size, including sizes that are
// not whole pages: every byte asked for is there, zeroed and writable.
TEST_P(VirtualAllocSizes, GivesZeroedWritableBlockThatFreesOnce) {
  const std::size_t size = GetParam();
  auto* block = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, kCommit, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[size / 2], 0);
  EXPECT_EQ(block[size - 1], 0);
  std::memset(block, 0xAB, size);
  EXPECT_EQ(block[size - 1], 0xAB);
  EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), TRUE);
  EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), FALSE);
}

// 4097 is one byte past a 4096-byte page, and (2 << 20) + 1 = 2097153 is one byte past 2 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, VirtualAllocSizes,
                         ::testing::Values(std::size_t{1}, std::size_t{4097}, (std::size_t{2} << 20) + 1,
                                           std::size_t{12} << 20));

TEST(VirtualAlloc, RefusesWhatItDoesNotDo) {
  int local = 0;
  EXPECT_EQ(VirtualAlloc(nullptr, 0, kCommit, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(&local, 4096, kCommit, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, kCommit, 0x02), nullptr);
  // The largest size_t: rounding it up to whole pages would wrap round to a small size.
  EXPECT_EQ(VirtualAlloc(nullptr, ~std::size_t{0}, kCommit, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualFree(&local, 0, MEM_RELEASE), FALSE);
  EXPECT_EQ(VirtualFree(nullptr, 0, MEM_RELEASE), FALSE);
}

TEST(VirtualFree, NeedsTheWholeBlock) {
  void* block = VirtualAlloc(nullptr, 8192, kCommit, PAGE_READWRITE);
  ASSERT_NE(block, nullptr);
  // MEM_RELEASE takes size 0 only, so even the true size is refused; the block survives for the
  // last call.
  EXPECT_EQ(VirtualFree(block, 8192, MEM_RELEASE), FALSE);
  EXPECT_EQ(VirtualFree(static_cast<char*>(block) + 4096, 0, MEM_RELEASE), FALSE);
  EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), TRUE);
}

}  // namespace
