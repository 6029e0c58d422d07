// Starting and stopping the window system: the Qt application, the filters
// that every window depends on, and the clean-up that lets a next run in the
// same process start afresh.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>

#include <dlfcn.h>

#include <algorithm>
#include <thread>

#include "winapi/cpus.h"
#include "winapi/kernel/folder_listing.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {
int g_argc = 1;
char g_arg0[] = "pixdeck";
char* g_argv[] = {g_arg0, nullptr};

// The font database reads the system's font configuration at the first text
// it measures, a good part of the whole start (fontconfig parses its files).
// Nothing before that needs it, so it is read on a thread of its own while
// the application connects to the display, once in the process. Without
// fontconfig (a Qt built without it) there is nothing to read ahead. The
// thread is joined before the first window, however the start goes.
// With two CPUs or fewer it would only take turns with the start itself and
// the X server (the start is no sooner), and what fontconfig leaves would
// stay in a memory pool of the thread's own that the program never reuses:
// then Qt reads the configuration when it needs it, as without the thread.
std::jthread ReadFontConfiguration() {
  static bool read = false;
  if (read || QCoreApplication::instance()) return {};
  read = true;
  // The affinity first: the control groups' quota takes files to read.
  if (pixdeck::AffinityCpus() <= 2 || pixdeck::CpusOfProcess() <= 2) return {};
  using Init = int (*)();
  const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
  if (init == nullptr) return {};
  try {
    return std::jthread([init] { init(); });
  } catch (...) {
    return {};  // no thread to be had: Qt reads it when it needs it
  }
}

}  // namespace

BOOL InitWindowSystem(int argc, char** argv) {
  std::jthread fontConfiguration = ReadFontConfiguration();
  if (!QApplication::instance()) {
    // Qt keeps references to argc and argv for the application's lifetime.
    static int storedArgc = argc;
    if (argc > 0 && argv) {
      new QApplication(storedArgc, argv);
    } else {
      new QApplication(g_argc, g_argv);
    }
  }
  if (fontConfiguration.joinable()) fontConfiguration.join();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFocusCues();
  InstallAccessibility();
  InstallKeyFilter();
  InstallX11EventFilter();
  InstallEndRequests();
  // A folder's listing is kept for the one user action that lists it more
  // than once; when the system goes back to waiting, the action is over.
  static QPointer<QAbstractEventDispatcher> connected;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher != nullptr && connected != dispatcher) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { ForgetFolderListings(); });
    connected = dispatcher;
  }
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
