/*
 * Sets up a clean window system for each test and records the messages its windows receive. The
 * two logging procedures add to one shared log before they hand a message on, so a message sent
 * from within the default handling comes later in the log. Setup and teardown both empty the log
 * and remove the hook, so neither carries over.
 */
#include "user_test_support.h"

std::vector<LoggedMessage>& MessageLog() {
  static std::vector<LoggedMessage> log;
  return log;
}

std::vector<LoggedMessage> CommandsTo(HWND hwnd) {
  std::vector<LoggedMessage> commands;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.hwnd == hwnd && m.message == WM_COMMAND) commands.push_back(m);
  }
  return commands;
}

LRESULT LoggingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({hwnd, message, wParam, lParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT LoggingDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({hwnd, message, wParam, lParam});
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

void RegisterTestClass() {
  WNDCLASSA cls{LoggingWindowProc, nullptr, "TestFrame"};
  RegisterClassA(&cls);
}

HWND CreateTestFrame(int width, int height) {
  RegisterTestClass();
  HWND frame = CreateWindowExA(WS_EX_CLIENTEDGE, "TestFrame", "Frame", WS_OVERLAPPEDWINDOW, 40, 30, width, height,
                               nullptr, nullptr, 0);
  return frame;
}

QWidget* Widget(HWND hwnd) { return static_cast<QWidget*>(WidgetOf(hwnd)); }

void ActivateWindow(HWND hwnd) {
  // A failed ASSERT returns from this helper only; the calling test goes on.
  QWidget* widget = Widget(hwnd);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(ActivateAndWait(widget));
}

void WindowSystemTest::SetUp() {
  ASSERT_TRUE(InitWindowSystem(0, nullptr));
  MessageLog().clear();
  SetPreTranslateHook(nullptr);
}

void WindowSystemTest::TearDown() {
  SetPreTranslateHook(nullptr);
  ShutdownWindowSystem();
  // Cleared last, so that messages logged during the shutdown go too.
  MessageLog().clear();
}
