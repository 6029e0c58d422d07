// Drawing in bands on several threads against drawing on one: every format,
// every kind of stretch, sizes that split unevenly, the same pixels.
#include <gtest/gtest.h>

#include <string>

#include "random_dib.h"
#include "test_dib.h"
#include "winapi/gdi/band_pool.h"

namespace gdi_test {
namespace {

struct BandCase {
  const char* name;
  int width, height;  // the picture
  int canvasWidth, canvasHeight;
  DrawCall call;
  int colours;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// Big enough that the renderer shares the work out.
const BandCase kBandCases[] = {
    {"ShrinkOddFactors", 701, 503, 128, 96, {5, 3, 97, 71, 0, 0, 701, 503}, 16},
    {"ShrinkTwoColours", 640, 480, 128, 96, {0, 0, 128, 96, 0, 0, 640, 480}, 2},
    {"GrowBoth", 301, 257, 1000, 900, {1, 2, 997, 893, 0, 0, 301, 257}, 16},
    {"EqualSize", 611, 451, 640, 480, {7, 9, 611, 451, 0, 0, 611, 451}, 16},
    {"GrowXShrinkY", 389, 911, 900, 200, {0, 0, 899, 199, 0, 0, 389, 911}, 16},
    {"MirroredPartialSource", 700, 500, 300, 300, {290, 295, -283, -287, 33, 17, 600, 450}, 16},
    {"ClippedAtEveryEdge", 700, 500, 200, 150, {-40, -30, 290, 217, 0, 0, 700, 500}, 2},
    // Past 1024:1 a destination pixel takes evenly spaced samples.
    {"SampledAcross", 5000, 60, 4, 60, {0, 0, 3, 60, 0, 0, 5000, 60}, 16},
    {"SampledDown", 80, 5000, 80, 3, {0, 0, 80, 3, 0, 0, 80, 5000}, 16},
    // Samples of a run-length row are taken by rising column, whichever way
    // the destination runs.
    {"SampledAcrossMirrored", 5000, 60, 4, 60, {3, 0, -3, 60, 0, 0, 5000, 60}, 16},
    {"SampledPartialSourceMirrored", 9000, 40, 6, 50, {0, 49, 5, -47, 8999, 3, -8500, 30}, 16},
    {"SampledBothWays", 7000, 7000, 5, 4, {0, 0, 5, 4, 0, 0, 7000, 7000}, 2},
};

class Bands : public testing::TestWithParam<BandCase> {
 protected:
  void TearDown() override { gdi_stretch::SetRenderThreads(0); }
};

std::vector<std::uint32_t> Draw(const Stored& s, const BandCase& c, int threads) {
  gdi_stretch::SetRenderThreads(threads);
  Canvas canvas(c.canvasWidth, c.canvasHeight);
  DrawCall d = c.call;
  // Run-length rows are bottom-up whatever the other formats' order; the
  // draw call's source y counts alike.
  const BITMAPINFOHEADER& h = s.dib.Info()->bmiHeader;
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (rle && s.topDownPeers) d.ySrc = h.biHeight - d.ySrc - d.srcHeight;
  const int lines = StretchDIBits(canvas.dc(), d.xDest, d.yDest, d.destWidth, d.destHeight, d.xSrc, d.ySrc,
                                  d.srcWidth, d.srcHeight, s.dib.bits.data(), s.dib.Info(), DIB_RGB_COLORS, SRCCOPY,
                                  s.dib.bits.size());
  EXPECT_GT(lines, 0) << s.format << " on " << threads << " threads: " << StretchDIBitsFailure();
  EXPECT_TRUE(canvas.GuardIntact()) << s.format << " on " << threads << " threads";
  return canvas.Pixels();
}

TEST_P(Bands, ManyThreadsDrawWhatOneDraws) {
  const BandCase& c = GetParam();
  Generator g{std::mt19937(static_cast<unsigned>(c.width * 7919 + c.height))};
  Picture pic;
  std::vector<std::uint32_t> first;
  for (const Stored& s : StoreEverywhere(g, c.width, c.height, c.colours, pic)) {
    const std::vector<std::uint32_t> alone = Draw(s, c, 1);
    // Every format holds the same colours: all draw the same pixels.
    if (first.empty()) first = alone;
    EXPECT_TRUE(alone == first) << s.format << " against the first format";
    for (int threads : {2, 3, 7, 16}) {
      EXPECT_TRUE(Draw(s, c, threads) == alone) << s.format << " on " << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stretches, Bands, testing::ValuesIn(kBandCases),
                         [](const testing::TestParamInfo<BandCase>& info) { return info.param.name; });

// A short buffer and a picture cut off inside its run-length codes end
// inside some band: the bands after it draw nothing there, as one thread does.
TEST(BandsOfShortBuffers, DrawWhatOneThreadDraws) {
  Generator g{std::mt19937(77)};
  Picture pic;
  const BandCase c{"Short", 500, 600, 100, 120, {0, 0, 100, 120, 0, 0, 500, 600}, 16};
  for (Stored s : StoreEverywhere(g, c.width, c.height, c.colours, pic)) {
    s.dib.bits.resize(s.dib.bits.size() * 3 / 5 + 1);
    const std::vector<std::uint32_t> alone = Draw(s, c, 1);
    EXPECT_TRUE(Draw(s, c, 9) == alone) << s.format;
  }
  gdi_stretch::SetRenderThreads(0);
}

// Run-length codes with deltas among the runs: a delta within the row, one
// down several rows to another column, and runs of every length, so that
// bands start after each kind of code and some rows hold no codes at all.
std::vector<std::uint8_t> EncodeWithDeltas(Generator& g, int bits, int width, int height) {
  std::vector<std::uint8_t> out;
  auto index = [&] { return static_cast<std::uint8_t>(g.In(0, bits == 8 ? 255 : 15)); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int left = width - x;
      const int kind = g.In(0, 9);
      if (kind == 0 && y + 3 < height) {  // delta down, to any column
        const int down = g.In(0, 3);
        const int to = down > 0 ? g.In(0, width - 1) : g.In(x, width - 1);
        if (to < x) continue;
        out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(to - x), static_cast<std::uint8_t>(down)});
        y += down;
        x = to;
      } else if (kind <= 3 && left >= 3) {  // absolute run
        const int n = g.In(3, std::min(left, 60));
        out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
        const int bytes = bits == 8 ? n : (n + 1) / 2;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(bits == 8 ? index() : index() << 4 | index()));
        if (bytes % 2) out.push_back(0);
        x += n;
      } else {  // encoded run
        const int n = g.In(1, std::min(left, 255));
        out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(index() << 4 | index())});
        x += n;
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// A band that starts after a delta must begin at the delta's column.
TEST(BandsOfRunLengthWithDeltas, DrawWhatOneThreadDraws) {
  Generator g{std::mt19937(4242)};
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010307;
  const BandCase calls[] = {
      {"Shrink", 900, 700, 120, 90, {0, 0, 120, 90, 0, 0, 900, 700}, 0},
      {"PartialSource", 900, 700, 300, 200, {3, 1, 290, 190, 101, 77, 600, 500}, 0},
      {"Grow", 300, 260, 900, 800, {0, 0, 900, 800, 0, 0, 300, 260}, 0},
  };
  for (const BandCase& c : calls) {
    for (const auto& [bits, compression] : {std::pair{8, BI_RLE8}, std::pair{4, BI_RLE4}}) {
      Stored s{"RLE" + std::to_string(bits) + " " + c.name,
               MakeHeader(bits, c.width, c.height, static_cast<DWORD>(compression), table, bits == 8 ? 256 : 16)};
      s.dib.bits = EncodeWithDeltas(g, bits, c.width, c.height);
      const std::vector<std::uint32_t> alone = Draw(s, c, 1);
      for (int threads : {3, 16}) {
        EXPECT_TRUE(Draw(s, c, threads) == alone) << s.format << " on " << threads << " threads";
      }
    }
  }
  gdi_stretch::SetRenderThreads(0);
}

}  // namespace
}  // namespace gdi_test
