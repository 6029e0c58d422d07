// The display going away under the program: the X server killed, the
// Wayland compositor gone. Qt's platform plugins then end the process on
// the spot (X11 through exit(1), Wayland through _exit(1)), from inside
// their own event handling, after one warning that says why. That warning
// is the last moment the program has: the hook runs there, once, so that
// what the program keeps on disk is written before the process ends.
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "winapi/user/window_record.h"

namespace {

std::mutex g_lock;  // held while the hook runs
DisplayLostProc g_hook = nullptr;
bool g_told = false;
QtMessageHandler g_previous = nullptr;

// The platform plugins' own words as they give up on the connection.
bool SaysTheDisplayIsGone(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection broke"));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool gone = type == QtWarningMsg && SaysTheDisplayIsGone(message);
  if (gone) {
    // Several of the window system's threads may find the connection gone
    // at once, and the first to return ends the process: each waits here
    // until the hook has done its work.
    const std::lock_guard<std::mutex> lock(g_lock);
    if (!g_told && g_hook) {
      g_told = true;
      g_hook();
    }
  }
  if (g_previous) g_previous(type, context, message);
  // The plugins' own ends differ by version (Qt 6.8's Wayland plugin exits
  // with -1, status 255): the process ends here, with 1 on every version.
  if (gone) {
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

}  // namespace

namespace user_internal {

void InstallDisplayLostWatch() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A write to an X server that has just gone would otherwise end the
  // process by SIGPIPE before the plugin's warning, and with it the hook,
  // is reached: the write fails instead and the plugin finds the connection
  // broken. Programs started later get the default back (the program start
  // resets it).
  std::signal(SIGPIPE, SIG_IGN);
  g_previous = qInstallMessageHandler(OnMessage);
}

}  // namespace user_internal

void SetDisplayLostHook(DisplayLostProc hook) {
  const std::lock_guard<std::mutex> lock(g_lock);
  g_told = false;
  g_hook = hook;
}
