// The DIB draw call, checked pixel by pixel against expectations that the
// tests compute on their own: values written out, block averages, and a
// per-pixel reference for general geometry.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "reference.h"
#include "test_dib.h"

namespace gdi_test {
namespace {

// Builds small DIBs in memory, draws them through Draw onto a Canvas and compares the pixels read
// back. A test sets up the header first, then the bits, then draws; the sign of the header's
// height and the row order given to PackRows and to the reference must agree. RandomPicture yields
// a DIB together with its decoded colours, and Expect turns those colours into the wanted canvas.
// This value marks pixels that no draw has reached, so tests can tell "left alone" from "drawn
// black".
constexpr std::uint32_t U = Canvas::kUntouched;

// The byte count is separate from the vector's size so that a test can announce fewer bytes than
// are there, as ShortBuffer does.
int Draw(Canvas& canvas, const TestDib& dib, const DrawCall& c, std::size_t cbBits) {
  return StretchDIBits(canvas.dc(), c.xDest, c.yDest, c.destWidth, c.destHeight, c.xSrc, c.ySrc, c.srcWidth,
                       c.srcHeight, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY, cbBits);
}
int Draw(Canvas& canvas, const TestDib& dib, const DrawCall& c) { return Draw(canvas, dib, c, dib.bits.size()); }

// The whole picture at its own size at (x, y).
DrawCall Whole(const TestDib& dib, int x = 0, int y = 0) {
  const BITMAPINFOHEADER& h = dib.Info()->bmiHeader;
  // A top-down header has a negative height, but a draw call with a negative source height would
  // mirror the picture, so the sign is dropped here.
  const int height = std::abs(h.biHeight);
  return DrawCall{x, y, h.biWidth, height, 0, 0, h.biWidth, height};
}

// Blue is 255 - i, so up to 256 entries all differ and a wrong index shows as a wrong colour.
// Entry 1 is red 48, green 96, blue 254: 0x3060FE.
std::vector<std::uint32_t> Palette(int count) {
  std::vector<std::uint32_t> table;
  for (int i = 0; i < count; ++i) {
    table.push_back((static_cast<std::uint32_t>(i * 37 + 11) & 0xFF) << 16 |
                    (static_cast<std::uint32_t>(i * 91 + 5) & 0xFF) << 8 | (static_cast<std::uint32_t>(255 - i)));
  }
  return table;
}

// A picture of random indices (up to 8 bits) or random colours.
struct Random {
  TestDib dib;
  // The pixels of `dib` as decoded colours, top row first whichever way the DIB stores its rows.
  Picture pic;
};

Random RandomPicture(int bitCount, int width, int height, bool topDown, unsigned seed) {
  // The fixed seed makes the picture repeatable from run to run, so a failing case fails again in
  // the same place.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::uint32_t> any(0, 0xFFFFFF);
  Random r;
  r.pic.width = width;
  r.pic.height = height;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(width) * height);
  // The table has an entry for each index the depth can hold, so no random index falls past its
  // end.
  const std::vector<std::uint32_t> table = bitCount <= 8 ? Palette(1 << bitCount) : std::vector<std::uint32_t>{};
  // 16 bits: 5-5-5, each channel scaled to the nearest 8-bit value.
  auto five = [](std::uint32_t v, int shift) {
    // Shifts the channel down, keeps five bits and rounds v * 255 / 31: 1 gives 8 (8.23), 16 gives
    // 132 (131.6).
    return static_cast<std::uint32_t>(std::lround(((v >> shift) & 31) * 255.0 / 31.0));
  };
  for (auto& v : values) {
    if (bitCount <= 8) {
      // The 2^24 possible values divide evenly by 2, 4, 16 or 256, so the remainder favours no
      // index.
      v = any(gen) % (1u << bitCount);
      r.pic.rgb.push_back(table[v]);
    } else if (bitCount == 16) {
      // Bit 15 belongs to no channel in 5-5-5 and is kept clear.
      v = any(gen) & 0x7FFF;
      r.pic.rgb.push_back(five(v, 10) << 16 | five(v, 5) << 8 | five(v, 0));
    } else {
      v = any(gen);
      r.pic.rgb.push_back(v);
    }
  }
  r.pic.present.assign(values.size(), true);
  // The row order is told twice, by the sign of the height here and by the flag to PackRows below.
  // If the two disagreed, the picture would come out upside down against `pic`.
  r.dib = MakeHeader(bitCount, width, topDown ? -height : height, BI_RGB, table, 0);
  r.dib.bits = PackRows(bitCount, width, height, topDown, values);
  return r;
}

// Takes just the canvas's size, not its pixels. The result starts as U throughout, and
// ReferenceDraw writes the pixels that some present source pixel covers, so the rest are expected
// to be untouched.
std::vector<std::uint32_t> Expect(const Canvas& canvas, const Picture& pic, bool topDown, const DrawCall& c) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(canvas.width()) * canvas.height(), U);
  ReferenceDraw(out, canvas.width(), canvas.height(), pic, topDown, c);
  return out;
}

// ---------------------------------------------------------------------------
// Every uncompressed bit depth, drawn at its own size, both row orders.

struct DepthCase {
  int bitCount;
  bool topDown;
};

// googletest accepts letters, digits and underscores in these names and needs them to differ, so
// the row order is part of the name: "16bitTopDown".
std::string DepthName(const testing::TestParamInfo<DepthCase>& info) {
  return std::to_string(info.param.bitCount) + (info.param.topDown ? "bitTopDown" : "bitBottomUp");
}

void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.bitCount << "-bit " << (c.topDown ? "top-down" : "bottom-up");
}

class BitDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BitDepth, DrawsEveryPixelInItsColour) {
  const auto [bitCount, topDown] = GetParam();
  constexpr int kW = 5, kH = 3;  // odd width: rows end in padding
  std::vector<std::uint32_t> values, expected;
  std::vector<std::uint32_t> table;
  if (bitCount <= 8) table = Palette(1 << bitCount);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Runs from 1 to 23, and no two of the 15 pixels share a value, so a pixel drawn in the
      // wrong place shows unless its depth folds two values together.
      const std::uint32_t n = static_cast<std::uint32_t>(x * 3 + y * 5 + 1);
      switch (bitCount) {
        case 16: {  // 5-5-5 by default; 31 in a channel is 255
          // For n = 5 this gives red 5, green 35 % 32 = 3 and blue 26, so swapped channels do not
          // go unnoticed.
          const std::uint32_t r = n % 32, g = (n * 7) % 32, b = 31 - n % 32;
          values.push_back(r << 10 | g << 5 | b);
          auto s = [](std::uint32_t v) { return static_cast<std::uint32_t>(std::lround(v * 255.0 / 31.0)); };
          expected.push_back(s(r) << 16 | s(g) << 8 | s(b));
          break;
        }
        case 24:
          // The largest product, 23 * 0x0B1D29 = 16752303, is still below 2^24, so the mask cuts
          // nothing off and the 15 colours differ.
          values.push_back(n * 0x0B1D29 & 0xFFFFFF);
          expected.push_back(values.back());
          break;
        case 32:  // the fourth byte is not colour
          // A renderer that copied the whole word would leave 0xEE in the top byte of the canvas
          // pixel and fail the comparison.
          values.push_back(0xEE000000 | (n * 0x0B1D29 & 0xFFFFFF));
          expected.push_back(values.back() & 0xFFFFFF);
          break;
        default:
          // Depths 1, 2, 4 and 8 store an index. At 4 bits n = 23 wraps to 7; at 8 bits it stays
          // 23.
          values.push_back(n % (1u << bitCount));
          expected.push_back(table[values.back()]);
      }
    }
  }
  TestDib dib = MakeHeader(bitCount, kW, topDown ? -kH : kH, BI_RGB, table, 0);
  dib.bits = PackRows(bitCount, kW, kH, topDown, values);
  // One spare pixel on each side: a row or column too many lands on the border, where the loop
  // below expects U.
  Canvas canvas(kW + 2, kH + 2);
  // The return value counts source rows, here the three of the picture.
  EXPECT_EQ(Draw(canvas, dib, Whole(dib, 1, 1)), kH);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const bool inside = x >= 1 && y >= 1 && x <= kW && y <= kH;
      EXPECT_EQ(canvas.At(x, y), inside ? expected[(y - 1) * kW + (x - 1)] : U) << x << "," << y;
    }
  EXPECT_TRUE(canvas.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(Uncompressed, BitDepth,
                         testing::ValuesIn(std::vector<DepthCase>{{1, false},
                                                                  {1, true},
                                                                  {2, false},
                                                                  {4, false},
                                                                  {4, true},
                                                                  {8, false},
                                                                  {8, true},
                                                                  {16, false},
                                                                  {16, true},
                                                                  {24, false},
                                                                  {24, true},
                                                                  {32, false},
                                                                  {32, true}}),
                         DepthName);

// ---------------------------------------------------------------------------
// Bit-field masks.

struct MaskCase {
  // Becomes part of the test's name through the lambda at the instantiation, so it must be unique
  // and hold nothing but letters, digits and underscores.
  const char* name;
  int bitCount;
  DWORD compression;
  std::vector<std::uint32_t> table;  // masks red, green, blue, as the colour table holds them
  // The number of table entries the header claims, which may be lower than the size of `table`:
  // TooFewEntries claims 2 of 3.
  DWORD clrUsed;
  std::uint32_t pixel;
  std::uint32_t expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class Bitfields : public testing::TestWithParam<MaskCase> {};

// One pixel on a one-pixel canvas: the masks go in as the colour table, the raw word goes in as
// the bits, and the canvas must hold the decoded colour.
TEST_P(Bitfields, ScalesEachMaskedChannelToEightBits) {
  const MaskCase& c = GetParam();
  TestDib dib = MakeHeader(c.bitCount, 1, 1, c.compression, c.table, c.clrUsed);
  dib.bits = PackRows(c.bitCount, 1, 1, false, {c.pixel});
  Canvas canvas(1, 1);
  EXPECT_EQ(Draw(canvas, dib, Whole(dib)), 1);
  EXPECT_EQ(canvas.At(0, 0), c.expected);
}

// Red in bits 15 to 11, green in 10 to 5, blue in 4 to 0. The word 0x0821 is 0x0800 + 0x0020 +
// 0x0001, the value 1 in each channel.
const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
// Ten bits must be scaled down: 1023 gives 255, 512 gives 127.6 and so 128, and 1 gives 0.25 and
// so 0, which makes the 0xFF8000 that TenBit32 expects.
const std::vector<std::uint32_t> k10Bit = {0x3FF00000, 0x000FFC00, 0x000003FF};

// A mask says where a channel lies, not its order in the result. In Swapped32 the word 0x11223344
// has its red under 0x0000FF00, so red is 0x33, green 0x22 and blue 0x11. A single zero mask
// leaves that channel at 0, as in NoRedChannel, while three zero masks select the defaults of the
// depth.
INSTANTIATE_TEST_SUITE_P(
    Masks, Bitfields,
    testing::ValuesIn(std::vector<MaskCase>{
        {"Red565", 16, BI_BITFIELDS, k565, 3, 0xF800, 0xFF0000},
        {"Green565", 16, BI_BITFIELDS, k565, 3, 0x07E0, 0x00FF00},
        {"Blue565", 16, BI_BITFIELDS, k565, 3, 0x001F, 0x0000FF},
        // One step of a 5-bit channel is 255/31, rounded: 8; of a 6-bit one 255/63: 4.
        {"LowestSteps565", 16, BI_BITFIELDS, k565, 3, 0x0821, 0x080408},
        {"ZeroMasksMeanDefaults", 16, BI_BITFIELDS, {0, 0, 0}, 3, 0x7C00, 0xFF0000},
        // With fewer than three entries the masks are not there: 5-5-5, in
        // which 0xF800 holds red 30 (247) and nothing of green.
        {"TooFewEntries", 16, BI_BITFIELDS, k565, 2, 0xF800, 0xF70000},
        {"UncompressedIgnoresTable", 16, BI_RGB, k565, 3, 0x03E0, 0x00FF00},
        {"Swapped32", 32, BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}, 3, 0x11223344, 0x332211},
        {"TenBit32", 32, BI_BITFIELDS, k10Bit, 3, (1023u << 20) | (512u << 10) | 1u, 0xFF8000},
        {"ZeroMasks32", 32, BI_BITFIELDS, {0, 0, 0}, 3, 0xAB123456, 0x123456},
        {"NoRedChannel", 32, BI_BITFIELDS, {0, 0xFF00, 0xFF}, 3, 0x00AABBCC, 0x00BBCC},
    }),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// The scaling rule: value v of a channel whose full value is m becomes the
// nearest 8-bit value, round(v * 255 / m).
TEST(BitfieldScaling, EveryFiveBitValueGoesToTheNearestEightBitValue) {
  std::vector<std::uint32_t> values;
  // The same value in all three channels gives a grey, so one draw checks the three shifts
  // together: 1 is the word 0x0421.
  for (std::uint32_t v = 0; v < 32; ++v) values.push_back(v << 10 | v << 5 | v);
  TestDib dib = MakeHeader(16, 32, 1, BI_RGB, {}, 0);
  dib.bits = PackRows(16, 32, 1, false, values);
  Canvas canvas(32, 1);
  Draw(canvas, dib, Whole(dib));
  for (std::uint32_t v = 0; v < 32; ++v) {
    const auto s = static_cast<std::uint32_t>(std::lround(v * 255.0 / 31.0));
    EXPECT_EQ(canvas.At(static_cast<int>(v), 0), s << 16 | s << 8 | s) << v;
  }
  // The two ends are written out as well, so that they do not rest on the formula above: 0 must be
  // pure black and 31 full white.
  EXPECT_EQ(canvas.At(0, 0), 0u);
  EXPECT_EQ(canvas.At(31, 0), 0xFFFFFFu);
}

// Every 16-bit word, through masks of every shape, drawn at its own size (a
// plain copy) and halved (whole rows summed four at a time and one at a
// time): each channel v of full value m becomes round(v * 255 / m), and the
// halves average those values as the reference does.
TEST(BitfieldScaling, EverySixteenBitWordThroughEveryPath) {
  struct Masks {
    const char* name;
    std::uint32_t red, green, blue;
  };
  // The shapes put blue at the top, give a channel more bits than the result has, give one a
  // single bit, and leave one out.
  const Masks kMasks[] = {
      {"5-6-5", 0xF800, 0x07E0, 0x001F},
      {"4-4-8 with blue on top", 0x000F, 0x00F0, 0xFF00},
      {"1-14-1", 0x8000, 0x7FFE, 0x0001},
      {"no green", 0xF800, 0, 0x001F},
  };
  auto scale = [](std::uint32_t word, std::uint32_t mask) -> std::uint32_t {
    // A zero mask has no lowest set bit, so the loop below would not stop at one; the channel
    // counts as 0.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    // The mask's bits must be contiguous, since the shifted mask serves as the full value. For
    // 0x07E0 the shift is 5 and the full value 63; the word 0x0821 then holds 1, which scales to
    // 4.
    const std::uint32_t max = mask >> shift, v = (word & mask) >> shift;
    return static_cast<std::uint32_t>(std::lround(v * 255.0 / max));
  };
  // 256 x 256 is 65536 pixels, one for each 16-bit word.
  constexpr int kSide = 256;
  std::vector<std::uint32_t> words;
  // The multiplier is odd, so modulo 65536 no two words collide and none is missing. Consecutive
  // words land far apart in value, so neighbours averaged together differ strongly.
  for (std::uint32_t w = 0; w < kSide * kSide; ++w) words.push_back(w * 40503u & 0xFFFF);  // a permutation
  for (const Masks& m : kMasks) {
    TestDib dib = MakeHeader(16, kSide, kSide, BI_BITFIELDS, {m.red, m.green, m.blue}, 3);
    dib.bits = PackRows(16, kSide, kSide, false, words);
    Picture pic{kSide, kSide, {}, std::vector<bool>(words.size(), true)};
    // Same order as `words`, top row first; PackRows reverses the rows in the DIB, and
    // ReferenceDraw is told so by the `false` it gets below.
    for (std::uint32_t w : words) pic.rgb.push_back(scale(w, m.red) << 16 | scale(w, m.green) << 8 | scale(w, m.blue));
    // 256 copies and 128 halves; 37 gives a ratio of about 6.92 source pixels to one, so source
    // pixels are split between neighbouring destinations.
    for (int side : {kSide, kSide / 2, 37}) {
      const DrawCall call{0, 0, side, side, 0, 0, kSide, kSide};
      std::vector<std::uint32_t> expected(static_cast<std::size_t>(side) * side, Canvas::kUntouched);
      ReferenceDraw(expected, side, side, pic, false, call);
      Canvas canvas(side, side);
      Draw(canvas, dib, call);
      // Compared as a truth value, so a failure prints the masks and the side instead of two lists
      // of up to 65536 pixels.
      EXPECT_TRUE(canvas.Pixels() == expected) << m.name << " drawn " << side << " wide";
    }
  }
}

// A tall shrink sums hundreds of rows per column before weighing them: a
// white picture must stay white, not lose a step to lanes that overflowed.
TEST(TallShrink, WhiteStaysWhite) {
  // One table entry, white, is enough because each index below is 0.
  TestDib dib = MakeHeader(8, 4, 1000, BI_RGB, {0xFFFFFF}, 1);
  // Rows of four 8-bit pixels fill four bytes exactly, so there is no padding to allow for.
  dib.bits.assign(4 * 1000, 0);
  Canvas canvas(4, 2);
  // Each destination row takes 500 source rows. A channel then sums to 500 * 255 = 127500, more
  // than 16 bits can hold.
  Draw(canvas, dib, DrawCall{0, 0, 4, 2, 0, 0, 4, 1000});
  EXPECT_EQ(canvas.Pixels(), std::vector<std::uint32_t>(8, 0xFFFFFF));
}

// ---------------------------------------------------------------------------
// Run-length encoding: every escape, drawn at its own size. Expected rows
// are top row first, palette indices, -1 where the surface stays as it was.

struct RleCase {
  const char* name;
  DWORD compression;
  int width, height;
  std::vector<std::uint8_t> code;
  std::vector<int> expected;
};

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }

class RunLength : public testing::TestWithParam<RleCase> {};

// The code bytes are the whole buffer, so their end is also the end of the data the renderer is
// told about. The palette covers each index the depth can hold, which keeps table bounds out of
// these cases.
TEST_P(RunLength, DecodesAsTheCodesSay) {
  const RleCase& c = GetParam();
  const int bitCount = c.compression == BI_RLE8 ? 8 : 4;
  const std::vector<std::uint32_t> table = Palette(1 << bitCount);
  TestDib dib = MakeHeader(bitCount, c.width, c.height, c.compression, table, 0);
  dib.bits = c.code;
  Canvas canvas(c.width, c.height);
  // The full height is expected even when the code stops early or skips rows: the count follows
  // the source rectangle, not the pixels drawn.
  EXPECT_EQ(Draw(canvas, dib, Whole(dib)), c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const int want = c.expected[y * c.width + x];
      EXPECT_EQ(canvas.At(x, y), want < 0 ? U : table[want]) << x << "," << y;
    }
  EXPECT_TRUE(canvas.GuardIntact());
}

// Codes start at the bottom row, so the last row of `expected` comes first. In DeltaSkipsPixels8,
// 1 1 draws column 0, then 0 2 2 1 moves two right and one up to column 3 of the next row, where 1
// 3 draws. In AbsoluteRunsPadded8, 0 3 7 8 9 is followed by a 0 that evens out the three bytes.
// RunsPastTheRowAreCut8 has five literals and a pad for a row of four: the fifth is read but not
// drawn.
INSTANTIATE_TEST_SUITE_P(
    Escapes, RunLength,
    testing::ValuesIn(std::vector<RleCase>{
        {"EncodedRuns8", BI_RLE8, 4, 3,
         {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 4, 5, 0, 1},
         {5, 5, 5, 5,  //
          2, 2, 3, 3,  //
          1, 1, 1, 1}},
        {"AbsoluteRunsPadded8", BI_RLE8, 4, 3,
         {0, 3, 7, 8, 9, 0, 1, 10, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 4, 6, 0, 1},
         {6, 6, 6, 6,  //
          1, 2, 3, 4,  //
          7, 8, 9, 10}},
        {"EarlyEndOfLineAndBitmap8", BI_RLE8, 4, 3,
         {2, 1, 0, 0, 1, 2, 0, 0, 0, 1, 4, 9},
         {-1, -1, -1, -1,  //
          2, -1, -1, -1,   //
          1, 1, -1, -1}},
        {"DeltaSkipsPixels8", BI_RLE8, 4, 3,
         {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 4, 4, 0, 1},
         {4, 4, 4, 4,     //
          -1, -1, -1, 3,  //
          1, -1, -1, -1}},
        {"RunsPastTheRowAreCut8", BI_RLE8, 4, 2,
         {6, 1, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1},
         {1, 2, 3, 4,  //
          1, 1, 1, 1}},
        {"DeltaPastTheImageEndsIt8", BI_RLE8, 4, 2,
         {4, 1, 0, 2, 0, 5, 4, 2, 0, 1},
         {-1, -1, -1, -1,  //
          1, 1, 1, 1}},
        {"RowsPastTheImageAreIgnored8", BI_RLE8, 2, 1,
         {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1},
         {1, 1}},
        {"TruncatedCode8", BI_RLE8, 4, 2,
         {4, 1, 0, 0, 0, 4, 7, 8},
         {7, 8, -1, -1,  //
          1, 1, 1, 1}},
        {"EncodedRunsAlternateNibbles4", BI_RLE4, 5, 2,
         {5, 0x12, 0, 0, 3, 0x34, 0, 1},
         {3, 4, 3, -1, -1,  //
          1, 2, 1, 2, 1}},
        {"AbsoluteNibblesPadded4", BI_RLE4, 5, 2,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 3, 0x67, 0x80, 0, 1},
         {6, 7, 8, -1, -1,  //
          1, 2, 3, 4, 5}},
        {"Delta4", BI_RLE4, 5, 2,
         {0, 2, 1, 1, 2, 0x99, 0, 1},
         {-1, 9, 9, -1, -1,  //
          -1, -1, -1, -1, -1}},
        {"AbsolutePastTheRow4", BI_RLE4, 5, 1,
         {0, 7, 0x12, 0x34, 0x56, 0x70, 0, 1},
         {1, 2, 3, 4, 5}},
    }),
    [](const testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

// Pixels that a code skips do not count in an average; a destination pixel
// with no source pixel at all stays as it was.
TEST(RunLengthScaled, SkippedPixelsDoNotContribute) {
  const std::vector<std::uint32_t> table = {0x000000, 0x404040, 0xC0C0C0};
  TestDib dib = MakeHeader(8, 6, 1, BI_RLE8, table, 3);
  // Pixels 0 and 1 dark, 2 light, the rest skipped by the end of the bitmap.
  dib.bits = {2, 1, 1, 2, 0, 1};
  Canvas canvas(2, 1);
  // Six columns into two, so each destination pixel covers three source pixels.
  EXPECT_EQ(Draw(canvas, dib, DrawCall{0, 0, 2, 1, 0, 0, 6, 1}), 1);
  // (0x40 + 0x40 + 0xC0) / 3 = 0x6B (106.67 rounds up to 107).
  EXPECT_EQ(canvas.At(0, 0), 0x6B6B6Bu);
  // Source pixels 3 to 5 were skipped, so the total weight is zero; the pixel must keep its value
  // rather than become black.
  EXPECT_EQ(canvas.At(1, 0), U);
}

// Enlarged on both axes, each source row fills several destination rows,
// though the decoder passes it only once.
TEST(RunLengthScaled, RowsShownTwiceAreDrawnTwice) {
  const std::vector<std::uint32_t> table = Palette(4);
  for (DWORD compression : {BI_RLE8, BI_RLE4}) {
    const int bits = compression == BI_RLE8 ? 8 : 4;
    // Four table entries for four pixels, so each source pixel has a colour of its own.
    TestDib dib = MakeHeader(bits, 2, 2, compression, table, 4);
    // Bottom row 2 3, top row 0 1.
    if (compression == BI_RLE8) {
      dib.bits = {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1};
    } else {
      // Each encoded run of two takes both its indices from one byte: 0x23 draws 2, then 3.
      dib.bits = {2, 0x23, 0, 0, 2, 0x01, 0, 1};
    }
    Canvas canvas(4, 4);
    // Two, the source rows, although four destination rows are filled.
    EXPECT_EQ(Draw(canvas, dib, DrawCall{0, 0, 4, 4, 0, 0, 2, 2}), 2);
    // Each source pixel becomes a 2 x 2 block: canvas pixel (3, 1) belongs to source row 0, column
    // 1, so index 1.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), table[(y / 2) * 2 + x / 2]) << bits << ": " << x << "," << y;
  }
}

// ---------------------------------------------------------------------------
// Colour table bounds.

TEST(ColourTable, AnIndexPastTheTableIsBlack) {
  const std::vector<std::uint32_t> two = {0x112233, 0x445566};
  struct Case {
    int bitCount;
    DWORD compression;
    std::vector<std::uint8_t> bits;
  };
  // In each case the three indices are 0, 1 and one past the table: 2, 15, 200 and 2. The four
  // cases cover byte and nibble indices, both plain and run-length encoded.
  const std::vector<Case> cases = {
      {8, BI_RGB, {0, 1, 2, 0}},
      {4, BI_RGB, {0x01, 0xF0, 0, 0}},
      {8, BI_RLE8, {1, 0, 1, 1, 1, 200, 0, 1}},
      {4, BI_RLE4, {0, 3, 0x01, 0x20, 0, 1}},
  };
  for (const Case& c : cases) {
    // The header states two entries, fewer than 4 or 8 bits can address; that count sets the
    // bound.
    TestDib dib = MakeHeader(c.bitCount, 3, 1, c.compression, two, 2);
    dib.bits = c.bits;
    Canvas canvas(3, 1);
    EXPECT_EQ(Draw(canvas, dib, Whole(dib)), 1);
    EXPECT_EQ(canvas.At(0, 0), 0x112233u) << c.bitCount << "/" << c.compression;
    EXPECT_EQ(canvas.At(1, 0), 0x445566u) << c.bitCount << "/" << c.compression;
    // Black is drawn here, which differs from leaving the pixel as it was.
    EXPECT_EQ(canvas.At(2, 0), 0u) << c.bitCount << "/" << c.compression;
  }
}

TEST(ColourTable, ColoursComeFromTheTableNotTheSelectedPalette) {
  TestDib dib = MakeHeader(8, 1, 1, BI_RGB, {0x123456}, 1);
  // One index and three bytes that pad the row to four.
  dib.bits = {0, 0, 0, 0};
  Canvas canvas(1, 1);
  // A one-entry palette of white, so a renderer that looked up index 0 there would draw white
  // instead of 0x123456.
  LOGPALETTE lp{0x300, 1, {{0xFF, 0xFF, 0xFF, 0}}};
  HPALETTE palette = CreatePalette(&lp);
  // Selected and realized before the draw, so that the palette is in force when the index is
  // looked up.
  SelectPalette(canvas.dc(), palette, TRUE);
  RealizePalette(canvas.dc());
  Draw(canvas, dib, Whole(dib));
  EXPECT_EQ(canvas.At(0, 0), 0x123456u);
  DeleteObject(palette);
}

// ---------------------------------------------------------------------------
// Geometry against the reference: mirroring, clipping at the surface and at
// the picture, and scaling by arbitrary factors.

struct GeometryCase {
  const char* name;
  int canvasW, canvasH;
  int picW, picH;
  bool topDown;
  // In the order of DrawCall: destination x, y, width, height, then the same four for the source.
  DrawCall call;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
  *os << c.name << ": " << c.picW << "x" << c.picH << (c.topDown ? " top-down" : " bottom-up") << " on " << c.canvasW
      << "x" << c.canvasH << ", ";
  // Picks the overload for DrawCall from reference.h, so the rectangle reads the same here as
  // elsewhere.
  PrintTo(c.call, os);
}

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, MatchesTheReference) {
  const GeometryCase& c = GetParam();
  // The packed formats sum whole bytes on their own paths: they are checked
  // alongside.
  for (int bitCount : {1, 4, 8, 24}) {
    // The seed is the same for each depth, but the depths turn the random numbers into different
    // pictures, so each needs its own expectation.
    const Random r = RandomPicture(bitCount, c.picW, c.picH, c.topDown, 7);
    Canvas canvas(c.canvasW, c.canvasH);
    Draw(canvas, r.dib, c.call);
    // The reference gets the row order of the DIB, because for a bottom-up picture it converts the
    // source y to count from the top.
    EXPECT_EQ(canvas.Pixels(), Expect(canvas, r.pic, c.topDown, c.call)) << bitCount;
    EXPECT_TRUE(canvas.GuardIntact());
  }
}

// In MirrorX, x 4 and width -4 cover columns 0 to 3, with source column 0 at canvas column 3. In
// MirrorTwiceIsUpright both extents are negative, and the two flips cancel. In
// SourceReachesPastLeft the source starts at column -2, so canvas columns 0 and 1 have no pixel
// and stay untouched. In SourceReachesPastTop six source rows start at the bottom of a three-row
// picture, so the upper three canvas rows stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, Geometry,
    testing::ValuesIn(std::vector<GeometryCase>{
        {"MirrorX", 6, 5, 4, 3, false, {4, 1, -4, 3, 0, 0, 4, 3}},
        {"MirrorY", 6, 5, 4, 3, false, {1, 4, 4, -3, 0, 0, 4, 3}},
        {"MirrorBoth", 6, 5, 4, 3, true, {4, 4, -4, -3, 0, 0, 4, 3}},
        {"MirrorBySourceExtent", 6, 5, 4, 3, false, {1, 1, 4, 3, 4, 0, -4, 3}},
        {"MirrorTwiceIsUpright", 6, 5, 4, 3, false, {4, 1, -4, 3, 4, 0, -4, 3}},
        {"MirrorWhileShrinking", 6, 5, 8, 6, false, {4, 3, -4, -3, 0, 0, 8, 6}},
        {"ClipLeft", 5, 4, 4, 3, false, {-2, 0, 4, 3, 0, 0, 4, 3}},
        {"ClipTop", 5, 4, 4, 3, false, {0, -2, 4, 3, 0, 0, 4, 3}},
        {"ClipRight", 5, 4, 4, 3, false, {3, 0, 4, 3, 0, 0, 4, 3}},
        {"ClipBottom", 5, 4, 4, 3, true, {0, 2, 4, 3, 0, 0, 4, 3}},
        {"ClipAllSidesWhileStretching", 4, 4, 5, 5, false, {-3, -2, 11, 9, 0, 0, 5, 5}},
        {"ClipAllSidesWhileShrinking", 3, 3, 12, 12, false, {-1, -1, 5, 5, 0, 0, 12, 12}},
        {"SourceRectangleInsideBottomUp", 4, 4, 6, 5, false, {0, 0, 3, 2, 1, 1, 3, 2}},
        {"SourceRectangleInsideTopDown", 4, 4, 6, 5, true, {0, 0, 3, 2, 1, 1, 3, 2}},
        {"SourceReachesPastLeft", 6, 3, 4, 3, false, {0, 0, 6, 3, -2, 0, 6, 3}},
        {"SourceReachesPastRight", 6, 3, 4, 3, false, {0, 0, 6, 3, 1, 0, 6, 3}},
        {"SourceReachesPastTop", 4, 6, 4, 3, false, {0, 0, 4, 6, 0, 0, 4, 6}},
        {"SourceReachesPastBottom", 4, 6, 4, 3, false, {0, 0, 4, 6, 0, -3, 4, 6}},
        {"SourcePastEdgesWhileShrinking", 3, 3, 6, 6, false, {0, 0, 3, 3, -3, -3, 12, 12}},
        {"Shrink3To2", 2, 2, 3, 3, false, {0, 0, 2, 2, 0, 0, 3, 3}},
        {"Shrink7x5To3x2", 3, 2, 7, 5, false, {0, 0, 3, 2, 0, 0, 7, 5}},
        {"Shrink10To7x4", 7, 4, 10, 10, true, {0, 0, 7, 4, 0, 0, 10, 10}},
        {"GrowFractional", 7, 5, 3, 2, false, {0, 0, 7, 5, 0, 0, 3, 2}},
        {"MixedShrinkXGrowY", 2, 5, 6, 2, false, {0, 0, 2, 5, 0, 0, 6, 2}},
        {"MixedGrowXShrinkY", 5, 2, 2, 6, true, {0, 0, 5, 2, 0, 0, 2, 6}},
        {"MixedMirrored", 5, 2, 2, 6, false, {5, 0, -5, 2, 0, 0, 2, 6}},
        // Wide enough for the packed formats' sums of many bytes at a step,
        // with a few bytes left over, runs and edges inside bytes, and
        // several destination rows' worth of source rows.
        {"WideFractionalShrink", 40, 7, 517, 61, false, {0, 0, 40, 7, 0, 0, 517, 61}},
        {"WideShrinkFromAnOddColumn", 37, 9, 301, 50, true, {0, 0, 37, 9, 3, 2, 291, 45}},
        {"WideShrinkClippedAndMirrored", 30, 6, 260, 90, false, {34, 0, -45, 8, 5, 1, 250, 88}},
        {"WideTallShrink", 12, 4, 300, 200, false, {0, 0, 12, 4, 0, 0, 300, 200}},
    }),
    [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(Geometry, MirroredCornersByHand) {
  // 2 x 2 picture: top row a b, bottom row c d.
  const std::uint32_t a = 0x0000AA, b = 0x0000BB, c = 0x0000CC, d = 0x0000DD;
  TestDib dib = MakeHeader(24, 2, 2, BI_RGB, {}, 0);
  dib.bits = PackRows(24, 2, 2, false, {a, b, c, d});
  Canvas canvas(2, 2);
  // x 2 with width -2 covers columns 0 and 1 from right to left, so each row swaps its two pixels.
  Draw(canvas, dib, DrawCall{2, 0, -2, 2, 0, 0, 2, 2});
  EXPECT_EQ(canvas.Pixels(), (std::vector<std::uint32_t>{b, a, d, c}));
  // The same canvas is used again; this draw covers all four pixels, so nothing of the first
  // remains to confuse the comparison. The rows swap, the columns do not.
  Draw(canvas, dib, DrawCall{0, 2, 2, -2, 0, 0, 2, 2});
  EXPECT_EQ(canvas.Pixels(), (std::vector<std::uint32_t>{c, d, a, b}));
}

TEST(Geometry, SourceYCountsFromTheBottomRowOfABottomUpPicture) {
  // One column of three rows, top to bottom: a, b, c. The source rectangle
  // (0, 0, 1, 1) is the bottom row for a bottom-up picture, the top row for
  // a top-down one.
  const std::uint32_t a = 0xA, b = 0xB, c = 0xC;
  for (bool topDown : {false, true}) {
    // PackRows gets the same top-to-bottom list both times, so the stored picture looks the same
    // and just its row order in memory differs.
    TestDib dib = MakeHeader(24, 1, topDown ? -3 : 3, BI_RGB, {}, 0);
    dib.bits = PackRows(24, 1, 3, topDown, {a, b, c});
    Canvas canvas(1, 1);
    EXPECT_EQ(Draw(canvas, dib, DrawCall{0, 0, 1, 1, 0, 0, 1, 1}), 1);
    EXPECT_EQ(canvas.At(0, 0), topDown ? a : c);
    // Row 1 of three is the middle one from either end, so both orders must give b.
    Draw(canvas, dib, DrawCall{0, 0, 1, 1, 0, 1, 1, 1});
    EXPECT_EQ(canvas.At(0, 0), b);
  }
}

TEST(Geometry, ReturnsTheSourceLinesInsideThePicture) {
  // Four columns and six rows, bottom-up, so the source y in the calls below counts from the
  // bottom row.
  const Random r = RandomPicture(8, 4, 6, false, 3);
  struct Case {
    DrawCall call;
    int lines;
  };
  // The count is the source rows that lie inside the picture: from -2, six rows reach 3, and 0 to
  // 3 make four; from 4, rows 4 and 5 make two. It drops to 0 when the source misses the picture
  // sideways (x 4) or the destination misses the canvas (x 10, or y -6 with height 6). Shrinking
  // six rows to two still gives 6, since destination rows do not count.
  const std::vector<Case> cases = {
      {{0, 0, 4, 6, 0, 0, 4, 6}, 6},    {{0, 0, 4, 6, 0, 2, 4, 3}, 3},   {{0, 0, 4, 6, 0, -2, 4, 6}, 4},
      {{0, 0, 4, 6, 0, 4, 4, 6}, 2},    {{0, 0, 4, 6, 0, 6, 4, 6}, 0},   {{0, 0, 4, 6, 4, 0, 4, 6}, 0},
      {{10, 0, 4, 6, 0, 0, 4, 6}, 0},   {{0, -6, 4, 6, 0, 0, 4, 6}, 0},  {{0, 0, 2, 2, 0, 0, 4, 6}, 6},
  };
  for (const Case& c : cases) {
    Canvas canvas(4, 6);
    EXPECT_EQ(Draw(canvas, r.dib, c.call), c.lines) << c.call.ySrc << " " << c.call.xDest;
  }
}

// ---------------------------------------------------------------------------
// Scaling by whole factors, and the 3 -> 2 case by hand.

struct FactorCase {
  int bitCount;
  int width, height;
  // Must divide the width and the height without a remainder, or the blocks would not cover the
  // picture.
  int fx, fy;
  bool topDown;
};

void PrintTo(const FactorCase& c, std::ostream* os) {
  *os << c.bitCount << "-bit " << c.width << "x" << c.height << (c.topDown ? " top-down" : " bottom-up")
      << " shrunk " << c.fx << ":1 by " << c.fy << ":1";
}

class WholeFactorShrink : public testing::TestWithParam<FactorCase> {};

// Works out each average from the picture's own pixels, without ReferenceDraw, so this test does
// not depend on the reference being right.
TEST_P(WholeFactorShrink, GivesBlockAveragesRoundedToNearest) {
  const FactorCase& c = GetParam();
  const Random r = RandomPicture(c.bitCount, c.width, c.height, c.topDown, 11);
  const int dw = c.width / c.fx, dh = c.height / c.fy;
  Canvas canvas(dw, dh);
  EXPECT_EQ(Draw(canvas, r.dib, DrawCall{0, 0, dw, dh, 0, 0, c.width, c.height}), c.height);
  // Pixels in a block, the divisor of the average.
  const int n = c.fx * c.fy;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      std::uint32_t want = 0;
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int by = 0; by < c.fy; ++by)
          for (int bx = 0; bx < c.fx; ++bx)
            sum += (r.pic.rgb[(y * c.fy + by) * c.width + x * c.fx + bx] >> (8 * ch)) & 0xFF;
        // Rounds to nearest in whole numbers, with a half going up: for four pixels, a sum of 6
        // gives (12 + 4) / 8 = 2 and a sum of 5 gives (10 + 4) / 8 = 1.
        want |= static_cast<std::uint32_t>((2 * sum + n) / (2 * n)) << (8 * ch);
      }
      // Stops the case at the first wrong pixel, since one faulty path would otherwise report most
      // of the canvas.
      ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
    }
}

// The wide, low pictures make long sums along a row, up to 1000 pixels for one result; the 1-bit
// and 4-bit ones include factors that cut bytes apart, such as 4:1 and 1:1, as well as factors of
// whole bytes.
INSTANTIATE_TEST_SUITE_P(Factors, WholeFactorShrink,
                         testing::ValuesIn(std::vector<FactorCase>{{8, 8, 8, 2, 2, false},
                                                                   {24, 9, 9, 3, 3, true},
                                                                   {4, 16, 4, 4, 1, false},
                                                                   {1, 8, 10, 1, 5, false},
                                                                   {1, 48, 6, 8, 3, true},
                                                                   {1, 1280, 2, 64, 2, false},
                                                                   {4, 400, 4, 40, 2, false},
                                                                   {24, 21, 9, 7, 3, false},
                                                                   {8, 600, 4, 200, 2, false},
                                                                   {24, 1000, 3, 1000, 1, true},
                                                                   {16, 6, 6, 2, 3, false}}));

TEST(FractionalShrink, ThreeToTwoByHand) {
  // Grey 0, 90, 255 into two pixels: the first covers 1 and 1/2 source
  // pixels weighted 2/3 and 1/3, so (2*0 + 90) / 3 = 30 and (90 + 2*255) / 3 = 200.
  const std::vector<std::uint32_t> grey = {0x000000, 0x5A5A5A, 0xFFFFFF};
  for (bool vertical : {false, true}) {
    const int w = vertical ? 1 : 3, h = vertical ? 3 : 1;
    // Top-down, so that in the vertical case the list runs from top to bottom and the same two
    // results hold on both axes.
    TestDib dib = MakeHeader(24, w, -h, BI_RGB, {}, 0);
    dib.bits = PackRows(24, w, h, true, grey);
    Canvas canvas(vertical ? 1 : 2, vertical ? 2 : 1);
    Draw(canvas, dib, DrawCall{0, 0, canvas.width(), canvas.height(), 0, 0, w, h});
    // 0x1E is 30 and 0xC8 is 200.
    EXPECT_EQ(canvas.Pixels(), (std::vector<std::uint32_t>{0x1E1E1E, 0xC8C8C8})) << vertical;
  }
}

TEST(WholeFactorGrow, GivesExactCopies) {
  const Random r = RandomPicture(8, 3, 2, false, 5);
  // Covers growth on both axes, on one axis alone, and a plain copy.
  for (auto [fx, fy] : {std::pair{3, 2}, std::pair{1, 4}, std::pair{5, 1}, std::pair{1, 1}}) {
    Canvas canvas(3 * fx, 2 * fy);
    Draw(canvas, r.dib, DrawCall{0, 0, 3 * fx, 2 * fy, 0, 0, 3, 2});
    // Integer division finds the source pixel: with fx = 3, canvas column 7 shows source column 2.
    for (int y = 0; y < 2 * fy; ++y)
      for (int x = 0; x < 3 * fx; ++x) ASSERT_EQ(canvas.At(x, y), r.pic.rgb[(y / fy) * 3 + x / fx]) << fx << fy;
  }
}

// Ratios whose reduced form is large use rounded weights, and ratios past
// 1024:1 average evenly spaced samples: close to the exact average.
TEST(LargeRatios, StayCloseToTheExactAverage) {
  struct Case {
    int picW, destW;
    // The largest difference per channel, in 8-bit steps, that still passes.
    int tolerance;
    bool sampled;  // samples would alias the rough ramp: check the smooth one only
  };
  // 2501:7 and 3001:10 cannot be reduced and lie below 1024:1. The other three exceed it, at about
  // 1366, 3000 and 6670 to one.
  for (const Case& c : {Case{2501, 7, 1, false}, Case{3001, 10, 1, false}, Case{4097, 3, 1, true},
                        Case{6000, 2, 1, true}, Case{20011, 3, 1, true}}) {
    // A smooth ramp in red, a rougher one in green.
    std::vector<std::uint32_t> values;
    Picture pic{c.picW, 1, {}, std::vector<bool>(c.picW, true)};
    for (int x = 0; x < c.picW; ++x) {
      // Red climbs from 0 at the first column to 255 at the last. Green climbs by 7 a column and
      // wraps at 256, so it changes quickly and repeats every 256 columns.
      const std::uint32_t v = static_cast<std::uint32_t>(x * 255 / (c.picW - 1)) << 16 | ((x * 7) % 256) << 8;
      values.push_back(v);
      pic.rgb.push_back(v);
    }
    TestDib dib = MakeHeader(24, c.picW, 1, BI_RGB, {}, 0);
    dib.bits = PackRows(24, c.picW, 1, false, values);
    Canvas canvas(c.destW, 1);
    const DrawCall call{0, 0, c.destW, 1, 0, 0, c.picW, 1};
    Draw(canvas, dib, call);
    const std::vector<std::uint32_t> want = Expect(canvas, pic, false, call);
    for (int x = 0; x < c.destW; ++x)
      for (int ch = c.sampled ? 2 : 1; ch < 3; ++ch) {
        // Channel 2 is red and 1 is green, so a sampled case compares red alone. Blue is 0
        // throughout and is not compared.
        const int got = (canvas.At(x, 0) >> (8 * ch)) & 0xFF, exact = (want[x] >> (8 * ch)) & 0xFF;
        EXPECT_NEAR(got, exact, c.tolerance) << c.picW << " x " << x << " ch " << ch;
      }
  }
}

// ---------------------------------------------------------------------------
// Short buffers: rows the buffer lacks stay as the surface was.

struct ShortCase {
  const char* name;
  bool topDown;
  std::size_t cbBits;  // of a 4 x 4 8-bit picture, 4 bytes a row
  DrawCall call;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.name << ": " << c.cbBits << " bytes, ";
  PrintTo(c.call, os);
}

class ShortBuffer : public testing::TestWithParam<ShortCase> {};

// The buffer really holds the 16 bytes, but the draw is told a smaller count. A renderer that read
// on past that count would find real colours there and fail the comparison.
TEST_P(ShortBuffer, DrawsOnlyWhatTheBufferHolds) {
  const ShortCase& c = GetParam();
  Random r = RandomPicture(8, 4, 4, c.topDown, 9);
  // Which pixels the buffer holds, in memory order.
  for (int m = 0; m < 4; ++m)
    for (int x = 0; x < 4; ++x) {
      // Memory row 0 is the picture's top row when top-down and its bottom row, 3, when bottom-up.
      const int pictureRow = c.topDown ? m : 3 - m;
      // One byte a pixel and no padding, so the byte offset is m * 4 + x. With 10 bytes bottom-up,
      // memory row 2 has columns 0 and 1, which are the first two pixels of picture row 1.
      r.pic.present[pictureRow * 4 + x] = static_cast<std::size_t>(m * 4 + x) < c.cbBits;
    }
  Canvas canvas(4, 4);
  Draw(canvas, r.dib, c.call, c.cbBits);
  EXPECT_EQ(canvas.Pixels(), Expect(canvas, r.pic, c.topDown, c.call));
}

// A row may be cut in the middle, and the pixels before the cut still count. In ShrinkWithCutRow
// six bytes hold row 0 and half of row 1: the upper left result averages four pixels, the upper
// right just the two of row 0, and the lower two stay untouched. In Grow five bytes hold the
// bottom row and the first pixel of the next, so the upper right 2 x 2 block stays untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortBuffer,
    testing::ValuesIn(std::vector<ShortCase>{
        {"TwoRowsBottomUp", false, 8, {0, 0, 4, 4, 0, 0, 4, 4}},
        {"TwoRowsTopDown", true, 8, {0, 0, 4, 4, 0, 0, 4, 4}},
        {"RowCutInsideBottomUp", false, 10, {0, 0, 4, 4, 0, 0, 4, 4}},
        {"RowCutInsideTopDown", true, 7, {0, 0, 4, 4, 0, 0, 4, 4}},
        {"Empty", false, 0, {0, 0, 4, 4, 0, 0, 4, 4}},
        {"ShrinkAveragesWhatIsThere", false, 12, {0, 0, 2, 2, 0, 0, 4, 4}},
        {"ShrinkWithCutRow", true, 6, {0, 0, 2, 2, 0, 0, 4, 4}},
        {"Grow", false, 5, {0, 0, 4, 4, 0, 0, 2, 2}},
    }),
    [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What cannot be rendered draws nothing and returns 0.

struct RejectCase {
  const char* name;
  // Alters the header of a valid 8-bit, 4 x 4, bottom-up picture; the bits and the colour table
  // stay as they were.
  std::function<void(BITMAPINFOHEADER&)> change;
  // Compared as text, so rewording a message in the renderer means changing it here too.
  const char* reason;  // what the renderer says went wrong
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class Rejected : public testing::TestWithParam<RejectCase> {};

TEST_P(Rejected, DrawsNothing) {
  Random r = RandomPicture(8, 4, 4, false, 1);
  // The header is changed after the bits were packed, so the change made here is what separates
  // the call from one that would draw.
  GetParam().change(r.dib.Header());
  Canvas canvas(4, 4);
  EXPECT_EQ(Draw(canvas, r.dib, DrawCall{0, 0, 4, 4, 0, 0, 4, 4}), 0);
  // Read straight after the draw it belongs to, because a later call replaces it.
  EXPECT_STREQ(StretchDIBitsFailure(), GetParam().reason);
  EXPECT_EQ(canvas.Pixels(), std::vector<std::uint32_t>(16, U));
  EXPECT_TRUE(canvas.GuardIntact());
}

// Cases change further fields where one alone would break two rules or none. TopDownRle also sets
// RLE8, which agrees with the 8-bit depth, so the negative height is the sole reason left.
// Rle4WithEightBits and BitfieldsWith8Bits rely on the starting depth of 8. CompressionHuge
// expects the value printed as an unsigned number.
INSTANTIATE_TEST_SUITE_P(
    Headers, Rejected,
    testing::ValuesIn(std::vector<RejectCase>{
        {"CompressionJpeg", [](BITMAPINFOHEADER& h) { h.biCompression = 4; },
         "compression 4 is not 0, 1, 2 or 3 (none, RLE8, RLE4, masks)"},
        {"CompressionPng", [](BITMAPINFOHEADER& h) { h.biCompression = 5; },
         "compression 5 is not 0, 1, 2 or 3 (none, RLE8, RLE4, masks)"},
        {"CompressionHuge", [](BITMAPINFOHEADER& h) { h.biCompression = 0xFFFFFFFF; },
         "compression 4294967295 is not 0, 1, 2 or 3 (none, RLE8, RLE4, masks)"},
        {"BitCount0", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; },
         "bit count 0 is not 1, 2, 4, 8, 16, 24 or 32"},
        {"BitCount3", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; },
         "bit count 3 is not 1, 2, 4, 8, 16, 24 or 32"},
        {"BitCount7", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; },
         "bit count 7 is not 1, 2, 4, 8, 16, 24 or 32"},
        {"BitCount64", [](BITMAPINFOHEADER& h) { h.biBitCount = 64; },
         "bit count 64 is not 1, 2, 4, 8, 16, 24 or 32"},
        {"Rle8WithFourBits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8, h.biBitCount = 4; },
         "run-length compression 1 with bit count 4, not 8"},
        {"Rle4WithEightBits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE4; },
         "run-length compression 2 with bit count 8, not 4"},
        {"TopDownRle", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8, h.biHeight = -4; },
         "a run-length picture is bottom-up, not top-down"},
        {"BitfieldsWith24Bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS, h.biBitCount = 24; },
         "channel masks with bit count 24, not 16 or 32"},
        {"BitfieldsWith8Bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; },
         "channel masks with bit count 8, not 16 or 32"},
        {"WidthZero", [](BITMAPINFOHEADER& h) { h.biWidth = 0; },
         "picture of 0 x 4 pixels"},
        {"WidthNegative", [](BITMAPINFOHEADER& h) { h.biWidth = -4; },
         "picture of -4 x 4 pixels"},
        {"HeightZero", [](BITMAPINFOHEADER& h) { h.biHeight = 0; },
         "picture of 4 x 0 pixels"},
    }),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST(RejectedCall, BadArgumentsDrawNothing) {
  Random r = RandomPicture(8, 4, 4, false, 1);
  Canvas canvas(4, 4);
  const void* bits = r.dib.bits.data();
  const BITMAPINFO* info = r.dib.Info();
  const std::size_t size = r.dib.bits.size();
  // From here on each call departs from the valid one in a single argument: no device context, no
  // bits, no header, another colour usage, another raster operation, no destination width, no
  // source height.
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4, nullptr, info, DIB_RGB_COLORS, SRCCOPY, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, nullptr, DIB_RGB_COLORS, SRCCOPY, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, info, 1, SRCCOPY, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, 0x00EE0086, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 0, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY, size), 0);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 0, bits, info, DIB_RGB_COLORS, SRCCOPY, size), 0);
  // The reason belongs to the latest call, the one with a source height of 0.
  EXPECT_STREQ(StretchDIBitsFailure(), "empty rectangle");
  // One check covers the refused calls together, so it must stand before the draw that succeeds.
  EXPECT_EQ(canvas.Pixels(), std::vector<std::uint32_t>(16, U));
  // The same arguments with nothing altered draw all four rows, which shows that each refusal came
  // from its one changed argument.
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY, size), 4);
  EXPECT_STREQ(StretchDIBitsFailure(), "") << "a draw that drew leaves no reason behind";
}

// Absurd sizes neither overflow nor crash, and never write outside the
// surface; a buffer far smaller than the header claims is read only so far.
TEST(AbsurdHeaders, DrawWithoutOverflow) {
  struct Case {
    int bitCount;
    DWORD compression;
    LONG width, height;
    DrawCall call;
  };
  // Besides sizes whose products exceed 32 bits, the cases hold INT_MIN, which has no positive
  // counterpart in an int, so taking its absolute value needs a wider type. The call from -INT_MAX
  // with width INT_MAX ends just left of column 0 and shows nothing.
  const std::vector<Case> cases = {
      {8, BI_RGB, INT_MAX, 4, {0, 0, 8, 8, 0, 0, INT_MAX, 4}},
      {1, BI_RGB, INT_MAX, INT_MAX, {0, 0, 8, 8, 0, 0, INT_MAX, INT_MAX}},
      {32, BI_RGB, INT_MAX, -INT_MAX, {0, 0, 8, 8, 0, 0, INT_MAX, INT_MAX}},
      {24, BI_RGB, 4, INT_MIN, {0, 0, 8, 8, 0, 0, 4, INT_MIN}},
      {8, BI_RLE8, INT_MAX, INT_MAX, {0, 0, 8, 8, 0, 0, INT_MAX, INT_MAX}},
      {4, BI_RLE4, INT_MAX, 2, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
      {8, BI_RGB, 4, 4, {INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
      {8, BI_RGB, 4, 4, {-INT_MAX, 0, INT_MAX, 8, 0, 0, 4, 4}},
      {8, BI_RGB, 4, 4, {0, 0, 8, 8, INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    TestDib dib = MakeHeader(c.bitCount, c.width, c.height, c.compression, Palette(16), 16);
    // 64 bytes stand in for sizes of up to INT_MAX by INT_MAX, so the byte count, not the header,
    // must limit the reading.
    dib.bits.assign(64, 0x11);
    // The run-length cases get a short valid code instead: a run, an end of line, a run and the
    // end of the bitmap.
    if (c.compression != BI_RGB) dib.bits = {4, 1, 0, 0, 4, 2, 0, 1};
    Canvas canvas(8, 8);
    Draw(canvas, dib, c.call);
    // Just the guard is checked. ReferenceDraw needs a picture with each pixel in memory and
    // visits them all, which sizes like these rule out.
    EXPECT_TRUE(canvas.GuardIntact()) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace gdi_test
