// Messages: synchronous sending, posting through Qt's event queue, default
// handling, and the message loop.
#include <QApplication>
#include <QWidget>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {
bool g_quitPending = false;
int g_quitCode = 0;
// A quit request that a finished run left in the queue must not end the
// loops of the next run in the same process.
unsigned g_quitGeneration = 0;
// The queued request has run: a loop started after it would never end.
bool g_quitDelivered = false;
}  // namespace

namespace user_internal {
bool QuitPending() { return g_quitPending; }
bool QuitDelivered() { return g_quitDelivered; }
int QuitCode() { return g_quitCode; }
void ResetQuit() {
  g_quitPending = false;
  g_quitDelivered = false;
  g_quitCode = 0;
  ++g_quitGeneration;
}
}  // namespace user_internal

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->proc) return 0;
  return rec->proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(hwnd) || !QCoreApplication::instance()) return FALSE;
  const WindowLink link(hwnd);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [link, message, wParam, lParam] {
        // A window that died meanwhile never sees the message.
        if (HWND target = link.get()) SendMessageA(target, message, wParam, lParam);
      },
      Qt::QueuedConnection);
  return TRUE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  const bool window = rec->widget && rec->widget->isWindow();
  switch (message) {
    case WM_SETTEXT: {
      const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (window) {
        rec->widget->setWindowTitle(FromUtf8(text));
      } else {
        rec->text = text;
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      const std::string text = window ? ToUtf8(rec->widget->windowTitle()) : rec->text;
      return CopyText(text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window ? ToUtf8(rec->widget->windowTitle()).size() : rec->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The system menu's Close and Alt+F4.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

int RunMessageLoop() {
  if (!QCoreApplication::instance()) return 0;
  // A quit posted before the loop started still lets what was posted
  // before it arrive first.
  if (!g_quitDelivered) QApplication::exec();
  const int code = g_quitCode;
  ResetQuit();
  return code;
}

void PostQuitMessage(int exitCode) {
  g_quitPending = true;
  g_quitCode = exitCode;
  if (!QCoreApplication::instance()) return;
  // Queued behind what was posted before, as a quit message would be; it
  // ends every loop that runs, a modal dialog's included.
  const unsigned generation = g_quitGeneration;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [exitCode, generation] {
        if (!g_quitPending || generation != g_quitGeneration) return;
        g_quitDelivered = true;
        QCoreApplication::exit(exitCode);
      },
      Qt::QueuedConnection);
}

void PumpMessages() {
  if (!QCoreApplication::instance()) return;
  for (int round = 0; round < 2; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
