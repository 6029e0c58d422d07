// The message box itself, with no recorder in its place: a modal dialog of
// ours with the caption, text, icon and buttons its type asks for, answered
// by the user's click, Enter, Escape or close box.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "user_test_support.h"
#include "winapi/user/shell_dialogs.h"

namespace {

// The box that is up: a dialog of ours, modal, over the owner.
HWND BoxUp() {
  QWidget* modal = QApplication::activeModalWidget();
  HWND hwnd = modal ? WindowFromWidget(modal) : nullptr;
  return hwnd && GetClassNameOf(hwnd) == "#32770" ? hwnd : nullptr;
}

std::string Text(HWND hwnd) {
  char buffer[256] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

struct Seen {
  std::string caption;
  std::vector<std::string> labels;   // the static texts
  std::vector<std::string> buttons;  // in order
  std::vector<int> ids;
  bool iconShown = false;
  bool ownerEnabled = true;
  int focusedId = 0;  // where the keys go when the box comes up
};

// Shows a box, notes what it shows and answers it with `answer`.
int ShowBox(HWND owner, const char* text, UINT type, Seen& seen, std::function<void(HWND box)> answer) {
  new ShownWatch<HWND>(BoxUp, [&seen, owner, answer](HWND box) {
    EXPECT_TRUE(WaitUntilActive(Widget(box)));
    seen.caption = Text(box);
    seen.ownerEnabled = IsWindowEnabled(owner) != FALSE;
    seen.focusedId = GetDlgCtrlID(GetFocus());
    for (HWND child : GetChildWindows(box)) {
      const std::string cls = GetClassNameOf(child);
      if (cls == "BUTTON") {
        seen.buttons.push_back(Text(child));
        seen.ids.push_back(GetDlgCtrlID(child));
      } else if (auto* label = qobject_cast<QLabel*>(Widget(child)); label && !label->pixmap().isNull()) {
        seen.iconShown = true;
      } else if (!Text(child).empty()) {
        seen.labels.push_back(Text(child));
      }
    }
    answer(box);
  });
  const int result = MessageBoxA(owner, text, "Caption", type);
  EXPECT_EQ(PendingWatch::FailPending(), 0) << "no box came up";
  return result;
}

class MessageBoxTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    owner_ = CreateTestFrame();
    ActivateWindow(owner_);
  }
  HWND owner_ = nullptr;
};

struct ButtonsCase {
  const char* name;
  UINT type;
  std::vector<std::string> buttons;
  std::vector<int> ids;
  int closed;  // the answer of Escape and of the close box
};

void PrintTo(const ButtonsCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxButtonsTest : public MessageBoxTest, public testing::WithParamInterface<ButtonsCase> {};

TEST_P(MessageBoxButtonsTest, EachButtonAnswersWithItsIdAndClosingWithTheSafeOne) {
  const ButtonsCase& c = GetParam();
  // By the buttons.
  for (std::size_t i = 0; i < c.ids.size(); ++i) {
    SCOPED_TRACE(c.buttons[i]);
    Seen seen;
    const int id = c.ids[i];
    const int result = ShowBox(owner_, "Failed to load Image", c.type, seen, [id](HWND box) {
      QTest::mouseClick(Widget(GetDlgItem(box, id)), Qt::LeftButton);
    });
    EXPECT_EQ(result, id);
    EXPECT_EQ(seen.caption, "Caption");
    EXPECT_EQ(seen.labels, std::vector<std::string>{"Failed to load Image"});
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.ids, c.ids);
    EXPECT_EQ(seen.focusedId, c.ids.front()) << "the first button is the default and has the keys";
    EXPECT_FALSE(seen.ownerEnabled) << "the owner is disabled while the box is up";
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
  // By the keyboard and the close box.
  struct Way {
    const char* name;
    std::function<void(HWND)> act;
    int answer;
  };
  const Way ways[] = {
      {"Enter", [](HWND) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, c.ids.front()},
      {"Escape", [](HWND) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, c.closed},
      {"CloseBox", [](HWND box) { Widget(box)->close(); }, c.closed},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Seen seen;
    EXPECT_EQ(ShowBox(owner_, "x", c.type, seen, way.act), way.answer);
  }
  // A quit that takes the box down answers as its close does.
  Seen seen;
  EXPECT_EQ(ShowBox(owner_, "x", c.type, seen, [](HWND) { PostQuitMessage(0); }), c.closed);
  EXPECT_EQ(RunMessageLoop(), 0);  // the quit, taken
  // Qt keeps the quit's mark until its own loop runs again, and would end
  // every later box at once: one more run of the loop clears it.
  PostQuitMessage(0);
  EXPECT_EQ(RunMessageLoop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxButtonsTest,
    testing::Values(ButtonsCase{"Ok", MB_OK, {"OK"}, {IDOK}, IDOK},
                    ButtonsCase{"OkCancel", MB_OKCANCEL, {"OK", "Cancel"}, {IDOK, IDCANCEL}, IDCANCEL},
                    ButtonsCase{"YesNo", MB_YESNO, {"&Yes", "&No"}, {IDYES, IDNO}, IDNO},
                    ButtonsCase{"YesNoCancel", MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, {IDYES, IDNO, IDCANCEL},
                                IDCANCEL}),
    [](const testing::TestParamInfo<ButtonsCase>& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, ShowsItsIconAndKeepsAmpersandsAndLongTextWhole) {
  struct Case {
    UINT type;
    bool icon;
  };
  for (const Case& c : {Case{MB_OK, false}, Case{MB_OK | MB_ICONSTOP, true}, Case{MB_OK | MB_ICONQUESTION, true},
                        Case{MB_OK | MB_ICONEXCLAMATION, true}, Case{MB_OK | MB_ICONASTERISK, true}}) {
    SCOPED_TRACE(c.type);
    Seen seen;
    ShowBox(owner_, "a & b", c.type, seen, [](HWND box) { SendMessageA(box, WM_CLOSE, 0, 0); });
    EXPECT_EQ(seen.iconShown, c.icon);
  }
  // "&" is a letter of the message, not a mnemonic: read as it stands.
  const std::string text = "Unable to open P:\\a&b.bmp: no such file or folder. " + std::string(300, 'x');
  std::string spoken;
  bool fits = false;
  Seen seen;
  ShowBox(owner_, text.c_str(), MB_OK, seen, [&](HWND box) {
    for (HWND child : GetChildWindows(box)) {
      if (GetClassNameOf(child) != "STATIC") continue;
      auto* label = qobject_cast<QLabel*>(Widget(child));
      if (!label || label->text().isEmpty()) continue;
      spoken = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name).toStdString();
      // The label is tall enough for its wrapped text.
      fits = label->heightForWidth(label->width()) <= label->height();
    }
    SendMessageA(box, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(spoken, text);
  EXPECT_TRUE(fits);
}

// A box wider than its owner is centred over it, and kept on the screen
// when the owner stands at an edge: no part of it, its icon or its buttons,
// may be out of reach where no window manager moves it back.
TEST_F(MessageBoxTest, StandsOverItsOwnerAndWhollyOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect avail = screen->availableGeometry();
  const qreal ratio = screen->devicePixelRatio();
  const RECT room{static_cast<LONG>(avail.left() * ratio), static_cast<LONG>(avail.top() * ratio),
                  static_cast<LONG>((avail.right() + 1) * ratio), static_cast<LONG>((avail.bottom() + 1) * ratio)};
  const std::string text = "The location could not be saved in " + std::string(60, 'x') + ": access denied.";
  const struct {
    const char* name;
    int x, y;  // the owner's top-left corner, 120 x 90 device pixels
    bool centred;
  } cases[] = {
      {"in the middle", (room.left + room.right) / 2 - 60, (room.top + room.bottom) / 2 - 45, true},
      {"at the top-left corner", room.left, room.top, false},
      {"at the bottom-right corner", room.right - 120, room.bottom - 90, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoveWindow(owner_, c.x, c.y, 120, 90, TRUE);
    RECT owner{};
    GetWindowRect(owner_, &owner);
    RECT placed{};
    Seen seen;
    ShowBox(owner_, text.c_str(), MB_OK, seen, [&](HWND box) {
      GetWindowRect(box, &placed);
      SendMessageA(box, WM_CLOSE, 0, 0);
    });
    ASSERT_GT(placed.right - placed.left, owner.right - owner.left) << "the box is the wider";
    EXPECT_GE(placed.left, room.left);
    EXPECT_GE(placed.top, room.top);
    EXPECT_LE(placed.right, room.right);
    EXPECT_LE(placed.bottom, room.bottom);
    if (c.centred) {
      EXPECT_NEAR((placed.left + placed.right) / 2, (owner.left + owner.right) / 2, 1);
      EXPECT_NEAR((placed.top + placed.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    }
  }
}

}  // namespace
