// Shared by the window-system tests: the fixture that brings the window
// system up and down, and a log of the messages that test windows receive.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "winapi/user/resources.h"
#include "tests/support/widgets.h"
#include "winapi/user/user.h"

// Resource ids of the tests' own resource module (test_resources.cpp).
constexpr int IDD_TEST_FORM = 201;
constexpr int IDD_TEST_DIALOG = 202;
constexpr int IDD_TEST_DIALOG_DEFAULT7 = 203;
constexpr int IDR_TEST_MENU = 300;
constexpr int IDR_TEST_ICON = 128;
constexpr int IDS_TEST_HELLO = 400;

// Controls of the test form.
constexpr int IDC_FORM_LIST = 1005;
constexpr int IDC_FORM_FRAME = 1007;
constexpr int IDC_FORM_DIRLIST = 1006;
constexpr int IDC_FORM_FIELD = 1009;
constexpr int IDC_FORM_BUTTON = 1011;

// Menu commands.
constexpr UINT ID_TEST_OPEN = 4001;
constexpr UINT ID_TEST_SAVE = 4002;
constexpr UINT ID_TEST_ABOUT = 4003;

// Accelerator commands.
constexpr WORD ID_TEST_COPY = 5001;
constexpr WORD ID_TEST_PASTE = 5002;
constexpr WORD ID_TEST_UNDO_ALT = 5003;
constexpr WORD ID_TEST_NEXT = 5004;
constexpr int IDR_TEST_ACCEL = 300;

struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message that the logging procedures see, in order.
std::vector<LoggedMessage>& MessageLog();
// The WM_COMMAND messages of the log that came to `hwnd`.
std::vector<LoggedMessage> CommandsTo(HWND hwnd);

// Logs and hands on to DefWindowProcA / DefDlgProcA.
LRESULT LoggingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LoggingDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers "TestFrame" (top-level and child windows that log).
void RegisterTestClass();
// A visible, active top-level window of the test class.
HWND CreateTestFrame(int width = 800, int height = 600);

QWidget* Widget(HWND hwnd);

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Shows a top-level window and waits until it is active, so that focus and
// window shortcuts work.
void ActivateWindow(HWND hwnd);
