// PixDeck as a native Wayland client, under a compositor that run_in_weston
// starts for this test alone: the window comes up, the lists fill, a picked
// file is drawn in the frame exactly as bmprender draws it, Preferences and
// the About box open and close, and File > Exit ends the program with its
// settings written.
#include <gtest/gtest.h>
#include <png.h>

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"

namespace fs = std::filesystem;

namespace {

// Pixels as 0xRRGGBB, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
};

// What bmprender makes of `picture` in a frame of the given size.
Pixels Bmprender(const fs::path& picture, const fs::path& out, int width, int height) {
  Pixels p;
  const std::string command = std::string("'") + BMPRENDER_PATH + "' '" + picture.string() + "' '" + out.string() +
                              "' --frame " + std::to_string(width) + "x" + std::to_string(height) + " >/dev/null";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "bmprender failed on " << picture;
    return p;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, out.c_str())) {
    ADD_FAILURE() << image.message;
    return p;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) ADD_FAILURE() << image.message;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) p.rgb.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  return p;
}

// The frame's client area as the window system paints it.
Pixels Shown(HWND frame) {
  QWidget* widget = static_cast<QWidget*>(WidgetOf(frame));
  RECT client{};
  GetClientRect(frame, &client);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  const QPoint offset = widget->mapFromGlobal(QPoint(origin.x, origin.y));
  // Painted by the widget itself, as for the screen, into an image of ours.
  QImage image(widget->size() * widget->devicePixelRatioF(), QImage::Format_RGB32);
  image.setDevicePixelRatio(widget->devicePixelRatioF());
  image.fill(0x123456);
  widget->render(&image);
  Pixels p;
  p.width = client.right;
  p.height = client.bottom;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) p.rgb.push_back(image.pixel(x + offset.x(), y + offset.y()) & 0xFFFFFF);
  }
  return p;
}

class WaylandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    fs::create_directories(dir_ / "pics");
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n");
    StartIn(dir_ / "pics");
  }

  void Picture(const std::string& name, LONG width, LONG height) {
    dibtest::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 8;
    spec.colours = dibtest::DistinctColours(256);
    const dibtest::Bytes bytes = dibtest::BuildBmp(spec);
    MakeFile("pics/" + name, std::string(bytes.begin(), bytes.end()));
  }

  // Opens a dialog by its menu command and closes it with its OK button,
  // after `inside`; fails unless it came up with the caption given.
  static void ThroughDialog(UINT command, const std::string& caption, std::function<void(HWND)> inside = {}) {
    auto seen = std::make_shared<bool>(false);
    WhenDialogUp([seen, caption, inside](HWND dialog) {
      *seen = true;
      EXPECT_EQ(Text(dialog), caption);
      EXPECT_TRUE(static_cast<QWidget*>(WidgetOf(dialog))->windowHandle()->isVisible());
      if (inside) inside(dialog);
      QTest::mouseClick(qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDOK))), Qt::LeftButton);
    });
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(command, 0), 0);
    EXPECT_TRUE(*seen) << caption;
    EXPECT_EQ(ModalDialog(), nullptr) << caption << " is still up";
  }

  std::string WinIni() const {
    std::ifstream in(dir_ / "config" / "pixdeck" / "WIN.INI", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(WaylandTest, TheWholeJobAsANativeClient) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
      << "run under run_in_weston, which starts the compositor";
  Picture("fits.bmp", 120, 80);
  Picture("wide.bmp", 900, 300);
  const fs::path out = dir_ / "bmprender.png";

  const int code = RunProgram([&] {
    QWindow* window = MainWidget()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The compositor configures and shows the surface in its own time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000)) << "the compositor never showed the main window";

    EXPECT_EQ(Entries(IDC_BMPLIST), (std::vector<std::string>{"fits.bmp", "wide.bmp"}));
    const std::vector<std::string> dirs = Entries(IDC_DIRLIST);
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[-p-]"), dirs.end());

    for (const char* name : {"fits.bmp", "wide.bmp"}) {
      ClickEntry(IDC_BMPLIST, name);
      const Pixels shown = Shown(Control(IDC_IMAGEVIEW));
      ASSERT_GT(shown.width, 0);
      const Pixels expected = Bmprender(dir_ / "pics" / name, out, shown.width, shown.height);
      ASSERT_EQ(expected.rgb.size(), shown.rgb.size()) << name;
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < shown.rgb.size(); ++i) wrong += shown.rgb[i] != expected.rgb[i];
      EXPECT_EQ(wrong, 0u) << name << ": pixels that differ from bmprender's frame of " << shown.width << "x"
                           << shown.height;
    }

    ThroughDialog(ID_FILE_PREFERENCES, "Preferences",
                  [](HWND dialog) { SetWindowTextA(GetDlgItem(dialog, IDC_EDITOR), "/usr/bin/wayland-editor"); });
    ThroughDialog(ID_APP_ABOUT, "About PixDeck");
    PostMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_APP_EXIT, 0), 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(WinIni().find("Editor=/usr/bin/wayland-editor\n"), std::string::npos) << WinIni();
  EXPECT_TRUE(dialogs_.boxes.empty());
}

}  // namespace
