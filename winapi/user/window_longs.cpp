// The values a window keeps (procedure, id, styles, user data) and its
// relations: parent, dialog items, children, class.
#include <QWidget>

#include "winapi/user/window_record.h"

using namespace user_internal;

// Reads and changes the values in a window's record and answers questions about its relatives. The
// setter gets the previous value through the getter, so both share one view of each index. A
// result of 0 can mean a dead handle, an unknown index or a stored zero.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(rec->proc);
    case GWLP_ID:
      return rec->id;
    case GWL_STYLE: {
      // Visibility and enabling are taken from the widget, not the stored bits. Both tests look at
      // the window's own state: a child that is not itself hidden keeps WS_VISIBLE under a hidden
      // parent.
      DWORD style = rec->style & ~(WS_VISIBLE | WS_DISABLED);
      if (rec->widget && !rec->widget->isHidden()) style |= WS_VISIBLE;
      if (rec->widget && rec->widget->testAttribute(Qt::WA_ForceDisabled)) style |= WS_DISABLED;
      return static_cast<LONG_PTR>(style);
    }
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(rec->exStyle);
    case GWLP_USERDATA:
      return rec->userData;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is ignored, yet the current one is still returned.
      if (value) rec->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      rec->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      // Only the record changes here; the widget is neither shown, hidden nor disabled.
      rec->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      rec->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      rec->userData = value;
      break;
    default:
      return 0;
  }
  return old;
}

// ================================================================== relations

HWND GetParent(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  // For an owned pop-up this is its owner.
  return rec && Record(rec->parent) ? rec->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  WindowRecord* rec = Record(dialog);
  if (!rec) return nullptr;
  // Searches direct children only; with duplicate ids the first in the list wins.
  for (HWND child : rec->children) {
    if (child->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec ? rec->id : 0;
}

std::vector<HWND> GetChildWindows(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  // The caller gets a copy, which stays valid to iterate while windows are destroyed, though its
  // handles may die.
  return rec ? rec->children : std::vector<HWND>{};
}

std::string GetClassNameOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec ? rec->className : std::string();
}
