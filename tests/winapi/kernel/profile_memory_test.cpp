// What a profile call costs in memory, with every allocation of this test
// program counted: a settings file of many short lines must not cost many
// times its size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/profile.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front of it, so that a release knows it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  std::size_t live = g_live += size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void Release(void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// The most memory held at once during `call`, beyond what was held before.
template <typename Call>
std::size_t PeakDuring(Call call) {
  g_peak = g_live.load();
  const std::size_t before = g_live;
  call();
  return g_peak - before;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

TEST(ProfileMemoryTest, AReadAndAWriteCostASmallMultipleOfTheFile) {
  TempTree tree;
  // 10 MB of blank lines, then the key at the very end.
  const std::string blank(10 << 20, '\n');
  const std::string before = "; settings\r\n[Other]\r\nk=1\r\n" + blank + "[PixDeck]\nEditor=/usr/bin/ed\n";
  tree.WriteFile("config/pixdeck/WIN.INI", before);
  const double size = static_cast<double>(before.size());

  char area[256];
  DWORD n = 0;
  const std::size_t readPeak = PeakDuring([&] { n = GetProfileStringA("PixDeck", "Editor", "", area, sizeof area); });
  EXPECT_EQ(std::string(area, n), "/usr/bin/ed");
  EXPECT_LT(readPeak / size, 1.5) << "a read holds the file once, and no record per line";

  const std::size_t writePeak = PeakDuring([&] { EXPECT_TRUE(WriteProfileStringA("PixDeck", "Editor", "/opt/ed")); });
  EXPECT_LT(writePeak / size, 2.5) << "a write holds the old text and the new";
  std::string after = before;
  after.replace(after.find("/usr/bin/ed"), 11, "/opt/ed");
  EXPECT_EQ(tree.ReadFile("config/pixdeck/WIN.INI"), after) << "every other line byte for byte";
}

}  // namespace
