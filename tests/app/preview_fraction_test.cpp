// The preview on a screen scaled by one and a half: the frame's surface is
// exactly what the screen shows of it, so a stretched picture keeps its
// last row and a centred one sits where the program put it.
#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <algorithm>
#include <filesystem>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;

namespace {

// Before the application exists, so that Qt scales every screen.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "1.5");

// An 8-bit picture of red rows with a white bottom row, bottom-up as a
// file holds it.
std::string Picture(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t row = (width + 3) / 4 * 4;
  const std::uint32_t offset = 14 + 40 + 8;
  std::string bmp = "BM";
  const auto put = [&bmp](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(value >> (8 * i)));
  };
  for (std::uint32_t field : {offset + row * height, 0u, offset, 40u, width, height}) put(field, 4);
  put(1, 2);
  put(8, 2);
  for (std::uint32_t field : {0u, row * height, 0u, 0u, 2u, 0u}) put(field, 4);
  put(0xFF0000, 4);  // colour 0: red
  put(0xFFFFFF, 4);  // colour 1: white
  for (std::uint32_t y = 0; y < height; ++y) bmp.append(row, y == 0 ? '\1' : '\0');
  return bmp;
}

class FractionalScaleTest : public ProgramTest {};

TEST_F(FractionalScaleTest, TheFramesSurfaceIsWhatTheScreenShows) {
  ASSERT_TRUE(kScaled);
  StartInPicturesOnP();

  RunProgram([this] {
    // Large enough for the whole form, so that no scroll bar covers a row.
    MoveWindow(MainWindow(), 0, 0, 1100, 800, TRUE);
    Settle();
    HWND frame = Control(IDC_IMAGEVIEW);
    QWidget* widget = Widget(frame);
    ASSERT_DOUBLE_EQ(widget->devicePixelRatioF(), 1.5);
    RECT client{};
    GetClientRect(frame, &client);
    // A picture exactly as high as the frame says it is: drawn at its own
    // size, its white bottom row on the frame's last row.
    MakeFile("pics/fit.bmp", Picture(8, static_cast<std::uint32_t>(client.bottom)));
    QTest::mouseClick(Widget(Control(IDC_REFRESH)), Qt::LeftButton);
    Settle();
    ClickEntry(IDC_BMPLIST, "fit.bmp");
    HDC dc = GetDC(frame);
    const PixelSurface s = GetDCSurface(dc);
    ASSERT_EQ(s.width, client.right);
    ASSERT_EQ(s.height, client.bottom);
    const int middle = s.width / 2;
    EXPECT_EQ(s.pixels[(s.height - 1) * s.stride + middle] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(s.pixels[(s.height - 2) * s.stride + middle] & 0xFFFFFF, 0xFF0000u);
    ReleaseDC(frame, dc);

    // On the screen: as many rows of the frame show as the surface has, the
    // white one last.
    QWidget* window = MainWidget();
    const QImage shown = window->grab().toImage();
    const QPoint inWindow = widget->mapTo(window, QPoint(0, 0));
    const int x = qRound(inWindow.x() * 1.5) + middle;
    // Looked for around the frame's place only: the lists and the field
    // are white too.
    const int near = qRound(inWindow.y() * 1.5);
    int top = -1, bottom = -1;
    for (int y = std::max(0, near - 3); y < std::min(shown.height(), near + client.bottom + 3); ++y) {
      const QRgb pixel = shown.pixel(x, y) & 0xFFFFFF;
      if (pixel != 0xFF0000u && pixel != 0xFFFFFFu) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    ASSERT_GE(top, 0) << "the picture shows";
    EXPECT_EQ(bottom - top + 1, client.bottom) << "every row of the surface shows";
    EXPECT_EQ(shown.pixel(x, bottom) & 0xFFFFFF, 0xFFFFFFu) << "the last row among them";
  });
}

}  // namespace
