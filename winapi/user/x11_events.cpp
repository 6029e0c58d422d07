// What the X window system tells us that Qt passes on to no widget: another
// client destroying one of our top-level windows. Such a window is gone for
// good, so its record goes too, by the same path as any destruction; a main
// window that goes that way ends the program as a close does.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>

#include <cstdint>
#include <cstring>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// The X protocol's DestroyNotify event: code 17 in the first byte (the top
// bit marks events sent by a client), the destroyed window at byte 8.
constexpr std::uint8_t kDestroyNotify = 17;
constexpr std::size_t kDestroyedWindowOffset = 8;

class X11EventFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    if ((bytes[0] & 0x7F) != kDestroyNotify) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + kDestroyedWindowOffset, sizeof window);
    for (HWND hwnd : TopLevelWindows()) {
      WindowRecord* rec = Record(hwnd);
      if (!rec || rec->destroying || !rec->widget || !rec->widget->testAttribute(Qt::WA_WState_Created)) continue;
      if (static_cast<std::uint32_t>(rec->widget->internalWinId()) != window) continue;
      // Not inside Qt's own handling of the window system's events: once
      // control is back in the loop.
      const WindowLink link(hwnd);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [link] {
            if (HWND gone = link.get()) DestroyWindow(gone);
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

namespace user_internal {

void InstallX11EventFilter() {
  static X11EventFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance()) return;
  filter = new X11EventFilter;
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

}  // namespace user_internal
