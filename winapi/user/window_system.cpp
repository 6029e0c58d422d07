// Starting and stopping the window system: the Qt application, the filters
// that every window depends on, and the clean-up that lets a next run in the
// same process start afresh.
#include <QApplication>

#include <algorithm>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {
int g_argc = 1;
char g_arg0[] = "pixdeck";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

BOOL InitWindowSystem(int argc, char** argv) {
  if (!QApplication::instance()) {
    // Qt keeps references to argc and argv for the application's lifetime.
    static int storedArgc = argc;
    if (argc > 0 && argv) {
      new QApplication(storedArgc, argv);
    } else {
      new QApplication(g_argc, g_argv);
    }
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFocusCues();
  InstallAccessibility();
  InstallKeyFilter();
  InstallX11EventFilter();
  InstallEndRequests();
  InstallDisplayLostWatch();
  return TRUE;
}

void ShutdownWindowSystem() {
  // Top-level windows and pop-ups take their children with them.
  for (;;) {
    const auto& order = LiveWindows();
    auto it = std::find_if(order.begin(), order.end(), [](HWND h) { return !(h->style & WS_CHILD); });
    if (it == order.end()) it = order.begin();
    if (it == order.end()) break;
    HWND hwnd = *it;
    DestroyWindow(hwnd);
    // A record that would not go (its destruction already under way) must
    // not keep this loop turning.
    if (IsLive(hwnd)) FreeTree(hwnd);
  }
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RemoveEndRequests();
  ResetQuit();
}
