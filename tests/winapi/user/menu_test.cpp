// Menus: the bar built from the resource, WM_INITMENUPOPUP before a pop-up
// opens with its item states applied, and posted menu commands.
#include <QMenu>
#include <QMenuBar>

#include "user_test_support.h"

namespace {

// Each message is logged before it is handled, so a test can read both the order and the
// parameters from MessageLog(). On WM_INITMENUPOPUP, wParam carries the handle of the pop-up, and
// the item states are set through it.
LRESULT GrayingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({hwnd, message, wParam, lParam});
  if (message == WM_INITMENUPOPUP) {
    HMENU popup = reinterpret_cast<HMENU>(wParam);
    EnableMenuItem(popup, ID_TEST_SAVE, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(popup, ID_TEST_OPEN, MF_BYCOMMAND | MF_ENABLED);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MenuTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    WNDCLASSA cls{GrayingProc, nullptr, "MenuFrame"};
    RegisterClassA(&cls);
    menu_ = LoadMenuA(IDR_TEST_MENU);
    ASSERT_NE(menu_, nullptr);
    // The frame takes over menu_ here, so the fixture has no DestroyMenu of its own.
    frame_ = CreateWindowExA(0, "MenuFrame", "Menus", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, menu_, 0);
    ASSERT_NE(frame_, nullptr);
    ActivateWindow(frame_);
    bar_ = Widget(frame_)->findChild<QMenuBar*>();
    ASSERT_NE(bar_, nullptr);
  }

  QMenu* FileMenu() { return bar_->actions().at(0)->menu(); }
  // Compares the raw action text, so the mnemonic mark belongs in the argument: "&Save", not
  // "Save". Gives nullptr when no item matches.
  QAction* Item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }

  HMENU menu_ = nullptr;
  HWND frame_ = nullptr;
  QMenuBar* bar_ = nullptr;
};

TEST_F(MenuTest, BarFollowsTheResourceWithHelpRightAfterFile) {
  ASSERT_EQ(bar_->actions().size(), 2);
  EXPECT_EQ(bar_->actions()[0]->text(), QString("&File"));
  EXPECT_EQ(bar_->actions()[1]->text(), QString("&Help"));
  EXPECT_LT(bar_->actionGeometry(bar_->actions()[0]).right(), bar_->actionGeometry(bar_->actions()[1]).left());
  // Help has to end in the left half of the bar, which rules out a Help menu pushed to the right
  // edge.
  EXPECT_LT(bar_->actionGeometry(bar_->actions()[1]).right(), bar_->width() / 2);
  EXPECT_EQ(GetMenu(frame_), menu_);
  EXPECT_EQ(GetMenuItemCount(menu_), 2);
  HMENU file = GetSubMenu(menu_, 0);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), ID_TEST_OPEN);
  // Position 2 is the separator, whose id is 0. A pop-up entry has no id at all and gives all bits
  // set instead.
  EXPECT_EQ(GetMenuItemID(file, 2), 0u);
  EXPECT_EQ(GetMenuItemID(menu_, 0), 0xFFFFFFFFu);
  char text[32];
  // The count leaves out the terminator: one "&", five letters and three dots make 9.
  EXPECT_EQ(GetMenuStringA(menu_, ID_TEST_ABOUT, text, sizeof text, MF_BYCOMMAND), 9);
  EXPECT_STREQ(text, "&About...");
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(menu_, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(MenuTest, InitMenuPopupComesBeforeTheItemsShowAndItsStatesApply) {
  QMenu* file = FileMenu();
  EXPECT_TRUE(Item(file, "&Save")->isEnabled());
  // Creating and activating the frame has filled the log already; without this, entry 0 would not
  // be the pop-up's message.
  MessageLog().clear();
  file->popup(QPoint(0, 0));
  ASSERT_FALSE(MessageLog().empty());
  EXPECT_EQ(MessageLog()[0].message, WM_INITMENUPOPUP);
  EXPECT_EQ(MessageLog()[0].wParam, reinterpret_cast<WPARAM>(GetSubMenu(menu_, 0)));
  EXPECT_EQ(MessageLog()[0].lParam, 0);
  EXPECT_FALSE(Item(file, "&Save")->isEnabled());
  EXPECT_TRUE(Item(file, "&Open...")->isEnabled());
  // The item was grayed through the pop-up's handle, yet a lookup by command from the bar's handle
  // finds the same state.
  EXPECT_EQ(GetMenuState(menu_, ID_TEST_SAVE, MF_BYCOMMAND), MF_GRAYED);
  file->close();
}

TEST_F(MenuTest, ChosenItemPostsItsCommand) {
  QMenu* file = FileMenu();
  file->popup(QPoint(0, 0));
  MessageLog().clear();
  Item(file, "&Open...")->trigger();
  EXPECT_TRUE(CommandsTo(frame_).empty());  // posted, not sent
  PumpMessages();
  const auto commands = CommandsTo(frame_);
  ASSERT_EQ(commands.size(), 1u);
  // The low word is the item's id and the high word tells that a menu sent it; lParam is 0 because
  // no control is involved.
  EXPECT_EQ(commands[0].wParam, MAKELONG(ID_TEST_OPEN, CMD_FROM_MENU));
  EXPECT_EQ(commands[0].lParam, 0);
}

TEST_F(MenuTest, AltAndTheMnemonicOpensThePopup) {
  QTest::keyClick(Widget(frame_), Qt::Key_F, Qt::AltModifier);
  PumpMessages();
  EXPECT_TRUE(FileMenu()->isVisible());
  FileMenu()->close();
}

TEST_F(MenuTest, EnableMenuItemReturnsThePreviousState) {
  EXPECT_EQ(EnableMenuItem(menu_, ID_TEST_OPEN, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  // Sees the gray state left by the call above, and puts the item back to enabled.
  EXPECT_EQ(EnableMenuItem(menu_, ID_TEST_OPEN, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu_, 12345, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_EQ(LoadMenuA(9999), nullptr);
}

TEST_F(MenuTest, DestroyedWindowTakesItsMenuAlong) {
  DestroyWindow(frame_);
  // The handle died with the window, so counting its items fails with -1 and destroying it again
  // is refused.
  EXPECT_EQ(GetMenuItemCount(menu_), -1);
  EXPECT_FALSE(DestroyMenu(menu_));
}

}  // namespace
