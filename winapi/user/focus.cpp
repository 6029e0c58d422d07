// Focus, activation and close requests: which control has the keyboard,
// which window is active and told so, and the desktop's requests to close
// a window.
#include <QApplication>
#include <QWidget>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace user_internal {

void RequestClose(HWND hwnd) {
  WindowRecord* rec = Record(RootOf(hwnd));
  // A window that a modal dialog or box has disabled takes no close request:
  // the one over it has to be closed first.
  if (!rec || !rec->widget || !rec->widget->isEnabled()) return;
  SendMessageA(rec, WM_CLOSE, 0, 0);
}

void TellActivation(HWND hwnd, bool active) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->destroying || rec->activeTold == active) return;
  rec->activeTold = active;
  SendMessageA(hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void InstallFocusCues() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  // The focused control always shows its focus cue, as on the old desktop,
  // not only after a key moved the focus there (Qt's styles otherwise hide
  // it after a click or a focus the program set).
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
    if (now && FindWindowOf(now)) now->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
  });
}

}  // namespace user_internal

HWND SetFocus(HWND hwnd) {
  HWND previous = GetFocus();
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return previous;
  QWidget* widget = rec->widget;
  if (widget->isWindow()) {
    widget->activateWindow();
    if (rec->content) rec->content->setFocus(Qt::OtherFocusReason);
  } else {
    widget->setFocus(Qt::OtherFocusReason);
  }
  return previous;
}

HWND GetFocus() {
  return FindWindowOf(QApplication::focusWidget());
}

HWND GetActiveWindow() {
  return FindWindowOf(QApplication::activeWindow());
}

BOOL SetForegroundWindow(HWND hwnd) {
  WindowRecord* rec = Record(RootOf(hwnd));
  if (!rec || !rec->widget) return FALSE;
  rec->widget->raise();
  rec->widget->activateWindow();
  return TRUE;
}

