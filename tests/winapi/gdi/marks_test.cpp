// The marks a surface's owner keeps: a fill in the ground colour writes only
// the inked part of its rectangle, every other drawing widens the inked and
// changed bounds by what it wrote, clipped to the surface.
#include <gtest/gtest.h>

#include <ostream>

#include "test_dib.h"

namespace gdi_test {
namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 3;
constexpr std::uint32_t kUnwritten = 0xA5A5A5A5;  // no drawing call writes a top byte
constexpr RECT kNone{0, 0, 0, 0};

bool Same(const RECT& a, const RECT& b) {
  const bool emptyA = a.right <= a.left || a.bottom <= a.top;
  const bool emptyB = b.right <= b.left || b.bottom <= b.top;
  if (emptyA || emptyB) return emptyA == emptyB;
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A 4 x 3 surface whose pixels start unwritten, with marks that say what
// the test says they are.
class Marked {
 public:
  explicit Marked(RECT inked, RECT changed = kNone) : pixels_(kWidth * kHeight, kUnwritten) {
    marks_.inked = inked;
    marks_.changed = changed;
    PixelSurface s;
    s.pixels = pixels_.data();
    s.width = kWidth;
    s.height = kHeight;
    s.stride = kWidth;
    s.marks = &marks_;
    dc_ = CreateSurfaceDC(s);
  }
  ~Marked() { DeleteDC(dc_); }
  Marked(const Marked&) = delete;
  Marked& operator=(const Marked&) = delete;

  HDC dc() const { return dc_; }
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }
  const SurfaceMarks& marks() const { return marks_; }

 private:
  std::vector<std::uint32_t> pixels_;
  SurfaceMarks marks_;
  HDC dc_ = nullptr;
};

struct MarkedFill {
  const char* name;
  RECT inked, changed;  // before
  COLORREF colour;
  RECT rect;
  RECT written;  // the pixels the fill writes
  RECT inkedAfter, changedAfter;
};

void PrintTo(const MarkedFill& c, std::ostream* os) { *os << c.name; }

class MarkedFillTest : public testing::TestWithParam<MarkedFill> {};

TEST_P(MarkedFillTest, WritesWhatMayDifferAndNotesIt) {
  const MarkedFill& c = GetParam();
  Marked surface(c.inked, c.changed);
  HBRUSH brush = CreateSolidBrush(c.colour);
  EXPECT_EQ(FillRect(surface.dc(), &c.rect, brush), 1);
  DeleteObject(brush);
  const std::uint32_t pixel = (GetRValue(c.colour) << 16) | (GetGValue(c.colour) << 8) | GetBValue(c.colour);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(surface.At(x, y), Inside(c.written, x, y) ? pixel : kUnwritten) << x << "," << y;
  EXPECT_TRUE(Same(surface.marks().inked, c.inkedAfter)) << Text(surface.marks().inked);
  EXPECT_TRUE(Same(surface.marks().changed, c.changedAfter)) << Text(surface.marks().changed);
}

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedFillTest,
    testing::ValuesIn(std::vector<MarkedFill>{
        {"GroundOverAllTheInk", {1, 1, 3, 2}, kNone, kBlack, {0, 0, 4, 3}, {1, 1, 3, 2}, kNone, {1, 1, 3, 2}},
        {"GroundOverPartOfTheInk", {0, 0, 4, 3}, kNone, kBlack, {2, 1, 4, 3}, {2, 1, 4, 3}, {0, 0, 4, 3}, {2, 1, 4, 3}},
        {"GroundWithNothingInked", kNone, kNone, kBlack, {0, 0, 4, 3}, kNone, kNone, kNone},
        {"GroundBesideTheInk", {0, 0, 1, 1}, kNone, kBlack, {2, 1, 4, 3}, kNone, {0, 0, 1, 1}, kNone},
        {"ChangesAddUp", {1, 1, 3, 2}, {0, 0, 1, 1}, kBlack, {0, 0, 4, 3}, {1, 1, 3, 2}, kNone, {0, 0, 3, 2}},
        // Ink noted on a larger surface before (a frame that shrank).
        {"InkPastTheSurface", {0, 0, 10, 10}, kNone, kBlack, {-5, -5, 50, 50}, {0, 0, 4, 3}, kNone, {0, 0, 4, 3}},
        {"OtherColourWidensTheInk", {0, 0, 1, 1}, kNone, kRed, {2, 1, 9, 9}, {2, 1, 4, 3}, {0, 0, 4, 3}, {2, 1, 4, 3}},
        {"OtherColourOffTheSurface", {0, 0, 1, 1}, kNone, kRed, {5, 0, 9, 9}, kNone, {0, 0, 1, 1}, kNone},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SurfaceMarks, ADrawNotesItsDestinationOnTheSurface) {
  // A 2 x 2 picture at (3, 2): one pixel of it lands on the surface.
  TestDib dib = MakeHeader(8, 2, 2, BI_RGB, {0x123456}, 1);
  dib.bits = PackRows(8, 2, 2, false, {0, 0, 0, 0});
  Marked surface(kNone);
  EXPECT_EQ(StretchDIBits(surface.dc(), 3, 2, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY,
                          dib.bits.size()),
            2);
  EXPECT_EQ(surface.At(3, 2), 0x123456u);
  EXPECT_TRUE(Same(surface.marks().inked, RECT{3, 2, 4, 3})) << Text(surface.marks().inked);
  EXPECT_TRUE(Same(surface.marks().changed, RECT{3, 2, 4, 3})) << Text(surface.marks().changed);

  // A black fill afterwards clears exactly that pixel and nothing else.
  HBRUSH black = CreateSolidBrush(kBlack);
  const RECT all{0, 0, kWidth, kHeight};
  FillRect(surface.dc(), &all, black);
  DeleteObject(black);
  EXPECT_EQ(surface.At(3, 2), 0u);
  EXPECT_EQ(surface.At(2, 2), kUnwritten);
  EXPECT_TRUE(Same(surface.marks().inked, kNone)) << Text(surface.marks().inked);
}

TEST(SurfaceMarks, PixelsHandedOutCountAsWrittenEverywhere) {
  Marked surface(kNone);
  GetDCSurface(surface.dc()).pixels[5] = 0x00FF00;
  EXPECT_TRUE(Same(surface.marks().inked, RECT{0, 0, kWidth, kHeight})) << Text(surface.marks().inked);
  EXPECT_TRUE(Same(surface.marks().changed, RECT{0, 0, kWidth, kHeight})) << Text(surface.marks().changed);
  HBRUSH black = CreateSolidBrush(kBlack);
  const RECT all{0, 0, kWidth, kHeight};
  FillRect(surface.dc(), &all, black);
  DeleteObject(black);
  EXPECT_EQ(surface.At(1, 1), 0u) << "the pixel written by hand is cleared";
}

}  // namespace
}  // namespace gdi_test
