// At whatever scale factor the process runs (QT_SCALE_FACTOR, set per run
// by the build), a surface is exactly what the screen shows of it, and what
// our windows say about where they are, to the program and to assistive
// tools, is where they are drawn, in device pixels.
#include <QAccessible>
#include <QPaintEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <unistd.h>

#include "tests/winapi/kernel/temp_tree.h"
#include "user_test_support.h"
#include "winapi/kernel/drives.h"
#include "winapi/user/open_dialog.h"
#include "winapi/user/shell_dialogs.h"

using namespace user_internal;

namespace {

// The window as the screen gets it, in device pixels.
QImage Screen(QWidget* window) { return window->grab().toImage(); }

// A pixel that tells where in a surface it came from.
std::uint32_t Mark(int x, int y) { return 0x800000u | static_cast<std::uint32_t>((y & 0x7F) << 8 | (x & 0xFF)); }

class ScaleTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame(760, 500);
    ActivateWindow(frame_);
    // At a logical position that every scale here maps to whole device
    // pixels, so that the window's own place is beyond doubt.
    window_ = Widget(frame_);
    window_->move(window_->pos() + QPoint(4, 4) - window_->geometry().topLeft());
    QCoreApplication::processEvents();
    ASSERT_EQ(window_->geometry().topLeft(), QPoint(4, 4));
    ratio_ = window_->devicePixelRatioF();
    origin_ = QPoint(qRound(4 * ratio_), qRound(4 * ratio_));
  }

  HWND frame_ = nullptr;
  QWidget* window_ = nullptr;
  qreal ratio_ = 1;
  QPoint origin_;  // the client area's top left on the screen, device pixels
};

struct Place {
  int x, y, width, height;  // device pixels, as the program asks
};

// Where the rows and columns of a marked surface came out on the screen.
struct Shown {
  QRect rect;       // in the client area's device pixels; empty when absent
  bool exact = true;  // every pixel in it is the surface's own at its place
};

Shown FindMarked(const QImage& screen, const PixelSurface& surface) {
  Shown shown;
  int left = -1, top = -1, right = -1, bottom = -1;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if ((screen.pixel(x, y) & 0xFF8000u) != 0x800000u) continue;
      if (left < 0 || x < left) left = x;
      if (top < 0) top = y;
      right = std::max(right, x);
      bottom = y;
    }
  }
  if (left < 0) return shown;
  shown.rect = QRect(QPoint(left, top), QPoint(right, bottom));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const int sx = x - left, sy = y - top;
      const bool inside = sx < surface.width && sy < surface.height;
      if (!inside || (screen.pixel(x, y) & 0xFFFFFFu) != Mark(sx, sy)) shown.exact = false;
    }
  }
  return shown;
}

TEST_F(ScaleTest, TheSurfaceIsExactlyWhatTheScreenShows) {
  // Odd and even places and sizes, among them the preview frame's.
  const Place places[] = {{51, 97, 660, 284}, {52, 98, 661, 285}, {10, 10, 120, 80}, {33, 47, 101, 63}, {7, 300, 3, 5}};
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.width << "x" << p.height << " at " << ratio_);
    HWND rect = CreateWindowExA(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, p.x, p.y, p.width, p.height,
                                frame_, nullptr, 0);
    ASSERT_NE(rect, nullptr);
    HDC dc = GetDC(rect);
    const PixelSurface surface = GetDCSurface(dc);
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x) surface.pixels[y * surface.stride + x] = Mark(x, y);
    RECT client{};
    GetClientRect(rect, &client);
    EXPECT_EQ(client.right, surface.width) << "the client area is the surface";
    EXPECT_EQ(client.bottom, surface.height);

    const Shown shown = FindMarked(Screen(window_), surface);
    EXPECT_EQ(shown.rect.width(), surface.width) << "every column shows, and no more";
    EXPECT_EQ(shown.rect.height(), surface.height) << "every row shows, and no more";
    EXPECT_TRUE(shown.exact) << "one surface pixel on one device pixel";
    // Where the program is told the surface is, is where it is drawn.
    POINT at{0, 0};
    ClientToScreen(rect, &at);
    EXPECT_EQ(QPoint(at.x, at.y), origin_ + shown.rect.topLeft());
    RECT window{};
    GetWindowRect(rect, &window);
    EXPECT_EQ(QRect(window.left, window.top, window.right - window.left, window.bottom - window.top),
              shown.rect.translated(origin_));
    // And an assistive tool is told the same.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Widget(rect));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->rect(), shown.rect.translated(origin_));
    ReleaseDC(rect, dc);
    DestroyWindow(rect);
  }
}

void Fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The parts of a widget that Qt was asked to paint again.
class Repainted : public QObject {
 public:
  explicit Repainted(QWidget* widget) { widget->installEventFilter(this); }
  QRegion region;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST_F(ScaleTest, WhatADrawingChangesIsPaintedAgain) {
  // A large picture, then the frame cleared and a small one drawn, as the
  // preview does from one picture to the next: every device pixel that
  // changed must lie in what the frame paints again, or the screen keeps
  // the old picture there.
  const Place places[] = {{51, 97, 660, 284}, {52, 98, 661, 285}, {33, 47, 101, 63}};
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.width << "x" << p.height << " at " << ratio_);
    HWND rect = CreateWindowExA(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, p.x, p.y, p.width, p.height,
                                frame_, nullptr, 0);
    ASSERT_NE(rect, nullptr);
    PumpMessages();
    RECT client{};
    GetClientRect(rect, &client);
    const RECT first{client.right / 4 + 1, client.bottom / 4 + 1, client.right - client.right / 5, client.bottom - 3};
    const RECT second{client.right / 2, client.bottom / 2, client.right / 2 + 1, client.bottom / 2 + 1};
    HDC dc = GetDC(rect);
    Fill(dc, first, RGB(255, 0, 0));
    Fill(dc, RECT{1, 1, 2, 2}, RGB(0, 255, 0));
    ReleaseDC(rect, dc);
    PumpMessages();
    Repainted repainted(Widget(rect));
    dc = GetDC(rect);
    Fill(dc, client, RGB(0, 0, 0));
    Fill(dc, second, RGB(255, 255, 255));
    ReleaseDC(rect, dc);
    PumpMessages();

    // A device pixel is painted again when the logical pixel over its
    // centre is.
    auto covered = [&](int x, int y) {
      return repainted.region.contains(QPoint(int((x + 0.5) / ratio_), int((y + 0.5) / ratio_)));
    };
    int missed = 0;
    auto expectCovered = [&](const RECT& r) {
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if (!covered(x, y) && ++missed <= 3) ADD_FAILURE() << "pixel " << x << "," << y << " not painted again";
    };
    expectCovered(first);
    expectCovered(RECT{1, 1, 2, 2});
    expectCovered(second);
    EXPECT_EQ(missed, 0);
    DestroyWindow(rect);
  }
}

// What an assistive tool is told of a window of ours and of each of its
// controls: where they are drawn, in device pixels. Returns how many parts
// were looked at.
int ExpectToldInDevicePixels(HWND window, qreal ratio) {
  std::vector<HWND> parts = GetChildWindows(window);
  parts.push_back(window);
  for (HWND part : parts) {
    QWidget* widget = Widget(part);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(iface, nullptr);
    if (!iface) continue;
    RECT r{};
    GetWindowRect(part, &r);
    if (part != window) {
      EXPECT_EQ(iface->rect(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) << GetClassNameOf(part);
    }
    // Device pixels: the logical place times the scale, give or take the
    // rounding of one pixel.
    const QPoint logical = widget->mapToGlobal(QPoint(0, 0));
    EXPECT_NEAR(iface->rect().left(), logical.x() * ratio, 1.0) << GetClassNameOf(part);
    EXPECT_NEAR(iface->rect().top(), logical.y() * ratio, 1.0) << GetClassNameOf(part);
    EXPECT_NEAR(iface->rect().width(), widget->width() * ratio, 1.0) << GetClassNameOf(part);
  }
  // The OK button is where an assistive tool is told it is.
  QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(Widget(GetDlgItem(window, IDOK)));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Widget(window))->childAt(ok->rect().center().x(),
                                                                            ok->rect().center().y()),
            ok);
  return static_cast<int>(parts.size());
}

// The dialog of ours that runs modally over `owner`.
HWND DialogOver(HWND owner) {
  QWidget* modal = QApplication::activeModalWidget();
  HWND hwnd = modal ? WindowFromWidget(modal) : nullptr;
  return hwnd && GetClassNameOf(hwnd) == "#32770" && GetParent(hwnd) == owner ? hwnd : nullptr;
}

// A message box is one of our windows too: an assistive tool that clicks
// where it is told hits the button, at any scale.
TEST_F(ScaleTest, AMessageBoxIsToldInDevicePixels) {
  int checked = 0;
  new ShownWatch<HWND>([this] { return DialogOver(frame_); },
                       [&](HWND box) {
                         checked = ExpectToldInDevicePixels(box, ratio_);
                         SendMessageA(box, WM_CLOSE, 0, 0);
                       });
  EXPECT_EQ(MessageBoxA(frame_, "Failed to load Image", "PixDeck", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(PendingWatch::FailPending(), 0) << "no box came up";
  EXPECT_EQ(checked, 4) << "the box, its icon, its text and its button";
}

// And so is the open-file dialog, with its lists' entries.
TEST_F(ScaleTest, TheOpenDialogIsToldInDevicePixels) {
  int checked = 0;
  new ShownWatch<HWND>([this] { return DialogOver(frame_); },
                       [&](HWND dialog) {
                         checked = ExpectToldInDevicePixels(dialog, ratio_);
                         // The first entry of the folder list, where it is drawn.
                         QAccessibleInterface* list =
                             QAccessible::queryAccessibleInterface(Widget(GetDlgItem(dialog, kOpenFolderList)));
                         ASSERT_GT(list->childCount(), 0);
                         QAccessibleInterface* entry = list->child(0);
                         const QPoint centre = entry->rect().center();
                         EXPECT_EQ(list->childAt(centre.x(), centre.y()), entry);
                         EXPECT_TRUE(list->rect().contains(entry->rect()));
                         SendMessageA(dialog, WM_CLOSE, 0, 0);
                       });
  char file[260] = "";
  OPENFILENAMEA request{};
  request.hwndOwner = frame_;
  request.lpstrFilter = "All Files (*.*)\0*.*\0";
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrTitle = "Open";
  request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(PendingWatch::FailPending(), 0) << "no dialog came up";
  EXPECT_EQ(checked, 13) << "the dialog and its twelve controls";
}

// A folder deep enough for an ordinary photo collection shows its end in
// the dialog's folder line, with an ellipsis where its beginning is cut, by
// the label's own width and font at this scale; cut on the right it would
// look like the drive's root. The whole path stays the line's text and its
// name to assistive tools; a short one shows whole.
TEST_F(ScaleTest, TheOpenDialogsFolderLineShowsTheEndOfALongFolder) {
  // The drives are read again once the tree and its settings are gone.
  struct DrivesAgain {
    ~DrivesAgain() { InitDrives(); }
  } drivesAgain;
  TempTree tree;
  const std::string below = "Photos/2019 Summer holiday in the mountains/Day 3 - the lake and the old village";
  tree.MakeDir("pics/" + below);
  tree.WriteFile("config/pixdeck/WIN.INI", "[Drives]\nP=" + tree.Path("pics") + "\n");
  ASSERT_EQ(::chdir(tree.Path("pics/" + below).c_str()), 0);
  InitDrives();
  const std::string whole = "P:\\Photos\\2019 Summer holiday in the mountains\\Day 3 - the lake and the old village";
  ASSERT_GT(whole.size(), 55u);

  QString longShown, shortShown, spoken;
  std::string text;
  bool fits = false, noRoomToSpare = false;
  new ShownWatch<HWND>([this] { return DialogOver(frame_); },
                       [&](HWND dialog) {
                         HWND line = GetDlgItem(dialog, kOpenFolderText);
                         auto* label = qobject_cast<QLabel*>(Widget(line));
                         ASSERT_NE(label, nullptr);
                         char buffer[512] = "";
                         GetWindowTextA(line, buffer, sizeof buffer);
                         text = buffer;
                         longShown = label->text();
                         const QFontMetrics metrics = label->fontMetrics();
                         const int width = label->contentsRect().width();
                         fits = metrics.horizontalAdvance(longShown) <= width;
                         const QString oneMore = QChar(0x2026) + QString::fromStdString(whole).right(longShown.size());
                         noRoomToSpare = metrics.horizontalAdvance(oneMore) > width;
                         spoken = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
                         // To the drive's root, which fits.
                         HWND name = GetDlgItem(dialog, kOpenNameField);
                         SetWindowTextA(name, "\\");
                         SendMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                         shortShown = label->text();
                         SendMessageA(dialog, WM_CLOSE, 0, 0);
                       });
  char file[260] = "";
  OPENFILENAMEA request{};
  request.hwndOwner = frame_;
  request.lpstrFilter = "All Files (*.*)\0*.*\0";
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrTitle = "Open";
  request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(PendingWatch::FailPending(), 0) << "no dialog came up";

  EXPECT_TRUE(longShown.startsWith(QChar(0x2026))) << longShown.toStdString();
  EXPECT_TRUE(QString::fromStdString(whole).endsWith(longShown.mid(1))) << longShown.toStdString();
  EXPECT_GE(longShown.size(), 30) << "most of the line shows the path's end";
  EXPECT_TRUE(fits) << "nothing of what shows is cut off";
  EXPECT_TRUE(noRoomToSpare) << "no more is cut than must be";
  EXPECT_EQ(text, whole);
  EXPECT_EQ(spoken.toStdString(), whole);
  EXPECT_EQ(shortShown.toStdString(), "P:\\");
}

}  // namespace
