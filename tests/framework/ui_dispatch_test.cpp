// The framework's dispatch in a running program: the command route (view,
// document, frame, application), menu items enabled exactly when a handler
// is on the route, accelerator keys, the notification lock-out of the data
// exchange, modal dialogs, and what the user is told when a handler throws.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "framework/AfxMessageBox.h"
#include "framework/CSingleDocTemplate.h"
#include "tests/support/widgets.h"
#include "ui_support.h"

namespace {

// Each test puts its steps in theTestApp.script and calls RunFramework, which starts the program
// and runs the script with the windows up. The script sends commands or keys and copies what it
// sees into locals captured by reference, and the checks follow once RunFramework has returned.
// Start-up choices, g_throw and g_insideDialog must therefore be set before that call. Received()
// collects who took each command, and dialogs_ records message boxes and answers them, so nothing
// waits for a user.
void SendCommand(UINT nID) { SendMessageA(MainFrame()->m_hWnd, WM_COMMAND, MAKELONG(nID, CMD_FROM_MENU), 0); }

HWND Control(int nID) { return GetDlgItem(MainView()->m_hWnd, nID); }

QWidget* WidgetOfControl(int nID) { return static_cast<QWidget*>(WidgetOf(Control(nID))); }

// Makes the main window the active one and puts the focus in the form's field.
void FocusField() {
  auto* frame = static_cast<QWidget*>(WidgetOf(MainFrame()->m_hWnd));
  // ASSERT_TRUE returns from the function around it without a value, so this helper and the
  // scripts that use such checks must return void.
  ASSERT_TRUE(ActivateAndWait(frame));
  SetFocus(Control(IDC_TESTFIELD));
  // Delivers the queued focus events before the caller starts sending keys.
  QApplication::processEvents();
}

// ------------------------------------------------------------- routing

struct RouteCase {
  UINT nID;
  // Null means only that no test class noted the command. ID_FILE_SAVE is null here and still
  // enabled, because a handler exists that notes nothing.
  const char* expected;  // who took it, null for nobody
  bool enabled;          // the menu item's state
};

// The three shared commands fix the order of the route: ID_TEST_ALL must stop at the view,
// ID_TEST_DOC_FRAME at the document and ID_TEST_FRAME_APP at the frame. Commands with a single
// handler show that the route reaches each object at all.
const RouteCase kRoutes[] = {
    {ID_TEST_VIEW, "view", true},
    {ID_TEST_DOC, "doc", true},
    {ID_TEST_FRAME, "frame", true},
    {ID_TEST_APP, "app", true},
    {ID_TEST_ALL, "view", true},
    {ID_TEST_DOC_FRAME, "doc", true},
    {ID_TEST_FRAME_APP, "frame", true},
    {ID_TEST_NOBODY, nullptr, false},
    {ID_FILE_SAVE, nullptr, true},  // the document's own entry, which does nothing
    {ID_EDIT_COPY, nullptr, false},
    {ID_APP_EXIT, nullptr, true},  // not sent: it would end the program
};

class RoutingTest : public FrameworkTest {};

TEST_F(RoutingTest, EachCommandGoesToTheFirstTakerOnTheRoute) {
  std::vector<std::vector<std::string>> got;
  theTestApp.script = [&] {
    for (const RouteCase& c : kRoutes) {
      if (c.nID == ID_APP_EXIT) continue;
      // Without this, each entry of got would also hold the takers of the commands before it.
      Received().clear();
      SendCommand(c.nID);
      got.push_back(Received());
    }
  };
  ASSERT_EQ(RunFramework(), 0);
  // Advances only for commands that were sent, so both loops must skip the same row: eleven rows
  // give ten results.
  std::size_t i = 0;
  for (const RouteCase& c : kRoutes) {
    if (c.nID == ID_APP_EXIT) continue;
    SCOPED_TRACE(c.nID);
    std::vector<std::string> expected;
    // For ID_TEST_ALL this gives "view:32804". Since whole lists are compared, a second object
    // taking the same command fails the test too.
    if (c.expected) expected.push_back(std::string(c.expected) + ":" + std::to_string(c.nID));
    EXPECT_EQ(got.at(i++), expected);
  }
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(RoutingTest, MenuItemsAreEnabledExactlyWhenTheRouteHasAHandler) {
  std::vector<UINT> states;
  theTestApp.script = [&] {
    HMENU popup = GetSubMenu(GetMenu(MainFrame()->m_hWnd), 0);
    // Start from the opposite of what the framework should set.
    for (const RouteCase& c : kRoutes) EnableMenuItem(popup, c.nID, MF_BYCOMMAND | (c.enabled ? MF_GRAYED : MF_ENABLED));
    // Sent directly, so no menu has to open on screen. The zero lParam says position 0 and not the
    // window menu, which matches the popup fetched above.
    SendMessageA(MainFrame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    // ID_APP_EXIT can be included here, because its state is only read and the command is never
    // sent.
    for (const RouteCase& c : kRoutes) states.push_back(GetMenuState(popup, c.nID, MF_BYCOMMAND));
  };
  ASSERT_EQ(RunFramework(), 0);
  ASSERT_EQ(states.size(), std::size(kRoutes));
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(kRoutes[i].nID);
    // MF_ENABLED is zero and cannot be tested as a bit, so enabled is read as the absence of
    // MF_GRAYED.
    EXPECT_EQ((states[i] & MF_GRAYED) == 0, kRoutes[i].enabled);
  }
}

TEST_F(RoutingTest, AcceleratorKeysBecomeCommandsBeforeTheFocusedFieldSeesThem) {
  std::string fieldText;
  std::vector<std::string> got;
  theTestApp.script = [&] {
    FocusField();
    auto* field = qobject_cast<QLineEdit*>(WidgetOfControl(IDC_TESTFIELD));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    // A key of the table without a handler is still taken from the field.
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // A plain letter is no accelerator. Its arrival shows that the field does accept typing, so
    // the "x" expected below is exactly what the accelerators left through.
    QTest::keyClick(field, Qt::Key_X);
    got = Received();
    fieldText = field->text().toStdString();
  };
  ASSERT_EQ(RunFramework(), 0);
  // Ctrl+K and Ctrl+J each give one entry, in the order pressed; Ctrl+C gives none because nobody
  // handles its command.
  EXPECT_EQ(got, (std::vector<std::string>{"view:" + std::to_string(ID_TEST_VIEW), "app:" + std::to_string(ID_TEST_APP)}));
  EXPECT_EQ(fieldText, "x");
}

// ------------------------------------------------------- modal dialogs

class DialogTest : public FrameworkTest {};

// The command that opens the dialog does not return until the dialog has ended. What happens while
// it is open is therefore done in g_insideDialog, and the line after SendCommand sees the state
// after closing.
TEST_F(DialogTest, RunsItsOwnKeysWithTheMainWindowDisabled) {
  BOOL ownerEnabled = TRUE;
  std::vector<std::string> keysReached;
  BOOL enabledAfter = FALSE;
  g_insideDialog = [&](CTestDialog& dlg) {
    ownerEnabled = IsWindowEnabled(MainFrame()->m_hWnd);
    auto* widget = static_cast<QWidget*>(WidgetOf(dlg.m_hWnd));
    EXPECT_TRUE(ActivateAndWait(widget));
    auto* field = qobject_cast<QLineEdit*>(static_cast<QWidget*>(WidgetOf(GetDlgItem(dlg.m_hWnd, IDC_DIALOGFIELD))));
    field->setFocus();
    // The field starts with "start"; selecting it makes the typed text replace it rather than add
    // to it.
    field->selectAll();
    QTest::keyClicks(field, "typed");
    // The main frame's accelerator must not reach into the dialog.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    // Copied while the dialog is still open, so only keys pressed inside it count.
    keysReached = Received();
    // Return acts as OK: it ends the dialog with IDOK after the field's text has gone into the
    // dialog's value.
    QTest::keyClick(field, Qt::Key_Return);
  };
  theTestApp.script = [&] {
    SendCommand(ID_TEST_DIALOG);
    enabledAfter = IsWindowEnabled(MainFrame()->m_hWnd);
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(keysReached.empty());
  EXPECT_EQ(g_dialogResult, IDOK);
  EXPECT_EQ(g_dialogValue, "typed");
  EXPECT_TRUE(enabledAfter);
}

TEST_F(DialogTest, EscapeCancelsWithoutTakingTheFieldsValue) {
  g_insideDialog = [](CTestDialog& dlg) {
    HWND field = GetDlgItem(dlg.m_hWnd, IDC_DIALOGFIELD);
    // Changes the control only. The value member keeps "start" unless an exchange copies the text
    // back, and cancelling must not do that.
    SetWindowTextA(field, "changed");
    auto* widget = static_cast<QWidget*>(WidgetOf(field));
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Escape);
  };
  theTestApp.script = [] { SendCommand(ID_TEST_DIALOG); };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(g_dialogResult, IDCANCEL);
  EXPECT_EQ(g_dialogValue, "start");
}

TEST_F(DialogTest, TheCloseBoxCancels) {
  g_insideDialog = [](CTestDialog& dlg) { SendMessageA(dlg.m_hWnd, WM_CLOSE, 0, 0); };
  theTestApp.script = [] { SendCommand(ID_TEST_DIALOG); };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(g_dialogResult, IDCANCEL);
}

TEST_F(DialogTest, AMessageBoxFromTheDialogIsOwnedByTheDialog) {
  HWND dialogWnd = nullptr;
  g_insideDialog = [&](CTestDialog& dlg) {
    // Kept for comparison only, since the window is gone when the owner is checked.
    dialogWnd = dlg.m_hWnd;
    AfxMessageBox("inside");
    // Reached at once because the recorder answers the box; without it the dialog would keep
    // running and the script would never return.
    dlg.EndDialog(IDOK);
  };
  theTestApp.script = [] { SendCommand(ID_TEST_DIALOG); };
  ASSERT_EQ(RunFramework(), 0);
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].owner, dialogWnd);
  EXPECT_EQ(dialogs_.boxes[0].caption, "FwTest");
  EXPECT_EQ(dialogs_.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
}

// ------------------------------------------------------------ lock-out

class LockoutTest : public FrameworkTest {};

TEST_F(LockoutTest, NotificationsDuringTheExchangeAreNotDispatched) {
  int duringExchange = -1;
  int afterExchange = -1;
  std::string shown;
  theTestApp.script = [&] {
    CTestView* view = MainView();
    // Drops any changes counted during start-up, so the two readings below start from zero.
    view->m_nChanges = 0;
    view->m_strField = "set by the exchange";
    EXPECT_TRUE(view->UpdateData(FALSE));
    // Writing the field's text normally raises a change notification; zero here means it was held
    // back during the exchange.
    duringExchange = view->m_nChanges;
    shown = WindowText(Control(IDC_TESTFIELD));
    // The same kind of change outside an exchange must count once. This shows that the lock-out
    // ends with UpdateData and that the zero above does not come from a dead notification path.
    SetWindowTextA(Control(IDC_TESTFIELD), "set by the program");
    afterExchange = view->m_nChanges;
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(shown, "set by the exchange");
  EXPECT_EQ(duringExchange, 0);
  EXPECT_EQ(afterExchange, 1);
}

TEST_F(LockoutTest, ExchangeBackReadsTheControlsAndBindsTheFrameOnce) {
  std::string field, selected, nothingSelected;
  HWND boundFirst = nullptr, boundLater = nullptr;
  BOOL secondExchange = FALSE;
  theTestApp.script = [&] {
    CTestView* view = MainView();
    // Start-up has already bound this member, so the handle is noted before the exchanges that
    // must leave it alone.
    boundFirst = view->m_wndFrame.m_hWnd;
    ListBoxSetItems(Control(IDC_TESTLIST), {"alpha.bmp", "beta.bmp"});
    // The index counts from zero, so 1 selects "beta.bmp".
    SendMessageA(Control(IDC_TESTLIST), LB_SETCURSEL, 1, 0);
    SetWindowTextA(Control(IDC_TESTFIELD), "C:\\pictures");
    ASSERT_TRUE(view->UpdateData(TRUE));
    field = view->m_strField.str();
    selected = view->m_strList.str();
    // An index of -1 clears the selection. The next exchange must still succeed and leave the
    // string empty instead of keeping "beta.bmp".
    SendMessageA(Control(IDC_TESTLIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    secondExchange = view->UpdateData(TRUE);
    nothingSelected = view->m_strList.str();
    boundLater = view->m_wndFrame.m_hWnd;
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(field, "C:\\pictures");
  EXPECT_EQ(selected, "beta.bmp");
  EXPECT_TRUE(secondExchange);
  EXPECT_EQ(nothingSelected, "");
  EXPECT_NE(boundFirst, nullptr);
  EXPECT_EQ(boundLater, boundFirst);
}

// ---------------------------------------------------------- exceptions

struct FailureCase {
  const char* name;
  Throw what;
  const char* commandText;       // after a menu command or accelerator key; null: no box
  const char* notificationText;  // after a control's notification
  UINT type;
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Memory failures read the same on both routes, whether they come as the framework's exception or
// as std::bad_alloc. A user exception shows no box, so its type of 0 is never compared. The
// others, even a thrown integer, get a text that depends on the route.
const FailureCase kFailures[] = {
    {"MemoryException", Throw::memoryException, "Insufficient memory to perform operation.",
     "Insufficient memory to perform operation.", MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
    {"BadAlloc", Throw::badAlloc, "Insufficient memory to perform operation.",
     "Insufficient memory to perform operation.", MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
    {"UserException", Throw::userException, nullptr, nullptr, 0},
    {"FileException", Throw::fileException, "Command failed.", "Internal application error.", MB_ICONSTOP},
    {"RuntimeError", Throw::runtimeError, "Command failed.", "Internal application error.", MB_ICONSTOP},
    {"Integer", Throw::integer, "Command failed.", "Internal application error.", MB_ICONSTOP},
};

class HandlerFailure : public FrameworkTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void ExpectBox(const char* text, UINT type) {
    if (text == nullptr) {
      EXPECT_TRUE(dialogs_.boxes.empty());
      return;
    }
    // Stops here when the count is wrong, since the lines below index the first box.
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, text);
    EXPECT_EQ(dialogs_.boxes[0].type, type);
    EXPECT_EQ(dialogs_.boxes[0].caption, "FwTest");
    EXPECT_EQ(dialogs_.boxes[0].owner, ownerSeen_);
  }

  // After the failure the program goes on: the next command still arrives.
  void ExpectProgramGoesOn() {
    Received().clear();
    SendCommand(ID_TEST_VIEW);
    // Only noted here and checked after the run. It starts as false, so a script that ends early
    // fails the test as well.
    wentOn_ = Received() == std::vector<std::string>{"view:" + std::to_string(ID_TEST_VIEW)};
  }

  HWND ownerSeen_ = nullptr;
  bool wentOn_ = false;
};

TEST_P(HandlerFailure, FromAMenuCommand) {
  g_throw = GetParam().what;
  theTestApp.script = [&] {
    ownerSeen_ = MainFrame()->m_hWnd;
    // Must return normally: the exception has to be caught inside the dispatch and not travel out
    // through SendMessageA.
    SendCommand(ID_TEST_THROW);
    ExpectProgramGoesOn();
  };
  ASSERT_EQ(RunFramework(), 0);
  ExpectBox(GetParam().commandText, GetParam().type);
  EXPECT_TRUE(wentOn_);
}

TEST_P(HandlerFailure, FromAnAcceleratorKey) {
  g_throw = GetParam().what;
  theTestApp.script = [&] {
    ownerSeen_ = MainFrame()->m_hWnd;
    FocusField();
    // Ctrl+T becomes the same throwing command as the menu item, so commandText is expected here
    // too.
    QTest::keyClick(WidgetOfControl(IDC_TESTFIELD), Qt::Key_T, Qt::ControlModifier);
    ExpectProgramGoesOn();
  };
  ASSERT_EQ(RunFramework(), 0);
  ExpectBox(GetParam().commandText, GetParam().type);
  EXPECT_TRUE(wentOn_);
}

TEST_P(HandlerFailure, FromAButtonClick) {
  g_throw = GetParam().what;
  theTestApp.script = [&] {
    ownerSeen_ = MainFrame()->m_hWnd;
    auto* button = qobject_cast<QPushButton*>(WidgetOfControl(IDC_TESTBUTTON));
    ASSERT_NE(button, nullptr);
    // A click reaches the parent as a control notification rather than a menu command, so
    // notificationText applies: "Internal application error." where a command gives "Command
    // failed."
    QTest::mouseClick(button, Qt::LeftButton);
    ExpectProgramGoesOn();
  };
  ASSERT_EQ(RunFramework(), 0);
  ExpectBox(GetParam().notificationText, GetParam().type);
  EXPECT_TRUE(wentOn_);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HandlerFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------- failures at start-up

// A frame whose window creation throws.
class CThrowingFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CThrowingFrame)
 protected:
  // Throws while WM_CREATE is being handled, so the failure arises in the middle of creating the
  // window.
  int OnCreate(CREATESTRUCTA* lpCreateStruct) { throw std::runtime_error("no frame"); }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CThrowingFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CThrowingFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

// A view with a run-time class but no way to create it by class.
class CUncreatableView : public CFormView {
  DECLARE_DYNAMIC(CUncreatableView)
 public:
  // Uses the same form as CTestView, so the missing creation by class is what sets it apart.
  CUncreatableView() : CFormView(IDD_TESTFORM) {}
};

IMPLEMENT_DYNAMIC(CUncreatableView, CFormView)

struct StartFailureCase {
  const char* name;
  const CRuntimeClass* viewClass;
  const CRuntimeClass* frameClass;
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }

class StartFailure : public FrameworkTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailure, EndsWithExitCode1AfterTheOneMessage) {
  bool scriptRan = false;
  // Replaces the default start-up with one that uses the classes of this case.
  theTestApp.init = [] { return theTestApp.StandardStartUp(GetParam().viewClass, GetParam().frameClass); };
  theTestApp.script = [&] { scriptRan = true; };
  EXPECT_EQ(RunFramework(), 1);
  // The script belongs to the run phase, which a failed start-up must never enter.
  EXPECT_FALSE(scriptRan);
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, "Failed to create empty document.");
  EXPECT_EQ(dialogs_.boxes[0].caption, "FwTest");
  EXPECT_EQ(dialogs_.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
}

// Each row pairs one failing class with a working one, so the failure has a single source.
const StartFailureCase kStartFailures[] = {
    {"ViewCannotBeCreated", RUNTIME_CLASS(CUncreatableView), RUNTIME_CLASS(CTestFrame)},
    {"FrameCreationThrows", RUNTIME_CLASS(CTestView), RUNTIME_CLASS(CThrowingFrame)},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartFailure, ::testing::ValuesIn(kStartFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
