// The state of the program right after start-up: title, icon, menu bar, the
// browser form with its controls, and the frame fitted to the form.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "tests/app/harness.h"
#include "framework/FrameworkIds.h"
#include "res/resource.h"

namespace {

struct ExpectedControl {
  const char* className;
  int id;
  const char* text;
  RECT rect;  // dialog units: x, y, width, height
};

// The browser form's controls in template order, which is also tab order.
const ExpectedControl kFormControls[] = {
    {"STATIC", -1, "&Directory:", {19, 13, 31, 8}},
    {"STATIC", -1, "D&ir/Drive List:", {5, 31, 44, 8}},
    {"STATIC", -1, "&BMP Files:", {195, 15, 34, 8}},
    {"LISTBOX", IDC_BMPLIST, "", {233, 15, 91, 75}},
    {"STATIC", -1, "Image View:", {6, 97, 40, 8}},
    {"STATIC", IDC_IMAGEVIEW, "", {51, 97, 264, 119}},
    {"LISTBOX", IDC_DIRLIST, "", {52, 32, 137, 57}},
    {"EDIT", IDC_DIRECTORY, "", {52, 13, 137, 12}},
    {"BUTTON", IDC_EDITIMAGE, "&Edit Image", {3, 111, 44, 14}},
    {"BUTTON", IDC_REFRESH, "&Refresh", {8, 43, 39, 12}},
};

// The form's size in device pixels.
SIZE FormSize(HWND form) {
  RECT r{0, 0, 335, 222};
  MapDialogRect(form, &r);
  return {r.right, r.bottom};
}

SIZE ClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The pop-up's items as the user sees them once it opened: text (empty for
// a separator) and whether it is enabled.
std::vector<std::pair<std::string, bool>> OpenedItems(QMenu* menu) {
  menu->popup(QPoint(0, 0));
  std::vector<std::pair<std::string, bool>> items;
  for (QAction* action : menu->actions()) {
    items.emplace_back(action->isSeparator() ? "" : action->text().toStdString(), action->isEnabled());
  }
  menu->hide();
  return items;
}

using StartupTest = ProgramTest;

TEST_F(StartupTest, MainWindowHasTheUntitledTitleAndTheIcon) {
  const int code = RunProgram([] {
    EXPECT_EQ(Text(MainWindow()), "Untitled - PixDeck");
    EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "Untitled - PixDeck");
    EXPECT_TRUE(MainWidget()->isVisible());
    const QIcon icon = MainWidget()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32))) << "the 32 x 32 image of icon 128";
    EXPECT_TRUE(sizes.contains(QSize(16, 16))) << "the 16 x 16 image of icon 128";
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(StartupTest, MenuBarHasFileThenHelpAndOnlyHandledItemsAreEnabled) {
  RunProgram([] {
    auto* bar = MainWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> popups = bar->actions();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0]->text().toStdString(), "&File");
    EXPECT_EQ(popups[1]->text().toStdString(), "&Help");
    ASSERT_NE(popups[0]->menu(), nullptr);
    ASSERT_NE(popups[1]->menu(), nullptr);

    // Every item has a handler on the command route: all enabled.
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(OpenedItems(popups[0]->menu()), (Items{{"&Preferences...", true}, {"", true}, {"E&xit", true}}));
    EXPECT_EQ(OpenedItems(popups[1]->menu()), (Items{{"&About PixDeck...", true}}));
  });
}

TEST_F(StartupTest, FormShowsItsTenControlsInTemplateOrder) {
  RunProgram([] {
    const HWND form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(GetDlgCtrlID(form), static_cast<int>(AFX_IDW_PANE_FIRST));
    const std::vector<HWND> children = GetChildWindows(form);
    ASSERT_EQ(children.size(), std::size(kFormControls));
    for (std::size_t i = 0; i < children.size(); ++i) {
      const ExpectedControl& want = kFormControls[i];
      SCOPED_TRACE(testing::Message() << "control " << i + 1 << " " << want.text);
      EXPECT_EQ(GetClassNameOf(children[i]), want.className);
      EXPECT_EQ(GetDlgCtrlID(children[i]), want.id);
      EXPECT_EQ(Text(children[i]), want.text);
      EXPECT_TRUE(IsWindowVisible(children[i]));

      // Placed at its template position and size, each mapped from the
      // form's dialog units on its own.
      RECT expected = want.rect;
      MapDialogRect(form, &expected);
      RECT actual{};
      GetWindowRect(children[i], &actual);
      POINT origin{0, 0};
      ClientToScreen(form, &origin);
      EXPECT_EQ(actual.left - origin.x, expected.left);
      EXPECT_EQ(actual.top - origin.y, expected.top);
      EXPECT_EQ(actual.right - actual.left, expected.right);
      EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
    }
  });
}

TEST_F(StartupTest, FrameShrinksToTheForm) {
  RunProgram([] {
    const SIZE form = FormSize(Form());
    // The view fills the frame's client area, and that is the form's size.
    const SIZE view = ClientSize(Form());
    EXPECT_EQ(view.cx, form.cx);
    EXPECT_EQ(view.cy, form.cy);
  });
}

// A frame already narrower (or lower) than the form keeps that dimension
// when the initial update runs again, and shrinks only in the other.
class FrameNeverGrowsTest : public ProgramTest, public testing::WithParamInterface<bool> {};

TEST_P(FrameNeverGrowsTest, SmallerDimensionIsKept) {
  const bool narrow = GetParam();
  RunProgram([narrow] {
    const SIZE form = FormSize(Form());
    RECT frame{};
    GetWindowRect(MainWindow(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // First make the frame larger than the form both ways, then too small one way.
    const int newWidth = narrow ? width - form.cx / 2 : width + 200;
    const int newHeight = narrow ? height + 200 : height - form.cy / 2;
    MoveWindow(MainWindow(), frame.left, frame.top, newWidth, newHeight, TRUE);
    Settle();
    const SIZE before = ClientSize(Form());
    ASSERT_EQ(before.cx < form.cx, narrow);
    ASSERT_EQ(before.cy < form.cy, !narrow);

    QTest::keyClick(Widget(Control(IDC_DIRECTORY)), Qt::Key_N, Qt::ControlModifier);  // File New
    Settle();
    const SIZE after = ClientSize(Form());
    if (narrow) {
      EXPECT_EQ(after.cx, before.cx) << "the narrow frame is not widened";
      EXPECT_EQ(after.cy, form.cy) << "the high frame shrinks to the form";
    } else {
      EXPECT_EQ(after.cx, form.cx) << "the wide frame shrinks to the form";
      EXPECT_EQ(after.cy, before.cy) << "the low frame is not heightened";
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Frame, FrameNeverGrowsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Narrow" : "Low"; });

}  // namespace

namespace {

// A label's mnemonic moves the focus to the next control with a tab stop in
// template order: for all three labels that is the BMP file list.
class MnemonicTest : public ProgramTest, public testing::WithParamInterface<char> {};

TEST_P(MnemonicTest, LabelMnemonicFocusesTheBmpList) {
  const char letter = GetParam();
  RunProgram([letter] {
    MainWidget()->activateWindow();
    ASSERT_TRUE(ActivateAndWait(MainWidget()));
    SetFocus(Control(IDC_REFRESH));
    Settle();
    ASSERT_EQ(GetFocus(), Control(IDC_REFRESH));
    QTest::keyClick(Widget(Control(IDC_REFRESH)), static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
    Settle();
    EXPECT_EQ(GetFocus(), Control(IDC_BMPLIST));
  });
}

INSTANTIATE_TEST_SUITE_P(Labels, MnemonicTest, testing::Values('D', 'I', 'B'),
                         [](const testing::TestParamInfo<char>& info) { return std::string(1, info.param); });

}  // namespace
