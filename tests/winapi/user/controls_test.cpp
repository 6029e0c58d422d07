// Edit fields and push buttons: EN_CHANGE on every setting of the text,
// BN_CLICKED on every way of pressing a button.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "user_test_support.h"

namespace {

// Drives one edit field (id 21) and one push button (id 22) in a test frame, and checks which
// notifications the frame receives. Input comes in as a user would give it, through Qt mouse, key
// and menu events, or as a program would, through window calls and messages. Either way the result
// is read from the shared message log, which SetUp fills too, so a test that counts from a certain
// point clears the log there first.
class ControlsTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame();
    edit_ = CreateWindowExA(0, WC_EDIT, "initial", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10,
                            10, 200, 24, frame_, reinterpret_cast<HMENU>(21), 0);
    button_ = CreateWindowExA(0, WC_BUTTON, "&Refresh", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 100, 30, frame_,
                              reinterpret_cast<HMENU>(22), 0);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(button_, nullptr);
    ActivateWindow(frame_);
  }

  // Counts matching notifications since the log was last cleared. WM_COMMAND carries the control's
  // id in the low word of wParam and the notification code in the high word.
  int Count(int id, WORD code) {
    int n = 0;
    for (const LoggedMessage& m : CommandsTo(frame_)) {
      if (LOWORD(static_cast<DWORD>(m.wParam)) == id && HIWORD(static_cast<DWORD>(m.wParam)) == code) ++n;
    }
    return n;
  }

  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
  HWND button_ = nullptr;
};

// The field's right-click menu, as the user opens it.
QMenu* OpenContextMenu(QWidget* field) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(field, &event);
  // The menu must still be open when sendEvent returns, since it is found as the active popup. The
  // result is null if no popup is up or if it is not a menu.
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Chooses the item of that menu with the given text; false when it is grayed.
bool Choose(QWidget* field, const QString& text) {
  QMenu* menu = OpenContextMenu(field);
  if (!menu) return false;
  for (QAction* action : menu->actions()) {
    if (action->text() != text) continue;
    // Read before the trigger and the close, so the answer tells how the item stood when the menu
    // opened.
    const bool enabled = action->isEnabled();
    if (enabled) action->trigger();
    menu->close();
    return enabled;
  }
  menu->close();
  ADD_FAILURE() << "no item " << text.toStdString();
  return false;
}

TEST_F(ControlsTest, ContextMenuNamesNoKeysAndItsCommandsWorkFromTheMouse) {
  auto* field = qobject_cast<QLineEdit*>(Widget(edit_));
  QMenu* menu = OpenContextMenu(field);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  menu->close();
  EXPECT_EQ(texts, (QStringList{"&Undo", "", "Cu&t", "&Copy", "&Paste", "&Delete", "", "Select &All"}));

  // Four of the commands below change the text: Paste, Undo, Delete and Cut. They make up the 4
  // counted at the end, while Copy and Select All add nothing.
  MessageLog().clear();
  EXPECT_FALSE(Choose(field, "Cu&t")) << "nothing selected";
  EXPECT_TRUE(Choose(field, "Select &All"));
  EXPECT_TRUE(Choose(field, "&Copy"));
  EXPECT_EQ(QApplication::clipboard()->text(), QString("initial"));
  QApplication::clipboard()->setText(" more");
  // Position 7 is the end of "initial". Moving the cursor also drops the selection, so the paste
  // appends instead of replacing the text.
  field->setCursorPosition(7);
  EXPECT_TRUE(Choose(field, "&Paste"));
  EXPECT_EQ(field->text(), QString("initial more"));
  EXPECT_TRUE(Choose(field, "&Undo"));
  EXPECT_EQ(field->text(), QString("initial"));
  field->setSelection(0, 3);
  EXPECT_TRUE(Choose(field, "&Delete"));
  EXPECT_EQ(field->text(), QString("tial"));
  field->selectAll();
  EXPECT_TRUE(Choose(field, "Cu&t"));
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(QApplication::clipboard()->text(), QString("tial"));
  EXPECT_FALSE(Choose(field, "Select &All")) << "nothing to select";
  // Each change the user made from the menu told the parent.
  EXPECT_EQ(Count(21, EN_CHANGE), 4);
}

TEST_F(ControlsTest, CreationTextDoesNotNotify) {
  char buffer[32];
  EXPECT_EQ(GetWindowTextA(edit_, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "initial");
  EXPECT_EQ(Count(21, EN_CHANGE), 0);
}

// Two calls with the same text, one WM_SETTEXT and one SetDlgItemTextA with an empty text make the
// 4 notifications expected.
TEST_F(ControlsTest, EveryProgrammaticSettingNotifiesEvenTheSameText) {
  SetWindowTextA(edit_, "same");
  SetWindowTextA(edit_, "same");
  SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("same"));
  HWND dialogLike = frame_;
  SetDlgItemTextA(dialogLike, 21, "");
  EXPECT_EQ(Count(21, EN_CHANGE), 4);
  EXPECT_EQ(GetWindowTextLengthA(edit_), 0);
}

TEST_F(ControlsTest, TypingNotifiesOncePerEdit) {
  SetWindowTextA(edit_, "");
  // Emptying the field has itself notified the parent, so the log is cleared after it and not
  // before.
  MessageLog().clear();
  SetFocus(edit_);
  QTest::keyClicks(Widget(edit_), "abc");
  EXPECT_EQ(Count(21, EN_CHANGE), 3);
  QTest::keyClick(Widget(edit_), Qt::Key_Backspace);
  EXPECT_EQ(Count(21, EN_CHANGE), 4);
  char buffer[8];
  GetDlgItemTextA(frame_, 21, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
}

TEST_F(ControlsTest, ChangeHandlerRunsNestedInsideTheSetting) {
  // The notification is synchronous: it has arrived when the call returns.
  SetWindowTextA(edit_, "x");
  ASSERT_FALSE(MessageLog().empty());
  // No messages are pumped between the call and this check, so a notification that was merely
  // posted would not be in the log yet.
  EXPECT_EQ(MessageLog().back().message, WM_COMMAND);
  EXPECT_EQ(MessageLog().back().lParam, reinterpret_cast<LPARAM>(edit_));
}

TEST_F(ControlsTest, TextIsCutAtWholeUtf8Characters) {
  // "aé€" is 1 + 2 + 3 bytes.
  SetWindowTextA(edit_, "a\xC3\xA9\xE2\x82\xAC");
  struct Case {
    int size;
    int copied;
  };
  // The size includes the ending NUL. Size 5 leaves room for 4 bytes: "a" and "é" take 3, "€"
  // would need 3 more, so 3 are copied. Size 7 is the first that holds all 6.
  const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 3}, {7, 6}, {50, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[64];
    // The filler shows that the terminator was really written and was not a zero already lying in
    // the buffer.
    std::fill(std::begin(buffer), std::end(buffer), 'Z');
    EXPECT_EQ(GetWindowTextA(edit_, buffer, c.size), c.copied);
    EXPECT_EQ(buffer[c.copied], '\0');
  }
  EXPECT_EQ(qobject_cast<QLineEdit*>(Widget(edit_))->text(), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"));
}

TEST_F(ControlsTest, ButtonClicksByMouseSpaceMnemonicAndMessage) {
  QTest::mouseClick(Widget(button_), Qt::LeftButton);
  EXPECT_EQ(Count(22, BN_CLICKED), 1);
  SetFocus(button_);
  QTest::keyClick(Widget(button_), Qt::Key_Space);
  EXPECT_EQ(Count(22, BN_CLICKED), 2);
  // The focus leaves the button, so Alt+R has to find it by the mnemonic in "&Refresh".
  SetFocus(edit_);
  QTest::keyClick(Widget(edit_), Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(Count(22, BN_CLICKED), 3);
  SendMessageA(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(Count(22, BN_CLICKED), 4);
  // Once the button is disabled, neither the message nor the mouse may press it, and the count
  // stays at 4.
  EnableWindow(button_, FALSE);
  SendMessageA(button_, BM_CLICK, 0, 0);
  QTest::mouseClick(Widget(button_), Qt::LeftButton);
  EXPECT_EQ(Count(22, BN_CLICKED), 4);
}

TEST_F(ControlsTest, TabStopDecidesKeyboardFocus) {
  HWND noStop = CreateWindowExA(0, WC_BUTTON, "x", WS_CHILD | WS_VISIBLE, 120, 50, 40, 30, frame_,
                                reinterpret_cast<HMENU>(23), 0);
  EXPECT_EQ(Widget(button_)->focusPolicy(), Qt::StrongFocus);
  // Only the Tab bit is tested, so a button without WS_TABSTOP may still take the focus by a
  // click.
  EXPECT_FALSE(Widget(noStop)->focusPolicy() & Qt::TabFocus);
}

}  // namespace
