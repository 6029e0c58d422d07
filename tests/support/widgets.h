// For tests and benchmarks only: the Qt widget behind a window and back, so
// that they can drive the real widgets with Qt's test functions, and the
// activation they wait for before typing.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/user/window_record.h"

// The entries of a list box, in the order shown.
inline std::vector<std::string> ListBoxEntries(HWND list) {
  std::vector<std::string> entries;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    entries.push_back(text);
  }
  return entries;
}

// The widget behind a window, as an opaque pointer; null for a dead handle.
inline void* WidgetOf(HWND hwnd) {
  WindowRecord* rec = user_internal::Record(hwnd);
  return rec ? static_cast<void*>(rec->widget.data()) : nullptr;
}

// The window that a widget belongs to: itself or its nearest ancestor that
// stands for one.
inline HWND WindowFromWidget(void* widget) { return user_internal::FindWindowOf(static_cast<QWidget*>(widget)); }

// Returns once the window system says that `widget`'s window is the active
// one. Activation comes as a window-system event: the wait is for that event,
// however long a loaded machine takes to deliver it, never for a time. False
// when the events ran out without it.
inline bool WaitUntilActive(QWidget* widget) {
  const auto active = [widget] { return QApplication::activeWindow() == widget->window(); };
  for (int round = 0; round < 1000 && !active(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return active();
}

// Shows and activates a top-level widget, then waits as above.
inline bool ActivateAndWait(QWidget* widget) {
  widget->show();
  widget->activateWindow();
  return WaitUntilActive(widget);
}

// The watches below that have not found their window yet, whatever they
// look for, so that a run can fail and end them all.
class PendingWatch : public QObject {
 public:
  PendingWatch() { Pending().push_back(this); }
  ~PendingWatch() override {
    auto& pending = Pending();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
  }
  // Deletes the watches that are left; returns how many there were.
  static int FailPending() {
    int left = 0;
    for (; !Pending().empty(); ++left) delete Pending().front();
    return left;
  }

 private:
  static std::vector<PendingWatch*>& Pending() {
    static std::vector<PendingWatch*> pending;
    return pending;
  }
};

// Runs `step` from the event loop once `find` finds the window it looks for,
// e.g. a dialog that a posted command opens. It looks now and each time a
// widget is shown or activated, once that event is done; other windows that
// come up first (a popup menu, a list's pop-up) are passed over. No time is
// waited: a watch whose window never came is ended by FailPending.
template <typename Window>
class ShownWatch : public PendingWatch {
 public:
  ShownWatch(std::function<Window()> find, std::function<void(Window)> step)
      : find_(std::move(find)), step_(std::move(step)) {
    qApp->installEventFilter(this);
    Look();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool shownOrActivated = event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
    if (shownOrActivated && object->isWidgetType()) Look();
    return false;
  }

 private:
  void Look() {
    if (looking_) return;
    looking_ = true;
    QPointer<ShownWatch> self(this);
    QTimer::singleShot(0, qApp, [self] {
      if (!self) return;
      self->looking_ = false;
      if (Window window = self->find_()) {
        auto step = std::move(self->step_);
        delete self.data();
        step(window);
      }
    });
  }

  std::function<Window()> find_;
  std::function<void(Window)> step_;
  bool looking_ = false;
};
