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

// Big enough that the renderer shares the work out: more than 2^20 source
// and destination pixels.
const BandCase kBandCases[] = {
    {"ShrinkOddFactors", 1401, 1003, 128, 96, {5, 3, 97, 71, 0, 0, 1401, 1003}, 16},
    {"ShrinkTwoColours", 1280, 960, 128, 96, {0, 0, 128, 96, 0, 0, 1280, 960}, 2},
    {"GrowBoth", 301, 257, 1200, 1000, {1, 2, 1197, 993, 0, 0, 301, 257}, 16},
    {"EqualSize", 1011, 751, 1040, 780, {7, 9, 1011, 751, 0, 0, 1011, 751}, 16},
    {"GrowXShrinkY", 789, 1411, 900, 200, {0, 0, 899, 199, 0, 0, 789, 1411}, 16},
    {"MirroredPartialSource", 1400, 1000, 300, 300, {290, 295, -283, -287, 33, 17, 1200, 900}, 16},
    {"ClippedAtEveryEdge", 1400, 1000, 200, 150, {-40, -30, 290, 217, 0, 0, 1400, 1000}, 2},
    // Past 1024:1 a destination pixel takes evenly spaced samples.
    {"SampledAcross", 5000, 240, 4, 240, {0, 0, 3, 240, 0, 0, 5000, 240}, 16},
    {"SampledDown", 240, 5000, 240, 3, {0, 0, 240, 3, 0, 0, 240, 5000}, 16},
    // Samples of a run-length row are taken by rising column, whichever way
    // the destination runs.
    {"SampledAcrossMirrored", 5000, 240, 4, 240, {3, 0, -3, 240, 0, 0, 5000, 240}, 16},
    {"SampledPartialSourceMirrored", 9000, 200, 6, 200, {0, 199, 5, -197, 8999, 3, -8500, 150}, 16},
    {"SampledBothWays", 7000, 3000, 5, 2, {0, 0, 5, 2, 0, 0, 7000, 3000}, 2},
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
  const BandCase c{"Short", 1000, 1200, 100, 120, {0, 0, 100, 120, 0, 0, 1000, 1200}, 16};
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
      {"Shrink", 1400, 900, 120, 90, {0, 0, 120, 90, 0, 0, 1400, 900}, 0},
      {"PartialSource", 1400, 900, 300, 200, {3, 1, 290, 190, 101, 77, 1200, 850}, 0},
      {"Grow", 300, 260, 1200, 1000, {0, 0, 1200, 1000, 0, 0, 300, 260}, 0},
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

// Run-length codes long enough that the threads split them to find where
// the bands start, built so that a walk from an arbitrary even byte goes
// astray: absolute runs whose pixels read as codes (ends of line, deltas,
// ends of bitmap, further absolute runs).
enum class Astray {
  // Pixels drawn from the escape codes' bytes, runs of every length.
  CodeLikePixels,
  // Every absolute run 254 pixels of 0 and 254 alternately, each row a few
  // kilobytes of them: a walk that starts inside one jumps to the same
  // place in the next and meets the true codes only rows later, if ever.
  JumpsRunToRun,
  // Rows of a few hundred kilobytes with pixels that read as codes, every
  // second row left half way by a delta down: no end of line near where a
  // walk from inside them meets the true codes, so the column is not known,
  // and a band that starts after the delta needs it.
  RowsLongerThanAPiece,
};

std::vector<std::uint8_t> EncodeAstray(Generator& g, Astray kind, int bits, int width, int height) {
  std::vector<std::uint8_t> out;
  auto codeLike = [&] {
    static constexpr std::uint8_t kBytes[] = {0, 0, 0, 0, 1, 2, 3, 4, 254, 255};
    return kBytes[g.In(0, 9)];
  };
  for (int y = 0; y < height; ++y) {
    bool down = kind == Astray::RowsLongerThanAPiece && y % 2 == 0 && y + 1 < height;
    for (int x = 0; x < width;) {
      const int left = width - x;
      if (down && x >= width / 2) {
        out.insert(out.end(), {0, 2, 5, 1});
        x += 5;
        ++y;
        down = false;
      } else if (kind == Astray::CodeLikePixels && g.In(0, 3) != 0 && left >= 3) {
        const int n = g.In(3, std::min(left, 255));
        out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
        const int bytes = bits == 8 ? n : (n + 1) / 2;
        for (int i = 0; i < bytes; ++i) out.push_back(codeLike());
        if (bytes % 2) out.push_back(0);
        x += n;
      } else if (kind != Astray::CodeLikePixels && left >= 254) {
        const int n = 254;
        out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
        const int bytes = bits == 8 ? n : n / 2;
        for (int i = 0; i < bytes; ++i)
          out.push_back(kind == Astray::JumpsRunToRun ? (i % 2 == 0 ? 0 : 254) : codeLike());
        if (bytes % 2) out.push_back(0);
        x += n;
      } else if (kind == Astray::CodeLikePixels && g.In(0, 40) == 0 && y + 2 < height) {
        const int to = g.In(x, width - 1);
        const int down = g.In(0, 2);
        out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(std::min(to - x, 255)), static_cast<std::uint8_t>(down)});
        x += std::min(to - x, 255);
        y += down;
      } else {
        const int n = g.In(1, std::min(left, 255));
        out.insert(out.end(), {static_cast<std::uint8_t>(n), codeLike()});
        x += n;
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

TEST(BandsOfLongRunLengthCodes, DrawWhatOneThreadDraws) {
  Generator g{std::mt19937(9091)};
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x030507 + 0x10;
  struct Case {
    const char* name;
    Astray kind;
    BandCase call;
  };
  const Case cases[] = {
      {"CodeLikePixels", Astray::CodeLikePixels, {"", 1600, 1300, 160, 130, {0, 0, 160, 130, 0, 0, 1600, 1300}, 0}},
      {"CodeLikePixelsPartly", Astray::CodeLikePixels,
       {"", 1600, 1300, 300, 250, {5, 3, 290, 240, 99, 201, 1400, 1000}, 0}},
      {"JumpsRunToRun", Astray::JumpsRunToRun, {"", 5080, 400, 200, 100, {0, 0, 200, 100, 0, 0, 5080, 400}, 0}},
      {"RowsLongerThanAPiece", Astray::RowsLongerThanAPiece,
       {"", 254 * 1200, 12, 200, 12, {0, 0, 200, 12, 0, 0, 254 * 1200, 12}, 0}},
  };
  for (const Case& c : cases) {
    for (const auto& [bits, compression] : {std::pair{8, BI_RLE8}, std::pair{4, BI_RLE4}}) {
      const BandCase& call = c.call;
      Stored s{std::string(c.name) + " RLE" + std::to_string(bits),
               MakeHeader(bits, call.width, call.height, static_cast<DWORD>(compression), table, bits == 8 ? 256 : 16)};
      s.dib.bits = EncodeAstray(g, c.kind, bits, call.width, call.height);
      ASSERT_GT(s.dib.bits.size(), std::size_t{1} << 19) << s.format << ": too short to be split";
      const std::vector<std::uint32_t> alone = Draw(s, call, 1);
      for (int threads : {2, 3, 7, 16}) {
        EXPECT_TRUE(Draw(s, call, threads) == alone) << s.format << " on " << threads << " threads";
      }
    }
  }
  gdi_stretch::SetRenderThreads(0);
}

}  // namespace
}  // namespace gdi_test
