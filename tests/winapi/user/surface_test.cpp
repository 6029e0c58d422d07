// The black rectangle: a device context over its pixel surface, shown on
// release; a repaint the system asks for brings the black back.
#include <QScreen>

#include "user_test_support.h"

namespace {

// Each test starts with a fresh black rectangle of 120 x 80 at (10, 10) in an active frame. Tests
// draw between GetDC and ReleaseDC, then read pixels back, either from the widget rendered anew or
// from the window as the screen holds it.
class SurfaceTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame();
    rect_ = CreateWindowExA(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 10, 120, 80, frame_,
                            reinterpret_cast<HMENU>(7), 0);
    ASSERT_NE(rect_, nullptr);
    ActivateWindow(frame_);
  }

  // A failed ASSERT leaves only this helper, not the test that called it.
  void PaintRed() {
    HDC dc = GetDC(rect_);
    ASSERT_NE(dc, nullptr);
    RECT client{};
    GetClientRect(rect_, &client);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive: this covers x 10 to 29 and y 10 to 19, so (15, 15) turns red
    // while (9, 9) and (30, 20) lie just outside opposite corners.
    RECT part{10, 10, 30, 20};
    FillRect(dc, &part, red);
    DeleteObject(red);
    EXPECT_EQ(ReleaseDC(rect_, dc), 1);
  }

  // grab() renders the widget afresh, so this tells what the widget would paint, not what has
  // reached the screen.
  QColor Shown(int x, int y) { return QColor(Widget(rect_)->grab().toImage().pixel(x, y)); }

  HWND frame_ = nullptr;
  HWND rect_ = nullptr;
};

TEST_F(SurfaceTest, StartsBlackAndShowsWhatWasDrawn) {
  EXPECT_EQ(Shown(15, 15), QColor(Qt::black));
  PaintRed();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::red));
  EXPECT_EQ(Shown(9, 9), QColor(Qt::black));
  EXPECT_EQ(Shown(30, 20), QColor(Qt::black));
}

void Fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

TEST_F(SurfaceTest, AfterAClearAndASmallDrawingTheScreenHoldsExactlyThem) {
  // As the preview goes from a large picture to a small one: the frame
  // cleared black, then one pixel drawn. What the window system took of the
  // window (its backing store as flushed, not the widgets rendered afresh)
  // must have lost every pixel of the first.
  QWidget* window = Widget(frame_);
  auto flushed = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
  // The grabbed image is of the whole frame window, so the rectangle's pixels are found by adding
  // this offset.
  const QPoint corner = Widget(rect_)->mapTo(window, QPoint(0, 0));
  HDC dc = GetDC(rect_);
  Fill(dc, RECT{20, 15, 100, 70}, RGB(255, 0, 0));
  Fill(dc, RECT{1, 1, 2, 2}, RGB(0, 255, 0));
  ReleaseDC(rect_, dc);
  PumpMessages();
  // (20, 15) is the top left pixel of the red fill; without this check the test could pass with no
  // red ever shown to lose.
  ASSERT_EQ(QColor(flushed().pixel(corner + QPoint(20, 15))), QColor(Qt::red))
      << "the first drawing reached the screen";
  dc = GetDC(rect_);
  Fill(dc, RECT{0, 0, 120, 80}, RGB(0, 0, 0));
  // With exclusive edges this is the single pixel (60, 40), the one the loop below expects to be
  // white.
  Fill(dc, RECT{60, 40, 61, 41}, RGB(255, 255, 255));
  ReleaseDC(rect_, dc);
  PumpMessages();
  const QImage screen = flushed();
  int wrong = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      const QRgb want = x == 60 && y == 40 ? 0xFFFFFFu : 0u;
      // The mask drops alpha, so opaque black compares equal to 0. The count rises only on a
      // mismatch, and just the first three are reported in detail; the total is checked after the
      // loop.
      if ((screen.pixel(corner + QPoint(x, y)) & 0xFFFFFFu) != want && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << screen.pixel(corner + QPoint(x, y));
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SurfaceTest, SurfaceIsTheClientAreaInDevicePixels) {
  HDC dc = GetDC(rect_);
  const PixelSurface surface = GetDCSurface(dc);
  RECT client{};
  GetClientRect(rect_, &client);
  EXPECT_EQ(surface.width, client.right);
  EXPECT_EQ(surface.height, client.bottom);
  EXPECT_EQ(client.right, 120);
  ReleaseDC(rect_, dc);
  EXPECT_EQ(ReleaseDC(rect_, dc), 0);  // released once only
}

struct Repaint {
  const char* name;
  void (*ask)(HWND rect);
};

// Found by googletest through the argument's namespace, so that a failing case prints its name
// instead of raw bytes.
void PrintTo(const Repaint& c, std::ostream* os) { *os << c.name; }

class SurfaceRepaintTest : public SurfaceTest, public ::testing::WithParamInterface<Repaint> {};

TEST_P(SurfaceRepaintTest, DrawingIsGoneAfterTheSystemRepaints) {
  PaintRed();
  // Makes sure there is a drawing to lose before the repaint is asked for.
  ASSERT_EQ(Shown(15, 15), QColor(Qt::red));
  GetParam().ask(rect_);
  PumpMessages();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::black));
}

// The last argument turns each name into part of the test's name, so names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Causes, SurfaceRepaintTest,
    ::testing::Values(Repaint{"Resized", [](HWND r) { MoveWindow(r, 10, 10, 140, 90, TRUE); }},
                      Repaint{"HiddenAndShown",
                              [](HWND r) {
                                ShowWindow(r, SW_HIDE);
                                ShowWindow(r, SW_SHOW);
                              }},
                      Repaint{"FrameMinimisedAndRestored",
                              [](HWND r) {
                                HWND frame = GetParent(r);
                                ShowWindow(frame, SW_MINIMIZE);
                                // Lets the minimising be handled before the restore is asked for.
                                PumpMessages();
                                ShowWindow(frame, SW_RESTORE);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SurfaceTest, OrdinaryExposureKeepsTheDrawing) {
  PaintRed();
  // TRUE asks for the background to be erased too, and the drawing must outlast even that, unlike
  // in the repaint cases above.
  InvalidateRect(rect_, nullptr, TRUE);
  UpdateWindow(rect_);
  PumpMessages();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::red));
}

TEST_F(SurfaceTest, OtherWindowsHaveNoSurface) {
  // Same window class as the rectangle but without SS_BLACKRECT, so the style is what earns a
  // surface.
  HWND label = CreateWindowExA(0, WC_STATIC, "x", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame_, nullptr, 0);
  EXPECT_EQ(GetDC(label), nullptr);
  EXPECT_EQ(GetDC(frame_), nullptr);
}

}  // namespace
