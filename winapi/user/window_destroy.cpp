// Destroying windows: owned pop-ups first, WM_DESTROY down the tree and
// WM_NCDESTROY up it, then the records freed and the widgets deleted once
// control is back in the event loop.
#include <QEventLoop>
#include <QWidget>

#include <algorithm>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

void SendDestroyTree(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    if (IsLive(child)) SendDestroyTree(child);
  }
}

void SendNcDestroyTree(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    if (IsLive(child)) SendNcDestroyTree(child);
  }
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
}

void MarkDestroying(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  rec->destroying = true;
  for (HWND child : rec->children) MarkDestroying(child);
}

}  // namespace

namespace user_internal {

void FreeTree(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  for (HWND child : rec->children) FreeTree(child);
  if (rec->kind == WindowKind::TopLevel && rec->menu) DestroyMenuTree(rec->menu);
  RemoveRecord(hwnd);
  delete rec;
}

}  // namespace user_internal

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return FALSE;
  if (rec->destroying) return TRUE;
  // Owned pop-ups go before their owner, as they cannot outlive it.
  for (HWND other : std::vector<HWND>(LiveWindows())) {
    WindowRecord* o = Record(other);
    if (o && o->owned && o->parent == hwnd) DestroyWindow(other);
  }
  if (!IsLive(hwnd) || hwnd->destroying) return TRUE;
  MarkDestroying(hwnd);
  // A modal loop must not go on running over a window that is gone.
  if (ModalRun* modal = rec->dialog.modal) {
    modal->ended = true;
    if (modal->loop) modal->loop->exit(0);
    rec->dialog.modal = nullptr;
  }
  SendDestroyTree(hwnd);
  SendNcDestroyTree(hwnd);
  if (!IsLive(hwnd)) return TRUE;
  if (WindowRecord* parent = Record(rec->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  QPointer<QWidget> widget = rec->widget;
  FreeTree(hwnd);
  if (widget) {
    // The widget may be inside one of its own events (a click, a close
    // request): delete it once control is back in the event loop.
    widget->hide();
    widget->deleteLater();
  }
  return TRUE;
}
