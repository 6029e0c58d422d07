// Random pictures stored in every format that can hold them, run-length
// encoded and uncompressed among them, drawn through random rectangles of
// each kind of stretch: every format must give the same pixels, and those of
// the reference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference.h"
#include "test_dib.h"

namespace gdi_test {
namespace {

constexpr int kCanvas = 32;

enum class Stretch { GrowBoth, GrowX, GrowY, Shrink, Mirror, PartialSource, Clipped };

struct DiffCase {
  const char* name;
  Stretch stretch;
  unsigned seed;
  int colours;  // 2 or 16
};

std::string CaseName(const testing::TestParamInfo<DiffCase>& info) { return info.param.name; }

struct Generator {
  std::mt19937 gen;
  int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
};

// Colour indices top row first, in runs of one to six pixels.
std::vector<std::uint32_t> MakeIndices(Generator& g, int width, int height, int colours) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const std::uint32_t c = static_cast<std::uint32_t>(g.In(0, colours - 1));
      for (int n = g.In(1, 6); n > 0 && x < width; --n, ++x) v.push_back(c);
    }
  }
  return v;
}

// Run-length codes for the indices, bottom row first: encoded and absolute
// runs mixed at random, an end of line after each row and an end of bitmap.
std::vector<std::uint8_t> EncodeRle(Generator& g, int bits, int width, int height,
                                    const std::vector<std::uint32_t>& v) {
  std::vector<std::uint8_t> out;
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = &v[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width;) {
      const int left = width - x;
      if (left >= 3 && g.In(0, 2) == 0) {  // absolute run
        const int n = g.In(3, std::min(left, 40));
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(n));
        std::size_t bytes = 0;
        for (int i = 0; i < n; i += bits == 8 ? 1 : 2, ++bytes) {
          std::uint32_t b = row[x + i];
          if (bits == 4) b = b << 4 | (i + 1 < n ? row[x + i + 1] : 0);
          out.push_back(static_cast<std::uint8_t>(b));
        }
        if (bytes % 2) out.push_back(0);
        x += n;
        continue;
      }
      // Encoded run: one index repeated (RLE8), or two alternating (RLE4).
      int n = 1;
      const int period = bits == 8 ? 1 : 2;
      while (n < left && n < 255 && row[x + n] == row[x + n % period]) ++n;
      n = g.In(1, n);
      const std::uint32_t second = bits == 4 && n > 1 ? row[x + 1] : 0;
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(static_cast<std::uint8_t>(bits == 8 ? row[x] : row[x] << 4 | second));
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

struct Stored {
  std::string format;
  TestDib dib;
};

// The picture in every format that holds its colours. Palette colours have
// channels of 5-bit steps, so that 16 bits per pixel holds them exactly.
std::vector<Stored> StoreEverywhere(Generator& g, int width, int height, int colours, Picture& pic) {
  std::vector<std::uint32_t> table;
  auto step = [&] { return static_cast<std::uint32_t>((g.In(0, 31) * 255 + 15) / 31); };
  std::vector<std::uint32_t> five;  // the same colours as 5-5-5 words
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t r = step(), gr = step(), b = step();
    table.push_back(r << 16 | gr << 8 | b);
    auto back = [](std::uint32_t c) { return (c * 31 + 127) / 255; };
    five.push_back(back(r) << 10 | back(gr) << 5 | back(b));
  }
  const std::vector<std::uint32_t> idx = MakeIndices(g, width, height, colours);
  pic = Picture{width, height, {}, std::vector<bool>(idx.size(), true)};
  std::vector<std::uint32_t> rgb, words16;
  for (std::uint32_t i : idx) {
    rgb.push_back(table[i]);
    words16.push_back(five[i]);
  }
  pic.rgb = rgb;
  const bool topDown = g.In(0, 1) == 1;
  const int h = topDown ? -height : height;

  std::vector<Stored> out;
  auto add = [&](std::string name, int bits, DWORD compression, const std::vector<std::uint32_t>& tbl, DWORD used,
                 std::vector<std::uint8_t> bytes) {
    Stored s{std::move(name), MakeHeader(bits, width, compression == BI_RLE8 || compression == BI_RLE4 ? height : h,
                                         compression, tbl, used)};
    s.dib.bits = std::move(bytes);
    out.push_back(std::move(s));
  };
  if (colours <= 2) add("1bit", 1, BI_RGB, table, 0, PackRows(1, width, height, topDown, idx));
  add("4bit", 4, BI_RGB, table, 0, PackRows(4, width, height, topDown, idx));
  add("RLE4", 4, BI_RLE4, table, 0, EncodeRle(g, 4, width, height, idx));
  add("8bit", 8, BI_RGB, table, 0, PackRows(8, width, height, topDown, idx));
  add("RLE8", 8, BI_RLE8, table, 0, EncodeRle(g, 8, width, height, idx));
  add("16bit", 16, BI_RGB, {}, 0, PackRows(16, width, height, topDown, words16));
  add("24bit", 24, BI_RGB, {}, 0, PackRows(24, width, height, topDown, rgb));
  add("32bit", 32, BI_RGB, {}, 0, PackRows(32, width, height, topDown, rgb));
  // Red in the high byte, green and blue below it.
  std::vector<std::uint32_t> shifted;
  for (std::uint32_t c : rgb) shifted.push_back(c << 8);
  add("Bitfields32", 32, BI_BITFIELDS, {0xFF000000, 0x00FF0000, 0x0000FF00}, 3,
      PackRows(32, width, height, topDown, shifted));
  return out;
}

// A draw call of the given kind; the source y counts as the draw call does.
DrawCall MakeCall(Generator& g, Stretch kind, int width, int height) {
  DrawCall c{0, 0, width, height, 0, 0, width, height};
  auto grow = [&](int n) { return g.In(n, 3 * n + 2); };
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
      if (g.In(0, 1)) c.xDest += c.destWidth, c.destWidth = -c.destWidth;
      if (g.In(0, 1)) c.yDest += c.destHeight, c.destHeight = -c.destHeight;
      if (g.In(0, 2) == 0) c.xSrc += c.srcWidth, c.srcWidth = -c.srcWidth;
      if (g.In(0, 2) == 0) c.ySrc += c.srcHeight, c.srcHeight = -c.srcHeight;
      break;
    case Stretch::PartialSource:
      c.xSrc = g.In(-width / 2, width - 1), c.ySrc = g.In(-height / 2, height - 1);
      c.srcWidth = g.In(1, width), c.srcHeight = g.In(1, height);
      c.destWidth = g.In(1, 2 * width), c.destHeight = g.In(1, 2 * height);
      break;
    case Stretch::Clipped:
      c.destWidth = g.In(1, 2 * kCanvas), c.destHeight = g.In(1, 2 * kCanvas);
      c.xDest = g.In(-c.destWidth + 1, kCanvas - 1), c.yDest = g.In(-c.destHeight + 1, kCanvas - 1);
      break;
  }
  if (kind != Stretch::Clipped) {
    // Anywhere on the canvas that keeps the destination inside it.
    const int w = std::abs(c.destWidth), h = std::abs(c.destHeight);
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

}  // namespace
}  // namespace gdi_test
