#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "temp_tree.h"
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

// What VirtualAlloc maps, as the memory guard counts it: whole pages, and
// whole huge pages from half a huge page on.
TEST(BlockFootprint, IsWhatVirtualAllocMaps) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const struct {
    std::size_t size, footprint;
  } cases[] = {
      {1, page},
      {page, page},
      {page + 1, 2 * page},
      {kHuge / 2 - 1, (kHuge / 2 - 1 + page - 1) / page * page},
      {kHuge / 2, kHuge},
      {kHuge + 1, 2 * kHuge},
      {std::size_t{300'000'000}, std::size_t{144} * kHuge},
      {SIZE_MAX, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(BlockFootprint(c.size), c.footprint) << c.size;
}

// The room under each resource limit is the limit less what the kernel
// holds against it: the data size for the data limit, the whole address
// space for the other. Measured in a child that sets the limits 96 MiB
// above what it holds.
[[noreturn]] void RoomUnderLimits() {
  auto held = [](const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long kib = 0;
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
      if (std::strncmp(line, key, std::strlen(key)) == 0) kib = std::strtoul(line + std::strlen(key), nullptr, 10);
    }
    if (f != nullptr) std::fclose(f);
    return static_cast<std::uint64_t>(kib) * 1024;
  };
  constexpr std::uint64_t kSpare = std::uint64_t{96} << 20;
  const rlimit data{held("VmData:") + kSpare, RLIM_INFINITY};
  const rlimit space{held("VmSize:") + 2 * kSpare, RLIM_INFINITY};
  if (setrlimit(RLIMIT_DATA, &data) != 0 || setrlimit(RLIMIT_AS, &space) != 0) std::_Exit(4);
  const MemoryRoom room = MemoryAvailable();
  // Within a few pages of what was set aside: reading the files takes none.
  auto near = [](std::uint64_t value, std::uint64_t expected) {
    return value <= expected && value + (std::uint64_t{1} << 20) >= expected;
  };
  std::_Exit(near(room.data, kSpare) && near(room.addressSpace, 2 * kSpare) ? 0 : 5);
}

TEST(MemoryAvailable, RoomUnderEachResourceLimit) {
  rlimit data{}, space{};
  if (getrlimit(RLIMIT_DATA, &data) != 0 || getrlimit(RLIMIT_AS, &space) != 0 || data.rlim_max != RLIM_INFINITY ||
      space.rlim_max != RLIM_INFINITY) {
    GTEST_SKIP() << "the limits are held down from outside";
  }
  EXPECT_EXIT(RoomUnderLimits(), ::testing::ExitedWithCode(0), "");
}

// The pages of [view, view + size) that are in the page cache.
std::size_t ResidentPages(const void* view, std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((size + page - 1) / page);
  if (mincore(const_cast<void*>(view), size, in.data()) != 0) return SIZE_MAX;
  std::size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

// The pages of the file's [from, to) that are in the page cache.
std::size_t ResidentFilePages(int fd, std::size_t from, std::size_t to) {
  void* view = mmap(nullptr, to - from, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
  if (view == MAP_FAILED) return SIZE_MAX;
  const std::size_t n = ResidentPages(view, to - from);
  munmap(view, to - from);
  return n;
}

// Whether the mapping that holds `address` is marked for huge pages, as
// /proc/self/smaps tells ("hg" among its VmFlags); empty when it is not
// found there.
std::optional<bool> MarkedForHugePages(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      std::istringstream flags(line.substr(8));
      std::string flag;
      while (flags >> flag) {
        if (flag == "hg") return true;
      }
      return false;
    }
  }
  return std::nullopt;
}

// A file view of a picture not in memory is not read in at once, so that
// the draw works on its first pages while the later ones come: it is marked
// for huge pages, whose first touch brings in a few MiB in one request. A
// file mostly of holes, and one in memory already, are left to plain faults,
// so that never-written bytes are not made into huge pages. The bytes read
// through the view are the file's in every case.
TEST(MapFileView, MarksAFileNotInMemoryForLargeReadsButNotOneOfHoles) {
  void* probe = mmap(nullptr, 2 << 20, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  const bool canMark = madvise(probe, 2 << 20, MADV_HUGEPAGE) == 0;
  munmap(probe, 2 << 20);
  if (!canMark) GTEST_SKIP() << "the kernel has no huge pages to mark a mapping for";

  struct Case {
    const char* name;
    std::size_t size;     // the file's size
    std::size_t written;  // bytes written from its start; the rest a hole
    bool dropped;         // its pages dropped from memory before the view
    bool marked;
  } const cases[] = {
      {"written whole, not in memory", std::size_t{8} << 20, std::size_t{8} << 20, true, true},
      {"written whole, in memory", std::size_t{8} << 20, std::size_t{8} << 20, false, false},
      {"mostly a hole", std::size_t{64} << 20, std::size_t{64} << 10, true, false},
  };
  TempTree tree;
  for (const Case& c : cases) {
    const std::string path = tree.Path(c.name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << c.name;
    std::vector<unsigned char> bytes(c.written);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())) << c.name;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.size)), 0) << c.name;
    ASSERT_EQ(fsync(fd), 0) << c.name;
    if (c.dropped) {
      ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0) << c.name;
    }
    // Where memory holds the file's pages for good (tmpfs), a dropped file
    // is still in memory, and its view is left as one in memory.
    const bool out = c.dropped && ResidentFilePages(fd, 0, c.size) == 0;
    const BYTE* view = MapFileView(fd, 0, c.size);
    ASSERT_NE(view, nullptr) << c.name;
    if (out || !c.dropped) {
      EXPECT_EQ(MarkedForHugePages(view), std::optional<bool>(c.marked)) << c.name;
    }
    if (out) {
      // Nothing is read before the view is touched.
      EXPECT_LT(ResidentPages(view, c.size), c.size / 4096 / 2) << c.name;
    }
    EXPECT_EQ(std::memcmp(view, bytes.data(), bytes.size()), 0) << c.name;
    if (c.written < c.size) {
      EXPECT_EQ(view[c.size - 1], 0) << c.name;
    }
    EXPECT_TRUE(VirtualFree(const_cast<BYTE*>(view), 0, MEM_RELEASE)) << c.name;
    close(fd);
  }
}

bool CanPopulate() {
  void* probe = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const bool can = madvise(probe, 4096, 22 /* MADV_POPULATE_READ */) == 0;
  munmap(probe, 4096);
  return can;
}

// A file not yet in memory has the start of what is asked for read in by
// one call, before a byte of it is read; a file mostly of holes, a start
// whose first page the kernel already holds, and a start past the end are
// left as they are.
TEST(ReadFileAhead, ReadsInTheStartOfAFileNotInMemoryOnly) {
  if (!CanPopulate()) GTEST_SKIP() << "the kernel cannot read a mapping in ahead";
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::size_t size;        // the file's size
    std::size_t written;     // bytes written from its start; the rest a hole
    std::size_t offset;      // where the reading ahead starts
    bool readFirst;          // one byte at `offset` read before
    std::size_t wantFrom;    // pages of [wantFrom, wantTo) expected in memory
    std::size_t wantTo;
  } const cases[] = {
      {"written whole", 3 * kMiB, 3 * kMiB, 0, false, 0, 3 * kMiB},
      {"from an offset", 9 * kMiB, 9 * kMiB, 2 * kMiB, false, 2 * kMiB, 6 * kMiB},
      {"mostly a hole", 64 * kMiB, 64 * kMiB / 1024, 0, false, 0, 0},
      {"its first page read already", 3 * kMiB, 3 * kMiB, 0, true, 0, 0},
      {"a start past the end", kMiB, kMiB, 2 * kMiB, false, 0, 0},
  };
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  TempTree tree;
  for (const Case& c : cases) {
    const std::string path = tree.Path(c.name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << c.name;
    std::vector<unsigned char> bytes(c.written, 0x5A);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())) << c.name;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.size)), 0) << c.name;
    ASSERT_EQ(fsync(fd), 0) << c.name;
    ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0) << c.name;
    unsigned char byte = 0;
    if (c.readFirst) {
      ASSERT_EQ(pread(fd, &byte, 1, static_cast<off_t>(c.offset)), 1) << c.name;
    }
    const std::size_t before = ResidentFilePages(fd, 0, c.size);
    ReadFileAhead(fd, c.offset, SIZE_MAX);
    const std::size_t after = ResidentFilePages(fd, 0, c.size);
    ASSERT_NE(after, SIZE_MAX) << c.name;
    if (c.wantTo > c.wantFrom) {
      // A few may have been taken back since, where memory is short.
      const std::size_t want = (c.wantTo - c.wantFrom) / page;
      EXPECT_GE(ResidentFilePages(fd, c.wantFrom, c.wantTo), want * 9 / 10) << c.name;
    } else {
      EXPECT_EQ(after, before) << c.name;
    }
    close(fd);
  }
}

}  // namespace
