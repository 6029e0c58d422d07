// The preview on a screen with two device pixels to a logical one: the frame
// counts device pixels, and a picture that fits is drawn one image pixel on
// one device pixel, sharp, as the screen shows it.
#include <QImage>
#include <QPixmap>
#include <QtGlobal>
#include <unistd.h>

#include <filesystem>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;

namespace {

// Before the application exists, so that Qt scales every screen.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

class ScaledPreviewTest : public ProgramTest {};

TEST_F(ScaledPreviewTest, APictureThatFitsIsDrawnPixelForPixelInDevicePixels) {
  ASSERT_TRUE(kScaled);
  // A 2 x 2 chequer: colour 0 red, colour 1 blue.
  dibtest::BmpRecipe recipe;
  recipe.width = 2;
  recipe.height = 2;
  recipe.colours = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}};
  recipe.clrUsed = 2;
  recipe.pixels = {0, 1, 0, 0, 1, 0, 0, 0};
  StartInPicturesOnP();
  const dibtest::Bytes bytes = dibtest::BuildBmp(recipe);
  MakeFile("pics/chequer.bmp", std::string(bytes.begin(), bytes.end()));

  RunProgram([] {
    HWND frame = Control(IDC_IMAGEVIEW);
    QWidget* widget = Widget(frame);
    ASSERT_DOUBLE_EQ(widget->devicePixelRatioF(), 2.0);
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 2 * widget->width());
    EXPECT_EQ(client.bottom, 2 * widget->height());

    ClickEntry(IDC_BMPLIST, "chequer.bmp");
    const int x = (client.right - 2) / 2;
    const int y = (client.bottom - 2) / 2;
    HDC dc = GetDC(frame);
    const PixelSurface s = GetDCSurface(dc);
    auto at = [&s](int px, int py) { return s.pixels[py * s.stride + px] & 0xFFFFFF; };
    // Bottom-up rows: the file's first row (red, blue) is the picture's
    // bottom one.
    EXPECT_EQ(at(x, y), 0x0000FFu);
    EXPECT_EQ(at(x + 1, y), 0xFF0000u);
    EXPECT_EQ(at(x, y + 1), 0xFF0000u);
    EXPECT_EQ(at(x + 1, y + 1), 0x0000FFu);
    EXPECT_EQ(at(x - 1, y), 0u);
    EXPECT_EQ(at(x + 2, y), 0u);
    ReleaseDC(frame, dc);

    // What the screen gets is the same, pixel for pixel.
    const QImage shown = widget->grab().toImage();
    ASSERT_EQ(shown.width(), client.right);
    EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(x + 1, y) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(x - 1, y) & 0xFFFFFF, 0u);
  });
}

}  // namespace
