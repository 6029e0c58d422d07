// Showing, hiding and enabling windows.
#include <QApplication>
#include <QWidget>

#include "winapi/user/window_record.h"

using namespace user_internal;

BOOL ShowWindow(HWND hwnd, int showCommand) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  QWidget* widget = rec->widget;
  const BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
  const bool window = widget->isWindow();
  switch (showCommand) {
    case SW_HIDE:
      widget->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      window ? widget->showMinimized() : widget->show();
      break;
    case SW_SHOWMAXIMIZED:
      window ? widget->showMaximized() : widget->show();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      window && (widget->isMinimized() || widget->isMaximized()) ? widget->showNormal() : widget->show();
      break;
    default:
      widget->show();
      break;
  }
  if (window && showCommand != SW_HIDE && showCommand != SW_MINIMIZE && showCommand != SW_SHOWMINIMIZED) {
    widget->raise();
    widget->activateWindow();
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec && rec->widget && rec->widget->isVisible() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  const BOOL wasDisabled = rec->widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
  // A disabled window cannot keep the keyboard: it is told that it lost the
  // activation while the focus is still where the user left it, so that it
  // can note the place.
  if (!enable && rec->widget->isWindow()) TellActivation(hwnd, false);
  rec->widget->setEnabled(enable != FALSE);
  // Enabled again while the desktop still counts it active (nothing else
  // came up over it): it has the keyboard back at once.
  if (enable && rec->widget->isWindow() && QApplication::activeWindow() == rec->widget) TellActivation(hwnd, true);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  return rec->widget->testAttribute(Qt::WA_ForceDisabled) ? FALSE : TRUE;
}
