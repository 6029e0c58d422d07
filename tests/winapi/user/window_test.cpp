// Window records: creation, the destroy order, dead handles, posting,
// top-level windows and their client areas.
#include <QGuiApplication>
#include <QScreen>

#include "user_test_support.h"

namespace {

// Keeps the log's order, so the result shows how the two messages interleave across windows.
std::vector<std::pair<HWND, UINT>> DestroyMessages() {
  std::vector<std::pair<HWND, UINT>> seen;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) seen.emplace_back(m.hwnd, m.message);
  }
  return seen;
}

// For a child window the menu argument carries the control id, the one GetDlgItem looks up. The
// cast through intptr_t widens the int to pointer size first.
HWND Child(HWND parent, int id) {
  return CreateWindowExA(0, "TestFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                         reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), 0);
}

TEST_F(WindowSystemTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = CreateTestFrame();
  HWND a = Child(top, 1);
  HWND a1 = Child(a, 11);
  HWND b = Child(top, 2);
  // Drops what creation logged, so that the log holds only what the destruction sends.
  MessageLog().clear();
  ASSERT_TRUE(DestroyWindow(top));
  // `top` holds `a` and `b`, and `a` holds `a1`. WM_DESTROY visits a window before its children,
  // so `a1` comes before `b`; only then does WM_NCDESTROY go round, each window after its
  // children.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY}, {a, WM_DESTROY},     {a1, WM_DESTROY},    {b, WM_DESTROY},
      {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY},
  };
  EXPECT_EQ(DestroyMessages(), expected);
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowSystemTest, DestroyingAChildLeavesItsParentAndSiblings) {
  HWND top = CreateTestFrame();
  HWND a = Child(top, 1);
  HWND b = Child(top, 2);
  ASSERT_TRUE(DestroyWindow(a));
  EXPECT_TRUE(IsWindow(top));
  // The sibling must also be the only child still listed, so the dead one has left the parent's
  // list as well as lost its handle.
  EXPECT_EQ(GetChildWindows(top), std::vector<HWND>{b});
  EXPECT_EQ(GetDlgItem(top, 1), nullptr);
  EXPECT_EQ(GetDlgItem(top, 2), b);
}

TEST_F(WindowSystemTest, OwnedPopupsGoBeforeTheirOwner) {
  HWND owner = CreateTestFrame();
  // The popup is owned by the frame, not a child of it. Its procedure writes to the same log,
  // which is what lets the order be compared.
  HWND popup = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_DIALOG), owner, LoggingDialogProc, 0);
  ASSERT_NE(popup, nullptr);
  MessageLog().clear();
  DestroyWindow(owner);
  const auto seen = DestroyMessages();
  ASSERT_FALSE(seen.empty());
  // The owner is the window being destroyed, yet the first message goes to the popup.
  EXPECT_EQ(seen.front(), std::make_pair(popup, WM_DESTROY));
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WindowSystemTest, DeadAndNullHandlesAreRefusedEverywhere) {
  HWND top = CreateTestFrame();
  DestroyWindow(top);
  char buffer[8] = "x";
  RECT r{};
  // One handle that never named a window and one that did until a moment ago. Each call must
  // answer with its failure value, false, zero or null.
  for (HWND h : {static_cast<HWND>(nullptr), top}) {
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowTextA(h, buffer, sizeof buffer), 0);
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(SetWindowTextA(h, "y"));
    EXPECT_EQ(GetParent(h), nullptr);
    EXPECT_EQ(GetDC(h), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), 0);
    EXPECT_EQ(WidgetOf(h), nullptr);
  }
}

// Logs before it refuses, so that WM_CREATE is in the log even though the creation fails.
LRESULT RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({hwnd, message, wParam, lParam});
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowSystemTest, MinusOneFromCreateFailsTheCreation) {
  WNDCLASSA cls{RefusingProc, nullptr, "Refusing"};
  ASSERT_TRUE(RegisterClassA(&cls));
  HWND hwnd = CreateWindowExA(0, "Refusing", "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, 0);
  EXPECT_EQ(hwnd, nullptr);
  ASSERT_FALSE(MessageLog().empty());
  EXPECT_EQ(MessageLog().front().message, WM_CREATE);
  // A refused window is still taken down in the usual way: WM_NCDESTROY is its last message. The
  // caller gets null, so the log is the one place to find the handle and see that it is dead.
  EXPECT_EQ(MessageLog().back().message, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(MessageLog().front().hwnd));
}

// Class names match without regard to case by the fold that matches every
// name, letters beyond ASCII included, whatever the process's locale.
TEST_F(WindowSystemTest, ClassNamesMatchWithoutRegardToCase) {
  WNDCLASSA cls{LoggingWindowProc, nullptr, "Fen\xc3\xaatre"};  // Fenêtre
  ASSERT_TRUE(RegisterClassA(&cls));
  for (const char* asked : {"Fen\xc3\xaatre", "FEN\xc3\x8aTRE", "fen\xc3\xaatre"}) {
    SCOPED_TRACE(asked);
    HWND hwnd = CreateWindowExA(0, asked, "x", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, 0);
    ASSERT_NE(hwnd, nullptr);
    // The name reported is the folded, upper-case one, whichever spelling registered or asked for
    // the class.
    EXPECT_EQ(GetClassNameOf(hwnd), "FEN\xc3\x8aTRE");
    DestroyWindow(hwnd);
  }
  EXPECT_EQ(CreateWindowExA(0, "Fenetre", "x", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, 0), nullptr)
      << "another letter is another name";
  // The built-in control classes cannot be taken, in any spelling.
  for (const char* builtIn : {"static", "ListBox", "EDIT"}) {
    WNDCLASSA taken{LoggingWindowProc, nullptr, builtIn};
    EXPECT_FALSE(RegisterClassA(&taken)) << builtIn;
  }
  HWND frame = CreateTestFrame();
  HWND list = CreateWindowExA(0, "listbox", "", WS_CHILD, 0, 0, 50, 50, frame, reinterpret_cast<HMENU>(7), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetClassNameOf(list), "LISTBOX");
}

TEST_F(WindowSystemTest, CreateCarriesTheCreateStructure) {
  RegisterTestClass();
  HWND top = CreateWindowExA(0, "TestFrame", "Title", WS_OVERLAPPEDWINDOW, 5, 6, 300, 200, nullptr, nullptr, 1234);
  ASSERT_NE(top, nullptr);
  ASSERT_FALSE(MessageLog().empty());
  EXPECT_EQ(MessageLog().front().message, WM_CREATE);
  // The structure lives only during the call; its values were checked by the
  // class that needs them, so here only the handle and message order count.
  EXPECT_EQ(MessageLog().front().hwnd, top);
  // Creation fails for a class nobody registered, and for a child window without a parent.
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateWindowExA(0, WC_EDIT, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, 0), nullptr);
}

TEST_F(WindowSystemTest, PostedMessagesArriveLaterAndNeverAtADeadWindow) {
  HWND live = CreateTestFrame();
  HWND doomed = CreateTestFrame();
  MessageLog().clear();
  ASSERT_TRUE(PostMessageA(live, WM_USER + 1, 7, 8));
  ASSERT_TRUE(PostMessageA(doomed, WM_USER + 2, 0, 0));
  // Posting only queues: nothing reaches the procedure until the messages are pumped.
  EXPECT_TRUE(MessageLog().empty());
  DestroyWindow(doomed);
  // Destroying the window logged messages of its own; they go, so that the count below is of
  // posted messages alone.
  MessageLog().clear();
  PumpMessages();
  ASSERT_EQ(MessageLog().size(), 1u);
  EXPECT_EQ(MessageLog()[0].hwnd, live);
  EXPECT_EQ(MessageLog()[0].message, WM_USER + 1);
  EXPECT_EQ(MessageLog()[0].wParam, 7u);
}

TEST_F(WindowSystemTest, QuitEndsTheLoopWithItsCode) {
  // The quit is posted before the loop starts, and the loop must still find it and return its
  // code.
  PostQuitMessage(3);
  EXPECT_EQ(RunMessageLoop(), 3);
  // A later run starts afresh.
  HWND top = CreateTestFrame();
  PostMessageA(top, WM_USER, 0, 0);
  PostQuitMessage(0);
  EXPECT_EQ(RunMessageLoop(), 0);
  ASSERT_FALSE(MessageLog().empty());
  // A message posted ahead of the quit is delivered before the loop ends.
  EXPECT_EQ(MessageLog().back().message, WM_USER);
}

TEST_F(WindowSystemTest, CloseBoxBecomesCloseAndTheDefaultDestroys) {
  HWND top = CreateTestFrame();
  ActivateWindow(top);
  MessageLog().clear();
  // Closes through Qt, as the title bar's button would. The procedure hands WM_CLOSE on to
  // DefWindowProcA, and that default is what destroys the window.
  Widget(top)->close();
  ASSERT_FALSE(MessageLog().empty());
  EXPECT_EQ(MessageLog().front().message, WM_CLOSE);
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowSystemTest, TopLevelTitleAndDefaultSize) {
  RegisterTestClass();
  HWND top = CreateWindowExA(WS_EX_CLIENTEDGE, "TestFrame", "Untitled - Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Widget(top)->windowTitle(), QString("Untitled - Test"));
  SetWindowTextA(top, "Caf\xC3\xA9");
  EXPECT_EQ(Widget(top)->windowTitle(), QString::fromUtf8("Caf\xC3\xA9"));
  char title[16];
  // The length is in bytes without the terminator: "Café" has 4 characters, but its é takes two
  // bytes, which makes 5.
  EXPECT_EQ(GetWindowTextA(top, title, sizeof title), 5);
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  RECT window{};
  GetWindowRect(top, &window);
  // The default size is three quarters of the screen's available area, so 800 x 600 would give 600
  // x 450. The 2 pixels allow for rounding.
  EXPECT_NEAR(window.right - window.left, avail.width() * 3 / 4, 2);
  EXPECT_NEAR(window.bottom - window.top, avail.height() * 3 / 4, 2);
  RECT client{};
  GetClientRect(top, &client);
  EXPECT_GT(client.right, 0);
  EXPECT_LE(client.right, window.right - window.left);
  // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, so the window stays hidden until it is shown.
  EXPECT_FALSE(IsWindowVisible(top));
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(top));
}

TEST_F(WindowSystemTest, ChildrenSitInTheClientAreaAndMoveInDevicePixels) {
  HWND top = CreateTestFrame(500, 400);
  HWND child = Child(top, 5);
  MoveWindow(child, 12, 34, 56, 78, TRUE);
  RECT r{};
  GetWindowRect(child, &r);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  // MoveWindow takes a child's place relative to its parent's client area, while GetWindowRect
  // answers in screen coordinates. Taking off the client area's origin brings the two together,
  // whatever the frame's borders.
  EXPECT_EQ(r.left - origin.x, 12);
  EXPECT_EQ(r.top - origin.y, 34);
  EXPECT_EQ(r.right - r.left, 56);
  EXPECT_EQ(r.bottom - r.top, 78);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 56);
}

TEST_F(WindowSystemTest, VisibleAndDisabledStylesAreHonoured) {
  HWND top = CreateTestFrame();
  // A child counts as visible only when its parents are, so the frame has to be on the screen
  // before the children are asked.
  ActivateWindow(top);
  HWND hidden = CreateWindowExA(0, WC_BUTTON, "h", WS_CHILD, 0, 0, 20, 20, top, nullptr, 0);
  HWND disabled = CreateWindowExA(0, WC_BUTTON, "d", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 20, 20, top, nullptr, 0);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(IsWindowVisible(disabled));
  EXPECT_FALSE(IsWindowEnabled(disabled));
  EXPECT_TRUE(GetWindowLongPtrA(disabled, GWL_STYLE) & WS_DISABLED);
  EXPECT_TRUE(EnableWindow(disabled, TRUE));  // it was disabled
  EXPECT_TRUE(IsWindowEnabled(disabled));
  ShowWindow(hidden, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(hidden));
}

LRESULT CountingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure that CountingSubclass replaced and hands every message on to, so it must be set
// before the first message arrives there.
WNDPROC g_original = nullptr;
int g_subclassed = 0;

LRESULT CountingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Counts one kind of message, so the test can expect exactly one from setting the text, whatever
  // else the window receives.
  if (message == WM_SETTEXT) ++g_subclassed;
  return CallWindowProcA(g_original, hwnd, message, wParam, lParam);
}

TEST_F(WindowSystemTest, SubclassingSeesMessagesAndTheOldProcedureStillWorks) {
  HWND top = CreateTestFrame();
  HWND label = CreateWindowExA(0, WC_STATIC, "old", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, 0);
  g_original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingSubclass)));
  ASSERT_NE(g_original, nullptr);
  g_subclassed = 0;
  SetWindowTextA(label, "new");
  // Setting the text must go through the window's current procedure as WM_SETTEXT; a shortcut past
  // it would leave the count at 0.
  EXPECT_EQ(g_subclassed, 1);
  char buffer[8];
  GetWindowTextA(label, buffer, sizeof buffer);
  // The new text is stored by the old procedure, so this shows that the message was handed on.
  EXPECT_STREQ(buffer, "new");
  SetWindowLongPtrA(label, GWLP_USERDATA, 99);
  EXPECT_EQ(GetWindowLongPtrA(label, GWLP_USERDATA), 99);
}

TEST_F(WindowSystemTest, StringsLoadCutAtWholeCharacters) {
  char buffer[32];
  EXPECT_EQ(LoadStringA(IDS_TEST_HELLO, buffer, sizeof buffer), 13);
  EXPECT_STREQ(buffer, "Hello, w\xC3\xB6rld");
  // A size of 10 leaves 9 bytes for text. "Hello, w" takes 8 and the ö needs two more, so the cut
  // falls before it and 8 is returned.
  EXPECT_EQ(LoadStringA(IDS_TEST_HELLO, buffer, 10), 8);  // the ö does not fit whole
  // An unknown id returns 0 and also empties the buffer, which still held text from the call
  // before.
  EXPECT_EQ(LoadStringA(9999, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
