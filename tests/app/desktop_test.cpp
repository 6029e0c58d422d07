// The main window as the desktop meets it: close requests while a dialog is
// up, Alt with keys that are no mnemonic, Alt+F4 and Alt+Space without a
// window manager, a window destroyed by another X client, and the focus
// given back after a dialog.
#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"

namespace fs = std::filesystem;

namespace {

// Common ground for the desktop tests. Each test body runs inside RunProgram while the real main
// window is up, acts on it through Qt events or window messages, and calls Settle before judging
// the outcome. What the program leaves behind, its exit code and its settings file, is checked
// only after RunProgram has returned. ModalCloseTest and FocusBackTest build on this class and run
// one body over several cases.
class DesktopTest : public ProgramTest {
 protected:
  static QLineEdit* DirectoryField() { return qobject_cast<QLineEdit*>(Widget(Control(IDC_DIRECTORY))); }
  // Settles first, so that a focus change still under way is finished before the focus widget is
  // read and turned back into a window handle.
  static HWND Focused() {
    Settle();
    return WindowFromWidget(QApplication::focusWidget());
  }
  // Reads the whole settings file as raw bytes, so a test can compare it exactly, line ends
  // included. A file that can't be opened gives an empty string.
  std::string Settings() const {
    std::ifstream in(dir_ / "config" / "pixdeck" / "pixdeck.INI", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Opens the About box; `inside` runs while it is up and must close it.
  static void WithAbout(std::function<void(HWND dialog)> inside) {
    // The callback has to be in place before the command is sent: the box is modal, so
    // SendMessageA comes back only after the callback has closed it.
    WhenDialogUp(inside);
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_APP_ABOUT, 0), 0);
  }
};

// ------------------------------------------------------------ modality

enum class CloseRequest { CloseBox, WindowManager, Message };

struct ModalCloseCase {
  const char* name;
  CloseRequest how;
};

// GoogleTest finds this overload by argument lookup and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ModalCloseCase& c, std::ostream* os) { *os << c.name; }

class ModalCloseTest : public DesktopTest, public testing::WithParamInterface<ModalCloseCase> {
 protected:
  static void Request(CloseRequest how) {
    switch (how) {
      case CloseRequest::CloseBox:
        MainWidget()->close();
        break;
      case CloseRequest::WindowManager: {
        // What Qt makes of the window manager's WM_DELETE_WINDOW.
        QCloseEvent event;
        // The event goes to the QWindow, not the widget, so it takes a different way in from
        // close() above. sendEvent delivers it before returning, which is why an event on the
        // stack will do.
        QCoreApplication::sendEvent(MainWidget()->windowHandle(), &event);
        break;
      }
      case CloseRequest::Message:
        break;
    }
    Settle();
  }
};

TEST_P(ModalCloseTest, MainWindowTakesNoCloseRequestWhileTheAboutBoxRuns) {
  const CloseRequest how = GetParam().how;
  // Shows that the callback ran at all. Without it, a box that never opened would skip the checks
  // inside and go unnoticed.
  bool asked = false;
  const int code = RunProgram([&] {
    WithAbout([&](HWND dialog) {
      asked = true;
      Request(how);
      EXPECT_TRUE(IsWindow(MainWindow())) << "the program goes on";
      EXPECT_EQ(ModalDialog(), dialog) << "the box stays up";
      // Ends the box itself, which lets WithAbout return so that the second half of the test can
      // run.
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(asked);
    ASSERT_TRUE(IsWindow(MainWindow()));
    // Once the box is gone the same request closes the window.
    Request(how);
    EXPECT_FALSE(IsWindow(MainWindow()));
  });
  EXPECT_EQ(code, 0);
}

// The last argument turns each case's name into the test's suffix, so the first one ends in
// "/CloseBox" instead of "/0".
INSTANTIATE_TEST_SUITE_P(Ways, ModalCloseTest,
                         testing::Values(ModalCloseCase{"CloseBox", CloseRequest::CloseBox},
                                         ModalCloseCase{"WindowManager", CloseRequest::WindowManager}),
                         [](const testing::TestParamInfo<ModalCloseCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Alt keys

TEST_F(DesktopTest, AltWithAKeyThatIsNoMnemonicTypesNothing) {
  RunProgram([] {
    SetFocus(Control(IDC_DIRECTORY));
    DirectoryField()->setText("C:\\");
    // Position 3 is the end of the three characters C, colon and backslash, so a key that did type
    // would append to them, as the plain G does further down.
    DirectoryField()->setCursorPosition(3);
    const Qt::Key keys[] = {Qt::Key_G, Qt::Key_Z, Qt::Key_1, Qt::Key_Period};
    for (Qt::Key key : keys) QTest::keyClick(DirectoryField(), key, Qt::AltModifier);
    Settle();
    EXPECT_EQ(DirectoryField()->text(), QString("C:\\"));
    // Without Alt the same keys type, and Alt+D is still the label's mnemonic.
    QTest::keyClick(DirectoryField(), Qt::Key_G);
    EXPECT_EQ(DirectoryField()->text(), QString("C:\\g"));
    QTest::keyClick(DirectoryField(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(Focused(), Control(IDC_BMPLIST));
  });
}

TEST_F(DesktopTest, AltWithTheLetterOfAnItemOfAnOpenMenuChoosesIt) {
  const int code = RunProgram([] {
    SetFocus(Control(IDC_DIRECTORY));
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    Settle();
    QMenu* menu = MainWidget()->findChild<QMenuBar*>()->actions().at(0)->menu();
    ASSERT_TRUE(menu->isVisible()) << "Alt+F opens the File menu";
    // The key goes to the popup itself with Alt still down, as when a user holds Alt for both
    // letters.
    QTest::keyClick(menu, Qt::Key_X, Qt::AltModifier);
    Settle();
    EXPECT_FALSE(IsWindow(MainWindow())) << "E&xit was chosen";
    EXPECT_EQ(DirectoryField(), nullptr);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(DesktopTest, AltF4ClosesTheActiveWindow) {
  fs::path picture = MakeFile("picture.bmp", "BM");
  // Queued before the program starts, so the answer is waiting when Ctrl+O asks for a file. The
  // file opened this way is the entry looked for in the settings at the end.
  dialogs_.openAnswers.push_back(DrivePath(picture));
  bool pressed = false;
  const int code = RunProgram([&] {
    QTest::keyClick(Widget(Control(IDC_BMPLIST)), Qt::Key_O, Qt::ControlModifier);
    Settle();
    // Over the About box, Alt+F4 closes the box and nothing else (were the
    // box to stay, the run would not end).
    WithAbout([&](HWND dialog) {
      QTest::keyClick(Widget(GetDlgItem(dialog, IDOK)), Qt::Key_F4, Qt::AltModifier);
      pressed = true;
    });
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(IsWindow(MainWindow()));
    SetFocus(Control(IDC_DIRECTORY));
    QTest::keyClick(DirectoryField(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(IsWindow(MainWindow()));
  });
  EXPECT_EQ(code, 0);
  // The recent file was opened during the run, so finding it here shows that closing by Alt+F4
  // still saves the settings.
  EXPECT_EQ(Settings(), "[Recent File List]\nFile1=" + DrivePath(picture) + "\n");
}

TEST_F(DesktopTest, AltSpaceOpensASystemMenuWhoseCloseCloses) {
  const int code = RunProgram([] {
    SetFocus(Control(IDC_DIRECTORY));
    QTest::keyClick(DirectoryField(), Qt::Key_Space, Qt::AltModifier);
    Settle();
    EXPECT_EQ(DirectoryField()->text(), QString()) << "no blank typed";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Must stop the test on failure, because the lines below index the first action.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString("&Close\tAlt+F4"));
    menu->actions()[0]->trigger();
    Settle();
    EXPECT_FALSE(IsWindow(MainWindow()));
  });
  EXPECT_EQ(code, 0);
}

// ----------------------------------------------------- destroyed from outside

TEST_F(DesktopTest, MainWindowDestroyedByAnotherClientEndsTheProgramAsACloseDoes) {
  fs::path picture = MakeFile("picture.bmp", "BM");
  dialogs_.openAnswers.push_back(DrivePath(picture));
  const int code = RunProgram([] {
    QTest::keyClick(Widget(Control(IDC_BMPLIST)), Qt::Key_O, Qt::ControlModifier);
    Settle();
    // The X server's DestroyNotify for the main window, as another client's
    // XDestroyWindow makes it.
    std::uint8_t event[32] = {17};
    // X window ids are 32 bits wide, while winId() returns a wider type on 64-bit builds. The
    // narrowing makes the copy below exactly four bytes.
    const auto window = static_cast<std::uint32_t>(MainWidget()->winId());
    // In a DestroyNotify the destroyed window's id follows the type (1 byte), padding (1),
    // sequence number (2) and event window (4), hence offset 8.
    std::memcpy(event + 8, &window, sizeof window);
    qintptr result = 0;
    // Hands the event straight to the installed native event filters under the type name Qt uses
    // on xcb. The X server is not involved.
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
    Settle();
    EXPECT_EQ(MainWindow(), nullptr) << "the frame is gone";
  });
  EXPECT_EQ(code, 0);
  // Losing the window from outside must save the recent file just as an ordinary close does.
  EXPECT_EQ(Settings(), "[Recent File List]\nFile1=" + DrivePath(picture) + "\n");
}

TEST_F(DesktopTest, DestroyNotifyForAnotherWindowChangesNothing) {
  RunProgram([] {
    std::uint8_t event[32] = {17};
    // The same event with an id other than the main window's, so a handler that looked only at the
    // event type would fail here.
    const auto window = static_cast<std::uint32_t>(MainWidget()->winId()) + 1000;
    std::memcpy(event + 8, &window, sizeof window);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event, &result);
    Settle();
    EXPECT_TRUE(IsWindow(MainWindow()));
  });
}

// ---------------------------------------------------------------- focus

enum class Interlude { About, OpenCancelled, OpenAccepted };

struct FocusCase {
  const char* name;
  Interlude what;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusBackTest : public DesktopTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(FocusBackTest, TheControlThatHadTheFocusGetsItBack) {
  const Interlude what = GetParam().what;
  // Only the accepted case gets an answer, and it is queued before the program runs. OpenCancelled
  // leaves the queue as it is.
  if (what == Interlude::OpenAccepted) dialogs_.openAnswers.push_back(DrivePath(MakeFile("picture.bmp", "BM")));
  RunProgram([&] {
    ASSERT_EQ(Focused(), Control(IDC_BMPLIST)) << "at start-up the first tab stop has it";
    // Neither control is the one focused at start-up, so code that merely put the focus back on
    // the first tab stop would fail.
    for (int id : {IDC_DIRECTORY, IDC_REFRESH}) {
      SetFocus(Control(id));
      ASSERT_EQ(Focused(), Control(id));
      if (what == Interlude::About) {
        WithAbout([](HWND dialog) { QTest::keyClick(Widget(GetDlgItem(dialog, IDOK)), Qt::Key_Escape); });
      } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
      }
      Settle();
      EXPECT_EQ(Focused(), Control(id)) << GetParam().name << " with the focus on control " << id;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FocusBackTest,
                         testing::Values(FocusCase{"About", Interlude::About},
                                         FocusCase{"OpenCancelled", Interlude::OpenCancelled},
                                         FocusCase{"OpenAccepted", Interlude::OpenAccepted}),
                         [](const testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

}  // namespace
