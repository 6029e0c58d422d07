// On a screen with two device pixels to a logical one, our coordinates,
// sizes and surfaces stay in device pixels.
#include <QAbstractItemView>
#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QtGlobal>

#include "user_test_support.h"

namespace {

// Before the application exists, so that Qt scales every screen.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

// The device pixel ratio is 2, so numbers are halved on the way into Qt and doubled on the way
// out: a child made at 10, 20 with 100 x 60 has the widget geometry 5, 10, 50 x 30, while
// GetClientRect still answers 100 x 60. The numbers are even, so halving loses nothing.
TEST_F(WindowSystemTest, GeometryIsInDevicePixelsAtTheBoundary) {
  ASSERT_TRUE(kScaled);
  HWND frame = CreateTestFrame(800, 600);
  ASSERT_DOUBLE_EQ(Widget(frame)->devicePixelRatioF(), 2.0);
  HWND child = CreateWindowExA(0, "TestFrame", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 60, frame, nullptr, 0);
  EXPECT_EQ(Widget(child)->geometry(), QRect(5, 10, 50, 30));
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 60);
  RECT window{};
  GetWindowRect(child, &window);
  // Where the frame lands on the screen is not fixed, so the child's position is measured from the
  // frame's client origin.
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(window.left - origin.x, 10);
  EXPECT_EQ(window.top - origin.y, 20);
}

// Draws through the DC and reads the result back from a grab of the widget. A dot kept in logical
// pixels would spread over the block 10 to 11 in both directions, so its neighbour at 10, 11 would
// no longer be black.
TEST_F(WindowSystemTest, SurfaceHasDevicePixelsAndShowsThemSharp) {
  HWND frame = CreateTestFrame(800, 600);
  HWND rect = CreateWindowExA(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 0, 120, 80, frame, nullptr, 0);
  ActivateWindow(frame);
  HDC dc = GetDC(rect);
  const PixelSurface surface = GetDCSurface(dc);
  EXPECT_EQ(surface.width, 120);
  EXPECT_EQ(surface.height, 80);
  // One device pixel, not a logical one.
  RECT dot{11, 11, 12, 12};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // FillRect leaves out the right and bottom edges, so 11, 11, 12, 12 covers just the pixel 11,
  // 11.
  FillRect(dc, &dot, white);
  DeleteObject(white);
  ReleaseDC(rect, dc);
  const QImage shown = Widget(rect)->grab().toImage();
  // The widget is 60 logical pixels wide; the grab comes in device pixels.
  ASSERT_EQ(shown.width(), 120);
  EXPECT_EQ(QColor(shown.pixel(11, 11)), QColor(Qt::white));
  EXPECT_EQ(QColor(shown.pixel(10, 11)), QColor(Qt::black));
  EXPECT_EQ(QColor(shown.pixel(12, 12)), QColor(Qt::black));
}

TEST_F(WindowSystemTest, DialogUnitsScaleWithTheScreen) {
  HWND frame = CreateTestFrame(800, 600);
  HWND form = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_FORM), frame, LoggingDialogProc, 0);
  ASSERT_NE(form, nullptr);
  const SIZE units = GetDialogBaseUnits(form);
  QFont font("Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  const QFontMetricsF metrics(font);
  // Font metrics count logical pixels. Doubling comes before rounding: a height of 12.5 gives 25,
  // where rounding first would give 26.
  EXPECT_EQ(units.cy, qRound(metrics.height() * 2));
  RECT r{0, 0, 335, 222};
  // Converts in place: r holds dialog units before the call and device pixels after it.
  MapDialogRect(form, &r);
  RECT client{};
  GetClientRect(form, &client);
  // Qt places widgets on whole logical pixels: at most one device pixel off.
  EXPECT_NEAR(client.right, r.right, 1);
  EXPECT_NEAR(client.bottom, r.bottom, 1);
}

TEST_F(WindowSystemTest, IconsFollowTheScaleSharp) {
  HWND owner = CreateTestFrame();
  HWND dialog = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_DIALOG), owner, LoggingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  QWidget* icon = Widget(GetChildWindows(dialog)[0]);
  ShowWindow(dialog, SW_SHOW);
  RECT r{};
  GetWindowRect(GetChildWindows(dialog)[0], &r);
  // Only a lower bound, as the grab below takes just the top left 32 x 32 logical pixels.
  EXPECT_GE(r.right - r.left, 64);
  EXPECT_GE(r.bottom - r.top, 64);
  // What the screen shows: 64 x 64 device pixels, each icon pixel a 2 x 2 block.
  const QImage shown = icon->grab(QRect(0, 0, 32, 32)).toImage();
  ASSERT_EQ(shown.size(), QSize(64, 64));
  // The test icon is a blue and white checkerboard.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Halving leads from a device pixel to its icon pixel: 2, 1 gives 1 + 0, odd and white; 3, 3
      // gives 1 + 1, even and blue.
      const QColor expected = (x / 2 + y / 2) % 2 == 0 ? QColor(0, 0, 255) : QColor(255, 255, 255);
      ASSERT_EQ(QColor(shown.pixel(x, y)), expected) << x << ", " << y;
    }
  }
  DestroyWindow(dialog);
}

TEST_F(WindowSystemTest, AssistiveToolsGetPositionsInDevicePixels) {
  HWND frame = CreateTestFrame(800, 600);
  HWND form = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_FORM), frame, LoggingDialogProc, 0);
  ASSERT_NE(form, nullptr);
  ShowWindow(form, SW_SHOW);
  ActivateWindow(frame);
  HWND list = GetDlgItem(form, IDC_FORM_LIST);
  ListBoxSetItems(list, {"one", "two"});
  for (HWND control : GetChildWindows(form)) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Widget(control));
    ASSERT_NE(iface, nullptr);
    RECT r{};
    GetWindowRect(control, &r);
    // RECT holds edges and QRect a size, hence the differences.
    EXPECT_EQ(iface->rect(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) << GetDlgCtrlID(control);
    // A point inside it finds it.
    EXPECT_EQ(iface->parent()->childAt(r.left + 1, r.top + 1), iface) << GetDlgCtrlID(control);
  }
  // A list's entry lies inside the list, as tall as it is in device pixels.
  QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(Widget(list));
  ASSERT_EQ(entries->childCount(), 2);
  const QRect second = entries->child(1)->rect();
  auto* view = qobject_cast<QAbstractItemView*>(Widget(list));
  // visualRect answers in logical pixels, the accessible rectangle in device pixels.
  EXPECT_EQ(second.height(), view->visualRect(view->model()->index(1, 0)).height() * 2);
  EXPECT_TRUE(entries->rect().contains(second));
  // Pointers are compared, so the list must hand out the same interface for an entry both times.
  EXPECT_EQ(entries->childAt(second.center().x(), second.center().y()), entries->child(1));
  DestroyWindow(frame);
}

TEST_F(WindowSystemTest, MenusGiveAssistiveToolsDevicePixelsAndNamesWithoutMnemonics) {
  HWND frame = CreateTestFrame(800, 600);
  ASSERT_TRUE(SetMenu(frame, LoadMenuA(IDR_TEST_MENU)));
  ActivateWindow(frame);
  auto* bar = Widget(frame)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Widget(frame));
  QAccessibleInterface* menus = QAccessible::queryAccessibleInterface(bar);
  // The tree is checked in both directions, child and parent: window, bar, item, pop-up.
  EXPECT_EQ(window->child(0), menus);
  EXPECT_EQ(menus->parent(), window);
  EXPECT_EQ(menus->role(), QAccessible::MenuBar);
  ASSERT_EQ(menus->childCount(), 2);
  const char* names[] = {"File", "Help"};
  for (int i = 0; i < 2; ++i) {
    QAccessibleInterface* item = menus->child(i);
    EXPECT_EQ(item->role(), QAccessible::MenuItem);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), names[i]);
    EXPECT_EQ(item->parent(), menus);
    const QRect logical = bar->actionGeometry(bar->actions().at(i));
    const QPoint global = bar->mapToGlobal(logical.topLeft());
    // Position and size are both logical in Qt, so both are doubled.
    EXPECT_EQ(item->rect(), QRect(global * 2, logical.size() * 2)) << names[i];
    // Its pop-up hangs below it, with the items of the menu.
    QAccessibleInterface* popup = item->child(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->parent(), item);
  }
  QAccessibleInterface* file = menus->child(0)->child(0);
  // The separator counts as a child, so the last of the three has index 2.
  ASSERT_EQ(file->childCount(), 3);
  EXPECT_EQ(file->child(0)->text(QAccessible::Name).toStdString(), "Open...");
  EXPECT_EQ(file->child(2)->role(), QAccessible::Separator);
  DestroyWindow(frame);
}

}  // namespace
