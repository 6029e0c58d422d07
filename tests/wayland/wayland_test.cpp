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

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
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

// The frame as the window system paints it, in device pixels: the control
// is all client area.
Pixels Shown(HWND frame) {
  QWidget* widget = static_cast<QWidget*>(WidgetOf(frame));
  // Painted by the widget itself, as for the screen, into an image of ours.
  const qreal ratio = widget->devicePixelRatioF();
  QImage image(widget->size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(0x123456);
  widget->render(&image);
  RECT client{};
  GetClientRect(frame, &client);
  EXPECT_EQ(image.width(), client.right);
  EXPECT_EQ(image.height(), client.bottom);
  Pixels p;
  p.width = image.width();
  p.height = image.height();
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) p.rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
  }
  return p;
}

class WaylandTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartInPicturesOnP();
  }

  void Picture(const std::string& name, LONG width, LONG height) {
    dibtest::BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 8;
    recipe.colours = dibtest::DistinctColours(256);
    const dibtest::Bytes bytes = dibtest::BuildBmp(recipe);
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
    }, DialogReady::shown);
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

// The compositor's socket exists before it listens on it; Qt's Wayland
// plugin gives up at once on a refused connection, so the program starts
// only once a connection is taken. Tried again and again; the limit only
// ends a start that never comes.
bool CompositorAccepts() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!runtime || !display) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = std::string(runtime) + "/" + display;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  for (int attempt = 0; attempt < 3000; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!CompositorAccepts()) {
    std::fprintf(stderr, "wayland_test: no Wayland compositor takes connections (run it under run_in_weston)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
