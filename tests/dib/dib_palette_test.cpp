// CDIBPalette: the logical palette built from a CDIB's colour table.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_control.h"
#include "bmp_builder.h"
#include "dib/CDIB.h"
#include "dib/CDIBPalette.h"
#include "framework/CDC.h"
#include "winapi/gdi/gdi.h"

using namespace dibtest;

namespace {

std::vector<PALETTEENTRY> EntriesOf(const CDIBPalette& palette) {
  // Room for more than the 256 entries a palette is expected to have, so that one built too long
  // would show in the returned size.
  std::vector<PALETTEENTRY> entries(300);
  const UINT n = GetPaletteEntries(palette, 0, UINT(entries.size()), entries.data());
  entries.resize(n);
  return entries;
}

struct CountCase {
  WORD bitCount;
  DWORD clrUsed;
  // Colours written to the file, which can be more than the palette takes.
  std::size_t inFile;
  // Entries the palette must end up with.
  std::size_t entries;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.bitCount << " bits, biClrUsed " << c.clrUsed; }

class CDIBPaletteCount : public ::testing::TestWithParam<CountCase> {};

}  // namespace

TEST_P(CDIBPaletteCount, OneEntryPerColourInTableOrderWithChannelsSwapped) {
  const CountCase& c = GetParam();
  const std::vector<RGBQUAD> colours = DistinctColours(c.inFile);
  CDIB dib;
  MemoryFile file(BuildBmp({.width = 2, .height = 2, .bitCount = c.bitCount, .clrUsed = c.clrUsed, .colours = colours}));
  ASSERT_EQ(dib.Load(&file), 1);
  CDIBPalette palette;
  ASSERT_EQ(palette.Create(&dib), 1);
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
  // Stops the test on a wrong size, which also keeps the loop below inside colours: no case
  // expects more entries than the file holds. With 300 in the file, the first 256 are compared.
  ASSERT_EQ(entries.size(), c.entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].peRed, colours[i].rgbRed) << i;
    EXPECT_EQ(entries[i].peGreen, colours[i].rgbGreen) << i;
    EXPECT_EQ(entries[i].peBlue, colours[i].rgbBlue) << i;
    EXPECT_EQ(entries[i].peFlags, 0) << i;
  }
}

// With biClrUsed 0 the bit count decides: 1, 4 and 8 bits give 2, 16 and 256 entries. A count in
// the header takes its place, even at 24 bits, where the pixels do not index a table.
INSTANTIATE_TEST_SUITE_P(Counts, CDIBPaletteCount,
                         ::testing::Values(CountCase{1, 0, 2, 2}, CountCase{4, 0, 16, 16}, CountCase{8, 0, 256, 256},
                                           CountCase{8, 20, 20, 20}, CountCase{24, 256, 256, 256},
                                           // The table's room bounds the palette too.
                                           CountCase{8, 300, 300, 256}));

TEST(CDIBPalette, SwapsBlueGreenRedToRedGreenBlue) {
  CDIB dib;
  // RGBQUAD lists blue, green, red, reserved, so 0x10 is the blue. The reserved 0x40 is not zero,
  // so copying it into peFlags would be noticed.
  MemoryFile file(BuildBmp({.bitCount = 8, .clrUsed = 1, .colours = {RGBQUAD{0x10, 0x20, 0x30, 0x40}}}));
  ASSERT_EQ(dib.Load(&file), 1);
  CDIBPalette palette;
  ASSERT_EQ(palette.Create(&dib), 1);
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].peRed, 0x30);
  EXPECT_EQ(entries[0].peGreen, 0x20);
  EXPECT_EQ(entries[0].peBlue, 0x10);
  EXPECT_EQ(entries[0].peFlags, 0);
}

TEST(CDIBPalette, FreshImageGivesAGreyRamp) {
  // Nothing is loaded: the ramp comes from the blank image the constructor makes.
  CDIB dib;
  CDIBPalette palette;
  ASSERT_EQ(palette.Create(&dib), 1);
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
  ASSERT_EQ(entries.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(entries[std::size_t(i)].peRed, i);
    EXPECT_EQ(entries[std::size_t(i)].peGreen, i);
    EXPECT_EQ(entries[std::size_t(i)].peBlue, i);
    EXPECT_EQ(entries[std::size_t(i)].peFlags, 0);
  }
}

TEST(CDIBPalette, NoColourTableGivesNoPalette) {
  for (WORD bits : {16, 24, 32}) {
    CDIB dib;
    // biClrUsed stays 0, and these depths imply no table, so Create has no entries to build from.
    MemoryFile file(BuildBmp({.width = 2, .height = 2, .bitCount = bits}));
    ASSERT_EQ(dib.Load(&file), 1);
    CDIBPalette palette;
    const std::size_t before = LiveArrayBlocks();
    EXPECT_EQ(palette.Create(&dib), 0) << bits;
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
    EXPECT_EQ(LiveArrayBlocks(), before);
  }
}

TEST(CDIBPalette, DescriptionBlockNotAvailable) {
  // Both objects are made before the guard, because the CDIB constructor allocates arrays itself
  // and would use up the countdown meant for Create.
  CDIB dib;
  CDIBPalette palette;
  const std::size_t before = LiveArrayBlocks();
  {
    FailArrayAllocation fail(1);
    EXPECT_EQ(palette.Create(&dib), 0);
    EXPECT_TRUE(fail.Triggered());
  }
  EXPECT_EQ(palette.GetSafeHandle(), nullptr);
  EXPECT_EQ(LiveArrayBlocks(), before);
  // Memory back, the same object can still be built.
  EXPECT_EQ(palette.Create(&dib), 1);
}

TEST(CDIBPalette, SecondCreateKeepsTheFirstPalette) {
  CDIB grey;
  CDIB coloured;
  MemoryFile file(BuildBmp({.bitCount = 4, .colours = DistinctColours(16)}));
  ASSERT_EQ(coloured.Load(&file), 1);
  CDIBPalette palette;
  ASSERT_EQ(palette.Create(&grey), 1);
  HGDIOBJ first = palette.GetSafeHandle();
  // The first palette has 256 entries and the second would have 16, so the size read at the end
  // tells which one is still attached, beyond the handle being equal.
  EXPECT_EQ(palette.Create(&coloured), 0);
  EXPECT_EQ(palette.GetSafeHandle(), first);
  EXPECT_EQ(EntriesOf(palette).size(), 256u);
}

TEST(CDIBPalette, HasNoRuntimeClassOfItsOwn) {
  CDIBPalette palette;
  // The class adds no runtime information, so the inherited function answers with the base class's
  // structure; the comparison is of addresses.
  EXPECT_EQ(palette.GetRuntimeClass(), RUNTIME_CLASS(CPalette));
}

TEST(CDIBPalette, SelectedAndRealizedInADeviceContext) {
  CDIB dib;
  MemoryFile file(BuildBmp({.bitCount = 8, .clrUsed = 20, .colours = DistinctColours(20)}));
  ASSERT_EQ(dib.Load(&file), 1);
  CDIBPalette palette;
  ASSERT_EQ(palette.Create(&dib), 1);
  // One pixel is enough of a surface, as nothing is drawn.
  std::uint32_t pixel = 0;
  HDC hdc = CreateSurfaceDC(PixelSurface{&pixel, 1, 1, 1});
  CDC dc(hdc);
  EXPECT_EQ(dc.SelectPalette(&palette, TRUE), nullptr);
  // The result counts the entries realized, here the 20 that the file's table holds.
  EXPECT_EQ(dc.RealizePalette(), 20u);
  DeleteDC(hdc);
}
