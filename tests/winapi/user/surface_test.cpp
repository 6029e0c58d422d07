// The black rectangle: a device context over its pixel surface, shown on
// release; a repaint the system asks for brings the black back.
#include "user_test_support.h"

namespace {

// Each test gets a fresh frame with a 120 x 80 black rectangle in it. Drawing and reading back
// both use coordinates that start at the rectangle's own top left.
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

  // Fills x 10 to 29 and y 10 to 19, as the right and bottom edges of a RECT are not part of it.
  // The brush can go once the fill is done.
  void PaintRed() {
    HDC dc = GetDC(rect_);
    ASSERT_NE(dc, nullptr);
    RECT client{};
    GetClientRect(rect_, &client);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT part{10, 10, 30, 20};
    FillRect(dc, &part, red);
    DeleteObject(red);
    EXPECT_EQ(ReleaseDC(rect_, dc), 1);
  }

  // Renders the widget into an image and reads one pixel, so it sees what the widget paints and
  // not the surface's memory.
  QColor Shown(int x, int y) { return QColor(Widget(rect_)->grab().toImage().pixel(x, y)); }

  HWND frame_ = nullptr;
  HWND rect_ = nullptr;
};

TEST_F(SurfaceTest, StartsBlackAndShowsWhatWasDrawn) {
  EXPECT_EQ(Shown(15, 15), QColor(Qt::black));
  PaintRed();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::red));
  // The two nearest corners outside the filled part: (9, 9) lies just before its first pixel, (30,
  // 20) just past its last.
  EXPECT_EQ(Shown(9, 9), QColor(Qt::black));
  EXPECT_EQ(Shown(30, 20), QColor(Qt::black));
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

// GoogleTest finds this by its name and argument type, and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Repaint& c, std::ostream* os) { *os << c.name; }

class SurfaceRepaintTest : public SurfaceTest, public ::testing::WithParamInterface<Repaint> {};

TEST_P(SurfaceRepaintTest, DrawingIsGoneAfterTheSystemRepaints) {
  PaintRed();
  // Without this check a drawing that never showed would pass as one that was wiped.
  ASSERT_EQ(Shown(15, 15), QColor(Qt::red));
  GetParam().ask(rect_);
  PumpMessages();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::black));
}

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

// The counterpart of the cases above: an invalidation with neither a new size nor a hiding must
// leave the red in place, even with the erase flag set.
TEST_F(SurfaceTest, OrdinaryExposureKeepsTheDrawing) {
  PaintRed();
  InvalidateRect(rect_, nullptr, TRUE);
  UpdateWindow(rect_);
  PumpMessages();
  EXPECT_EQ(Shown(15, 15), QColor(Qt::red));
}

// A static control without SS_BLACKRECT and the frame itself both get a null device context.
TEST_F(SurfaceTest, OtherWindowsHaveNoSurface) {
  HWND label = CreateWindowExA(0, WC_STATIC, "x", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame_, nullptr, 0);
  EXPECT_EQ(GetDC(label), nullptr);
  EXPECT_EQ(GetDC(frame_), nullptr);
}

}  // namespace
