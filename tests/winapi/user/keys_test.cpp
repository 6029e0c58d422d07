// Keys: the pre-translate hook sees every key press once, before any
// widget; accelerators become commands and the focused field never sees them.
#include <QClipboard>
#include <array>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "user_test_support.h"
#include "winapi/user/shell_dialogs.h"

namespace {

// Sends key presses to an edit field and its frame and checks what a pre-translate hook makes of
// them. The hook is a plain function, so the frame, the accelerator table and the records it
// writes are globals, set up afresh by the fixture. TranslatingHook records a press and passes it
// to TranslateAcceleratorA; a match becomes a command to the frame, which Accelerated() reads back
// from the message log. The tests compare the records, the commands and the field's text.
HWND g_frame = nullptr;
HACCEL g_table = nullptr;
std::vector<MSG> g_offered;
// Shift, Control and Alt, in that order, read while the hook runs, because keyClick has released
// them when it returns. Entry i belongs to entry i of g_offered.
std::vector<std::array<BOOL, 3>> g_modifiers;

// A nonzero result means that the press became a command and is used up; FALSE lets it go on to
// the widget. Modifier keys go on without being recorded.
BOOL TranslatingHook(MSG* msg) {
  // A modifier is a key press of its own; the cases count the others.
  if (msg->wParam == VK_SHIFT || msg->wParam == VK_CONTROL || msg->wParam == VK_MENU) return FALSE;
  g_offered.push_back(*msg);
  g_modifiers.push_back({IsKeyDown(VK_SHIFT), IsKeyDown(VK_CONTROL), IsKeyDown(VK_MENU)});
  return TranslateAcceleratorA(g_frame, g_table, msg);
}

class KeysTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    g_frame = CreateTestFrame();
    g_table = LoadAcceleratorsA(IDR_TEST_ACCEL);
    ASSERT_NE(g_table, nullptr);
    edit_ = CreateWindowExA(0, WC_EDIT, "hello", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 24, g_frame,
                            reinterpret_cast<HMENU>(31), 0);
    ActivateWindow(g_frame);
    SetFocus(edit_);
    // Cleared last, so that nothing from an earlier test or from the set-up is counted.
    g_offered.clear();
    g_modifiers.clear();
  }
  void TearDown() override {
    g_frame = nullptr;
    WindowSystemTest::TearDown();
  }

  // The ids of the accelerator commands in order of arrival. The high word of wParam tells the
  // source and the low word the id; commands from other sources, such as control notifications,
  // are passed over.
  std::vector<WORD> Accelerated() {
    std::vector<WORD> ids;
    for (const LoggedMessage& m : CommandsTo(g_frame)) {
      if (HIWORD(static_cast<DWORD>(m.wParam)) == CMD_FROM_ACCELERATOR) ids.push_back(LOWORD(static_cast<DWORD>(m.wParam)));
    }
    return ids;
  }

  QLineEdit* Field() { return qobject_cast<QLineEdit*>(Widget(edit_)); }

  HWND edit_ = nullptr;
};

struct AccelCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  WORD vk;
  // WM_SYSKEYDOWN for the press with Alt held, WM_KEYDOWN for the others.
  UINT message;
  int command;  // -1: none
};

// googletest finds this by argument lookup and prints the case's name instead of its bytes.
void PrintTo(const AccelCase& c, std::ostream* os) { *os << c.name; }

class AcceleratorKeysTest : public KeysTest, public ::testing::WithParamInterface<AccelCase> {};

TEST_P(AcceleratorKeysTest, KeyIsOfferedOnceAndTranslatedWhenItMatchesExactly) {
  const AccelCase& c = GetParam();
  SetPreTranslateHook(TranslatingHook);
  QTest::keyClick(Field(), c.key, c.modifiers);
  // Entry 0 is read below, so another count ends the test here.
  ASSERT_EQ(g_offered.size(), 1u);
  EXPECT_EQ(g_offered[0].hwnd, edit_);
  EXPECT_EQ(g_offered[0].message, c.message);
  EXPECT_EQ(g_offered[0].wParam, c.vk);
  EXPECT_EQ(g_modifiers[0][0], (c.modifiers & Qt::ShiftModifier) ? TRUE : FALSE);
  EXPECT_EQ(g_modifiers[0][1], (c.modifiers & Qt::ControlModifier) ? TRUE : FALSE);
  EXPECT_EQ(g_modifiers[0][2], (c.modifiers & Qt::AltModifier) ? TRUE : FALSE);
  if (c.command < 0) {
    EXPECT_TRUE(Accelerated().empty());
  } else {
    EXPECT_EQ(Accelerated(), std::vector<WORD>{static_cast<WORD>(c.command)});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorKeysTest,
    ::testing::Values(
        AccelCase{"CtrlC", Qt::Key_C, Qt::ControlModifier, 'C', WM_KEYDOWN, ID_TEST_COPY},
        AccelCase{"CtrlV", Qt::Key_V, Qt::ControlModifier, 'V', WM_KEYDOWN, ID_TEST_PASTE},
        AccelCase{"AltBackspace", Qt::Key_Backspace, Qt::AltModifier, VK_BACK, WM_SYSKEYDOWN, ID_TEST_UNDO_ALT},
        AccelCase{"F6", Qt::Key_F6, Qt::NoModifier, VK_F6, WM_KEYDOWN, ID_TEST_NEXT},
        AccelCase{"ShiftF6IsNotF6", Qt::Key_F6, Qt::ShiftModifier, VK_F6, WM_KEYDOWN, -1},
        AccelCase{"CtrlShiftCIsNotCtrlC", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 'C', WM_KEYDOWN, -1},
        AccelCase{"PlainLetter", Qt::Key_Q, Qt::NoModifier, 'Q', WM_KEYDOWN, -1},
        AccelCase{"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier, VK_INSERT, WM_KEYDOWN, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Either key would leave a trace in the field or on the clipboard: Ctrl+C would replace "clip" by
// the selected "hello", and Ctrl+V would overwrite the selected text.
TEST_F(KeysTest, EatenKeysNeverReachTheField) {
  SetPreTranslateHook(TranslatingHook);
  QApplication::clipboard()->setText("clip");
  Field()->selectAll();
  QTest::keyClick(Field(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(Field(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString("clip"));
  EXPECT_EQ(Field()->text(), QString("hello"));
  EXPECT_EQ(Accelerated(), (std::vector<WORD>{ID_TEST_COPY, ID_TEST_PASTE}));
}

TEST_F(KeysTest, WithoutTheHookTheFieldHasItsOwnPaste) {
  // The same keys as above, to show that the field would have taken them.
  QApplication::clipboard()->setText("clip");
  Field()->selectAll();
  QTest::keyClick(Field(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Field()->text(), QString("clip"));
}

// Qt hands a key event that a widget ignores on to its parent, so one press can reach several
// widgets. Two rounds of two presses must give four offers: none counted twice, and no repeat
// taken for the same press.
TEST_F(KeysTest, EachPressIsOfferedAlsoWhenItGoesToAnEnclosingWidget) {
  SetPreTranslateHook(TranslatingHook);
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(Field(), Qt::Key_F6);
    QTest::keyClick(Widget(g_frame), Qt::Key_F6);
  }
  EXPECT_EQ(g_offered.size(), 4u);
  // Parentheses make four copies of the id; braces would make a list of two different ids.
  EXPECT_EQ(Accelerated(), std::vector<WORD>(4, ID_TEST_NEXT));
}

TEST_F(KeysTest, KeysTheHookLeavesGoOnToTheField) {
  SetPreTranslateHook(TranslatingHook);
  Field()->setCursorPosition(5);
  QTest::keyClick(Field(), Qt::Key_X);
  EXPECT_EQ(Field()->text(), QString("hellox"));
  ASSERT_EQ(g_offered.size(), 1u);
  // The hook sees the virtual key, a capital X, although the field receives a small x.
  EXPECT_EQ(g_offered[0].wParam, static_cast<WPARAM>('X'));
}

}  // namespace

namespace {

// Runs `step` with the box that is up, from its modal loop.
void WhenBoxUp(std::function<void(QWidget* box)> step) {
  new ShownWatch<QWidget*>([] { return QApplication::activeModalWidget(); }, std::move(step));
}

TEST_F(KeysTest, AltF4ClosesAMessageBoxToo) {
  SetPreTranslateHook(TranslatingHook);
  bool pressed = false;
  // Set up before MessageBoxA, which does not return until the box has closed.
  WhenBoxUp([&](QWidget* box) {
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
    pressed = true;
    // Were Alt+F4 to do nothing, the box would stay: end it so that the
    // test reports rather than hangs.
    QTimer::singleShot(0, [] {
      // By the time this runs, a box that Alt+F4 has closed is no longer the active modal widget.
      if (QWidget* left = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "the box is still up";
        left->close();
      }
    });
  });
  EXPECT_EQ(MessageBoxA(g_frame, "text", "caption", MB_OK), IDOK);
  EXPECT_EQ(PendingWatch::FailPending(), 0) << "no box came up";
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(IsWindow(g_frame)) << "only the box closed";
}

}  // namespace
