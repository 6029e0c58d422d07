// Device contexts, logical palettes, solid brushes and rectangle fills.
#include <gtest/gtest.h>

#include "test_dib.h"

namespace gdi_test {
namespace {

// Lays a LOGPALETTE out in the caller's block and returns a pointer into it, so the result lasts
// only until the block is reassigned or destroyed. Earlier contents are overwritten, which lets a
// test reuse one block.
LOGPALETTE* Logical(std::vector<std::uint8_t>& block, const std::vector<PALETTEENTRY>& entries) {
  // Four bytes of version and count, then four per entry: three entries take 16 bytes. An empty
  // list still gets room for one zeroed entry, 8 bytes in all.
  block.assign(4 + 4 * std::max<std::size_t>(entries.size(), 1), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries.size());
  if (!entries.empty()) std::memcpy(lp->palPalEntry, entries.data(), 4 * entries.size());
  return lp;
}

// All nine channel values differ, so a swapped channel or a wrong index shows up in a comparison.
const std::vector<PALETTEENTRY> kThree = {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}, {0x70, 0x80, 0x90, 0}};

bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

TEST(DeviceContext, KeepsItsSurface) {
  Canvas canvas(3, 2);
  const PixelSurface s = GetDCSurface(canvas.dc());
  EXPECT_EQ(s.pixels, &canvas.Ref(0, 0));
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(GetDCSurface(nullptr).pixels, nullptr);
  EXPECT_EQ(DeleteDC(nullptr), FALSE);
}

TEST(Palette, CopiesTheEntriesItIsGiven) {
  std::vector<std::uint8_t> block;
  HPALETTE palette = CreatePalette(Logical(block, kThree));
  ASSERT_NE(palette, nullptr);
  block.assign(block.size(), 0xEE);  // the palette keeps its own copy
  PALETTEENTRY out[4] = {};
  // Four entries are asked for where three exist: the count returned is what was copied, not what
  // was requested.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 4, out), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(out[i], kThree[i])) << i;
  EXPECT_EQ(GetPaletteEntries(palette, 1, 1, out), 1u);
  EXPECT_TRUE(Same(out[0], kThree[1]));
  // Index 3 is one past the last entry, so nothing is left to copy.
  EXPECT_EQ(GetPaletteEntries(palette, 3, 1, out), 0u);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 1, nullptr), 0u);
  EXPECT_EQ(DeleteObject(palette), TRUE);
}

TEST(Palette, NoPaletteWithoutEntries) {
  std::vector<std::uint8_t> block;
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  // The pointer is valid here and the entry count is 0, so it is the count that must be refused.
  EXPECT_EQ(CreatePalette(Logical(block, {})), nullptr);
}

TEST(Palette, SelectionReturnsThePreviousAndRealizationCountsEntries) {
  std::vector<std::uint8_t> a, b;
  HPALETTE three = CreatePalette(Logical(a, kThree));
  HPALETTE one = CreatePalette(Logical(b, {kThree[0]}));
  Canvas canvas(1, 1);
  EXPECT_EQ(RealizePalette(canvas.dc()), 0u);
  EXPECT_EQ(SelectPalette(canvas.dc(), three, TRUE), nullptr);
  EXPECT_EQ(RealizePalette(canvas.dc()), 3u);
  // The handle returned is the palette selected just before, and the new one takes effect at once:
  // the next count is 1, not 3.
  EXPECT_EQ(SelectPalette(canvas.dc(), one, FALSE), three);
  EXPECT_EQ(RealizePalette(canvas.dc()), 1u);
  EXPECT_EQ(SelectPalette(nullptr, one, TRUE), nullptr);
  EXPECT_EQ(RealizePalette(nullptr), 0u);
  DeleteObject(three);
  DeleteObject(one);
}

TEST(Palette, DeletingASelectedPaletteDeselectsItEverywhere) {
  std::vector<std::uint8_t> block;
  HPALETTE palette = CreatePalette(Logical(block, kThree));
  Canvas first(1, 1), second(1, 1);
  SelectPalette(first.dc(), palette, TRUE);
  SelectPalette(second.dc(), palette, TRUE);
  EXPECT_EQ(DeleteObject(palette), TRUE);
  EXPECT_EQ(RealizePalette(first.dc()), 0u);
  EXPECT_EQ(RealizePalette(second.dc()), 0u);
  // A context that is gone no longer holds it either: deleting the next
  // palette after its context does not touch the freed context.
  HPALETTE next = CreatePalette(Logical(block, kThree));
  {
    Canvas gone(1, 1);
    SelectPalette(gone.dc(), next, TRUE);
  }
  EXPECT_EQ(DeleteObject(next), TRUE);
}

TEST(GdiObject, DeleteFailsForNullAndForAHandleDeletedBefore) {
  EXPECT_EQ(DeleteObject(nullptr), FALSE);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(DeleteObject(brush), TRUE);
  // The handle value is stale by now, so the call has to recognise that without relying on the
  // object behind it.
  EXPECT_EQ(DeleteObject(brush), FALSE);
}

// The rectangle is half-open, and the pixels expected to change are listed as (x, y) pairs; all
// others must stay untouched.
struct FillCase {
  const char* name;
  RECT rect;
  std::vector<std::pair<int, int>> filled;  // on a 3 x 2 surface
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public testing::TestWithParam<FillCase> {};

TEST_P(Fill, FillsTheRectangleClippedToTheSurface) {
  const FillCase& c = GetParam();
  Canvas canvas(3, 2);
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  // Success is expected even when nothing is left to fill, as in the empty, inverted and outside
  // cases.
  EXPECT_NE(FillRect(canvas.dc(), &c.rect, brush), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // A COLORREF keeps red in its low byte, so this brush is 0x00332211, while a surface pixel
      // keeps red in bits 16 to 23 and reads 0x00112233.
      const bool want = std::find(c.filled.begin(), c.filled.end(), std::pair{x, y}) != c.filled.end();
      EXPECT_EQ(canvas.At(x, y), want ? 0x00112233u : Canvas::kUntouched) << x << "," << y;
    }
  EXPECT_TRUE(canvas.GuardIntact());
  DeleteObject(brush);
}

// Clipping {-1, -1, 1, 1} to the surface leaves {0, 0, 1, 1}, the single pixel (0, 0). The
// inverted rectangle must not be put in order first: {0, 0, 2, 2} would fill four pixels.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Fill,
    testing::ValuesIn(std::vector<FillCase>{
        {"Whole", {0, 0, 3, 2}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"RightAndBottomExcluded", {1, 0, 2, 1}, {{1, 0}}},
        {"PastEverySide", {-5, -5, 50, 50}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"PastLeftAndTop", {-1, -1, 1, 1}, {{0, 0}}},
        {"PastRightAndBottom", {2, 1, 9, 9}, {{2, 1}}},
        {"Empty", {1, 1, 1, 2}, {}},
        {"Inverted", {2, 2, 0, 0}, {}},
        {"Outside", {3, 0, 6, 2}, {}},
    }),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Each call spoils one argument and keeps the others valid, so a result of 0 can be traced to that
// argument. The palette is a live object of the wrong kind.
TEST(Fill, NeedsADeviceContextAndABrush) {
  Canvas canvas(1, 1);
  const RECT r{0, 0, 1, 1};
  HBRUSH brush = CreateSolidBrush(0);
  std::vector<std::uint8_t> block;
  HPALETTE palette = CreatePalette(Logical(block, kThree));
  EXPECT_EQ(FillRect(nullptr, &r, brush), 0);
  EXPECT_EQ(FillRect(canvas.dc(), nullptr, brush), 0);
  EXPECT_EQ(FillRect(canvas.dc(), &r, nullptr), 0);
  EXPECT_EQ(FillRect(canvas.dc(), &r, palette), 0);
  EXPECT_EQ(canvas.At(0, 0), Canvas::kUntouched);
  DeleteObject(brush);
  DeleteObject(palette);
}

}  // namespace
}  // namespace gdi_test
