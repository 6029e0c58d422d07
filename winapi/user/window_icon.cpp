// The icon that a top-level window shows in its title bar and task entry.
#include <QWidget>

#include "winapi/user/window_record.h"

using namespace user_internal;

HICON GetWindowIcon(HWND window) {
  WindowRecord* rec = Record(window);
  return rec ? rec->icon : nullptr;
}

BOOL SetWindowIcon(HWND window, HICON icon) {
  WindowRecord* rec = Record(window);
  if (!rec || !rec->widget || !rec->widget->isWindow()) return FALSE;
  rec->icon = icon;
  rec->widget->setWindowIcon(ToQIcon(icon));
  return TRUE;
}
