// Random pictures stored in every format that can hold them, run-length
// encoded and uncompressed among them, drawn through random rectangles of
// each kind of stretch: every format must give the same pixels, and those of
// the reference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "random_dib.h"
#include "reference.h"
#include "test_dib.h"

namespace gdi_test {
namespace {

// Draws random pictures in several storage formats with StretchDIBits and compares the canvases
// with the reference and with each other. One Generator, seeded from the case, feeds the eight
// rounds: StoreEverywhere takes its numbers first and fills the picture, then MakeCall takes the
// rectangle. Adding, dropping or reordering a draw from the generator therefore changes the rest
// of that seed's rounds. Each format gets a fresh canvas of this side.
constexpr int kCanvas = 32;

enum class Stretch { GrowBoth, GrowX, GrowY, Shrink, Mirror, PartialSource, Clipped };

struct DiffCase {
  const char* name;
  Stretch stretch;
  unsigned seed;
  // At most 16, since StoreEverywhere packs the indices at 4 bits per pixel whatever the count;
  // with 2 the 1-bit format joins in, making nine formats instead of eight.
  int colours;  // 2 or 16
};

std::string CaseName(const testing::TestParamInfo<DiffCase>& info) { return info.param.name; }
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name << " (seed " << c.seed << ", " << c.colours << " colours)"; }

// A draw call of the given kind; the source y counts as the draw call does.
DrawCall MakeCall(Generator& g, Stretch kind, int width, int height) {
  DrawCall c{0, 0, width, height, 0, 0, width, height};
  // From n up to 3n + 2, so 1:1 can occur and a 24-pixel side can reach 74, past the 32-pixel
  // canvas.
  auto grow = [&](int n) { return g.In(n, 3 * n + 2); };
  // A side of one pixel cannot shrink and stays 1; g.In(1, 0) would be an empty range.
  auto shrink = [&](int n) { return n > 1 ? g.In(1, n - 1) : 1; };
  switch (kind) {
    case Stretch::GrowBoth:
      c.destWidth = grow(width), c.destHeight = grow(height);
      break;
    case Stretch::GrowX:
      c.destWidth = grow(width), c.destHeight = shrink(height);
      break;
    case Stretch::GrowY:
      c.destWidth = shrink(width), c.destHeight = grow(height);
      break;
    case Stretch::Shrink:
      c.destWidth = shrink(width), c.destHeight = shrink(height);
      break;
    case Stretch::Mirror:
      c.destWidth = g.In(1, 2 * width), c.destHeight = g.In(1, 2 * height);
      // The origin moves to the far edge before the length is negated: x 0 and width 5 become 5
      // and -5, which still cover columns 0 to 4.
      if (g.In(0, 1)) c.xDest += c.destWidth, c.destWidth = -c.destWidth;
      if (g.In(0, 1)) c.yDest += c.destHeight, c.destHeight = -c.destHeight;
      if (g.In(0, 2) == 0) c.xSrc += c.srcWidth, c.srcWidth = -c.srcWidth;
      if (g.In(0, 2) == 0) c.ySrc += c.srcHeight, c.srcHeight = -c.srcHeight;
      break;
    case Stretch::PartialSource:
      // The rectangle may hang over an edge or miss the picture: with width 10, xSrc -5 and
      // srcWidth 2 touch no pixel, and the canvas must then stay as it was.
      c.xSrc = g.In(-width / 2, width - 1), c.ySrc = g.In(-height / 2, height - 1);
      c.srcWidth = g.In(1, width), c.srcHeight = g.In(1, height);
      c.destWidth = g.In(1, 2 * width), c.destHeight = g.In(1, 2 * height);
      break;
    case Stretch::Clipped:
      c.destWidth = g.In(1, 2 * kCanvas), c.destHeight = g.In(1, 2 * kCanvas);
      // The range leaves at least one row and column on the canvas: a width of 10 starts no
      // further left than -9, which still covers column 0.
      c.xDest = g.In(-c.destWidth + 1, kCanvas - 1), c.yDest = g.In(-c.destHeight + 1, kCanvas - 1);
      break;
  }
  if (kind != Stretch::Clipped) {
    // Anywhere on the canvas that keeps the destination inside it.
    const int w = std::abs(c.destWidth), h = std::abs(c.destHeight);
    // A destination larger than the canvas stays at 0, because g.In needs a lower bound that is
    // not above the upper one.
    const int dx = w < kCanvas ? g.In(0, kCanvas - w) : 0, dy = h < kCanvas ? g.In(0, kCanvas - h) : 0;
    c.xDest += dx, c.yDest += dy;
  }
  return c;
}

class Differential : public testing::TestWithParam<DiffCase> {};

TEST_P(Differential, EveryFormatDrawsTheSamePixels) {
  const DiffCase& dc = GetParam();
  Generator g{std::mt19937(dc.seed)};
  for (int round = 0; round < 8; ++round) {
    const int width = g.In(1, 24), height = g.In(1, 24);
    Picture pic;
    const std::vector<Stored> formats = StoreEverywhere(g, width, height, dc.colours, pic);
    const DrawCall call = MakeCall(g, dc.stretch, width, height);
    // The first format is 1bit or 4bit, whose header carries the row order in the sign of its
    // height; the run-length headers have a positive height in either case.
    const bool topDown = formats.front().dib.Info()->bmiHeader.biHeight < 0;

    std::vector<std::uint32_t> expected(kCanvas * kCanvas, Canvas::kUntouched);
    ReferenceDraw(expected, kCanvas, kCanvas, pic, topDown, call);
    std::vector<std::vector<std::uint32_t>> drawn;
    for (const Stored& s : formats) {
      Canvas canvas(kCanvas, kCanvas);
      // The run-length codes describe the same bottom-up rows whatever the
      // other formats' row order; the draw call counts the source y alike.
      const bool rle = s.dib.Info()->bmiHeader.biCompression == BI_RLE8 ||
                       s.dib.Info()->bmiHeader.biCompression == BI_RLE4;
      DrawCall sc = call;
      // Of ten rows, ySrc 2 and srcHeight 3 from the top are rows 5 to 7 from the bottom: 10 - 2 -
      // 3 = 5. A negative srcHeight works out the same way.
      if (rle && topDown) sc.ySrc = height - call.ySrc - call.srcHeight;
      StretchDIBits(canvas.dc(), sc.xDest, sc.yDest, sc.destWidth, sc.destHeight, sc.xSrc, sc.ySrc, sc.srcWidth,
                    sc.srcHeight, s.dib.bits.data(), s.dib.Info(), DIB_RGB_COLORS, SRCCOPY, s.dib.bits.size());
      EXPECT_TRUE(canvas.GuardIntact()) << s.format;
      drawn.push_back(canvas.Pixels());
    }
    for (std::size_t i = 0; i < formats.size(); ++i) {
      EXPECT_EQ(drawn[i], expected) << formats[i].format << " round " << round << ": " << width << "x" << height
                                    << " src " << call.xSrc << "," << call.ySrc << " " << call.srcWidth << "x"
                                    << call.srcHeight << " dest " << call.xDest << "," << call.yDest << " "
                                    << call.destWidth << "x" << call.destHeight;
    }
    // Run-length encoded against uncompressed, said outright.
    for (const char* pair : {"4", "8"}) {
      // The names compared below must be those StoreEverywhere gives, as both indices start at 0,
      // the first format.
      std::size_t rle = 0, plain = 0;
      for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].format == std::string("RLE") + pair) rle = i;
        if (formats[i].format == std::string(pair) + "bit") plain = i;
      }
      EXPECT_EQ(drawn[rle], drawn[plain]) << "RLE" << pair << " round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential,
                         testing::ValuesIn(std::vector<DiffCase>{
                             {"GrowBoth1", Stretch::GrowBoth, 1, 16},
                             {"GrowBoth2", Stretch::GrowBoth, 2, 2},
                             {"GrowBoth3", Stretch::GrowBoth, 3, 16},
                             {"GrowX", Stretch::GrowX, 4, 16},
                             {"GrowY", Stretch::GrowY, 5, 16},
                             {"GrowXTwoColours", Stretch::GrowX, 6, 2},
                             {"Shrink1", Stretch::Shrink, 7, 16},
                             {"Shrink2", Stretch::Shrink, 8, 2},
                             {"Mirror1", Stretch::Mirror, 9, 16},
                             {"Mirror2", Stretch::Mirror, 10, 2},
                             {"PartialSource1", Stretch::PartialSource, 11, 16},
                             {"PartialSource2", Stretch::PartialSource, 12, 2},
                             {"Clipped1", Stretch::Clipped, 13, 16},
                             {"Clipped2", Stretch::Clipped, 14, 2},
                         }),
                         CaseName);

// Two-colour pictures far wider than the seeds' shrunk onto a few columns:
// a destination column's source columns within one 64-bit window of bits or
// past it (57 columns and 58), rows past a byte's multiple of 64 bits, and
// more rows per destination row than one group of counted rows holds.
TEST(WideShrink, TwoColourPicturesDrawAsEveryOtherFormat) {
  struct Case {
    int width, height, destWidth, destHeight;
  };
  const Case cases[] = {
      {456, 4, 8, 1},   // 57 source columns a destination column
      {464, 4, 8, 1},   // 58
      {300, 40, 3, 2},  // 100, and 20 rows a destination row
      {200, 33, 13, 5},
      {100, 70, 9, 2},  // 35 rows a destination row
      {77, 31, 31, 30},
  };
  Generator g{std::mt19937(21)};
  for (const Case& c : cases) {
    Picture pic;
    const std::vector<Stored> formats = StoreEverywhere(g, c.width, c.height, 2, pic);
    const bool topDown = formats.front().dib.Info()->bmiHeader.biHeight < 0;
    const DrawCall call{0, 0, c.destWidth, c.destHeight, 0, 0, c.width, c.height};
    std::vector<std::uint32_t> expected(kCanvas * kCanvas, Canvas::kUntouched);
    ReferenceDraw(expected, kCanvas, kCanvas, pic, topDown, call);
    for (const Stored& s : formats) {
      Canvas canvas(kCanvas, kCanvas);
      StretchDIBits(canvas.dc(), 0, 0, c.destWidth, c.destHeight, 0, 0, c.width, c.height, s.dib.bits.data(),
                    s.dib.Info(), DIB_RGB_COLORS, SRCCOPY, s.dib.bits.size());
      EXPECT_TRUE(canvas.GuardIntact()) << s.format;
      EXPECT_EQ(canvas.Pixels(), expected) << s.format << " " << c.width << "x" << c.height << " onto "
                                           << c.destWidth << "x" << c.destHeight;
    }
  }
}

}  // namespace
}  // namespace gdi_test
