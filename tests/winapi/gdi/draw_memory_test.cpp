// What a draw allocates, counted byte by byte: a small buffer whose header
// declares a huge picture must draw within memory bounded by the frame, on
// one thread and on many, in every format.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "test_dib.h"
#include "winapi/gdi/band_pool.h"

namespace {

// Every allocation of the program carries its size in front of it.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kFront = 16;

void* Take(std::size_t size) {
  void* block = std::malloc(size + kFront);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = g_live.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kFront;
}

void Give(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kFront;
  g_live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace gdi_test {
namespace {

// The preview frame of the program, and what a draw into it may hold at
// its peak: the plans, and the bands' buffers within their budget.
constexpr int kFrameWidth = 396;
constexpr int kFrameHeight = 193;
constexpr std::size_t kMostBytes = std::size_t{12} << 20;

// Run-length codes of about `budget` bytes over `rows` rows, each row
// encoded runs of 255 pixels with absolute runs of 255 and deltas of 255
// columns among them: as far right as codes can carry pixels.
std::vector<std::uint8_t> WideRuns(int bits, int rows, std::size_t budget) {
  std::vector<std::uint8_t> out;
  const std::size_t perRow = budget / static_cast<std::size_t>(rows);
  for (int y = 0; y < rows; ++y) {
    const std::size_t start = out.size();
    for (int k = 0; out.size() - start + 4 <= perRow; ++k) {
      const bool roomForAbsolute = out.size() - start + 260 <= perRow;
      switch (k % 4) {
        case 0:
        case 1:
          out.insert(out.end(), {255, static_cast<std::uint8_t>(k * 13 + y + 1)});
          break;
        case 2: {
          if (!roomForAbsolute) continue;
          out.insert(out.end(), {0, 255});
          const int bytes = bits == 8 ? 255 : 128;
          for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(i * 7 + y));
          if (bytes % 2 != 0) out.push_back(0);
          break;
        }
        default:
          out.insert(out.end(), {0, 2, 255, 0});
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

struct DeclaredCase {
  const char* name;
  int bits;
  DWORD compression;
  int width, height;
};

void PrintTo(const DeclaredCase& c, std::ostream* os) { *os << c.name; }

const DeclaredCase kDeclared[] = {
    // 8,791 bytes that once took half a gigabyte.
    {"Rle8Wide", 8, BI_RLE8, 16646015, 64},
    {"Rle4Wide", 4, BI_RLE4, 1 << 24, 64},
    {"Rle8Square", 8, BI_RLE8, 65535, 65535},
    {"Rle4Square", 4, BI_RLE4, 65535, 65535},
    {"OneBitSquare", 1, BI_RGB, 65535, 65535},
    {"OneBitWide", 1, BI_RGB, 1 << 24, 64},
    {"FourBitSquare", 4, BI_RGB, 65535, 65535},
    {"FourBitWide", 4, BI_RGB, 1 << 24, 64},
    {"EightBitSquare", 8, BI_RGB, 65535, 65535},
    {"EightBitWide", 8, BI_RGB, 1 << 24, 64},
    {"BitFieldsSquare", 16, BI_BITFIELDS, 65535, 65535},
    {"BitFieldsWide", 32, BI_BITFIELDS, 1 << 24, 64},
};

class DeclaredHuge : public testing::TestWithParam<DeclaredCase> {
 protected:
  void TearDown() override { gdi_stretch::SetRenderThreads(0); }
};

TEST_P(DeclaredHuge, DrawsWithinMemoryBoundByTheFrame) {
  const DeclaredCase& c = GetParam();
  std::vector<std::uint32_t> table;
  if (c.compression == BI_BITFIELDS) {
    table = c.bits == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}
                         : std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF};
  } else {
    for (std::uint32_t i = 0; i < (1u << c.bits); ++i) table.push_back(i * 0x030507);
  }
  TestDib dib = MakeHeader(c.bits, c.width, c.height, c.compression, table,
                           static_cast<DWORD>(c.compression == BI_BITFIELDS ? 3 : 0));
  const bool rle = c.compression == BI_RLE8 || c.compression == BI_RLE4;
  if (rle) {
    dib.bits = WideRuns(c.bits, c.height == 64 ? 64 : 16, 8700);
  } else {
    for (int i = 0; i < 8192; ++i) dib.bits.push_back(static_cast<std::uint8_t>(i * 31));
  }
  for (const int threads : {1, 16}) {
    gdi_stretch::SetRenderThreads(threads);
    Canvas canvas(kFrameWidth, kFrameHeight);
    const std::size_t before = g_live.load();
    g_peak.store(before);
    const int lines = StretchDIBits(canvas.dc(), 0, 0, kFrameWidth, kFrameHeight, 0, 0, c.width, c.height,
                                    dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY, dib.bits.size());
    const std::size_t held = g_peak.load() - before;
    EXPECT_EQ(lines, c.height) << threads << " threads: " << StretchDIBitsFailure();
    EXPECT_LE(held, kMostBytes) << threads << " threads";
    // Something of the picture was drawn: it is not all black.
    bool drawn = false;
    for (std::uint32_t p : canvas.Pixels()) drawn = drawn || (p != Canvas::kUntouched && p != 0);
    EXPECT_TRUE(drawn) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeclaredHuge, testing::ValuesIn(kDeclared),
                         [](const testing::TestParamInfo<DeclaredCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gdi_test
