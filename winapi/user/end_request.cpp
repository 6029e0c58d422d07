// Requests from outside to end the program: SIGTERM, SIGINT and SIGHUP.
// The signal handler only writes a byte into a socket pair; the
// user-interface thread reads it from its event loop and hands the request
// to the hook there, so the program ends by its own ordinary path.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "winapi/user/window_record.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_sockets[2] = {-1, -1};  // [0] written by the handler, [1] read by the user-interface thread
volatile std::sig_atomic_t g_ending = 0;
EndRequestProc g_hook = nullptr;
QSocketNotifier* g_notifier = nullptr;

void OnSignal(int signalNumber) {
  if (g_ending) {
    // The first request is still being handled (or hangs): this one ends
    // the process at once, as the signal does by default.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    return;
  }
  g_ending = 1;
  const int saved = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(g_sockets[0], &byte, 1);
  errno = saved;
}

void Deliver() {
  char buffer[16];
  while (read(g_sockets[1], buffer, sizeof buffer) > 0) {
  }
  if (g_hook) {
    g_hook();
  } else {
    PostQuitMessage(0);
  }
}

}  // namespace

namespace user_internal {

void InstallEndRequests() {
  if (g_sockets[0] < 0) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0) return;
    fcntl(g_sockets[0], F_SETFL, O_NONBLOCK);
    fcntl(g_sockets[1], F_SETFL, O_NONBLOCK);
  }
  if (!g_notifier && QCoreApplication::instance()) {
    g_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { Deliver(); });
    QObject::connect(g_notifier, &QObject::destroyed, [] { g_notifier = nullptr; });
  }
  g_ending = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
}

void RemoveEndRequests() {
  for (int signalNumber : kSignals) std::signal(signalNumber, SIG_DFL);
  if (g_sockets[1] >= 0) {
    char buffer[16];
    while (read(g_sockets[1], buffer, sizeof buffer) > 0) {
    }
  }
  g_ending = 0;
}

}  // namespace user_internal

void SetEndRequestHook(EndRequestProc hook) { g_hook = hook; }

BOOL InModalLoop() {
  // The message loop is the first loop; any loop above it is a modal one.
  return QThread::currentThread()->loopLevel() > 1 ? TRUE : FALSE;
}
