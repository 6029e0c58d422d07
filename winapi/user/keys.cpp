// Keys: every key press of the application is offered once to the
// pre-translate hook before any widget sees it; accelerator tables turn
// matching keys into commands.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <map>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

PreTranslateProc g_hook = nullptr;

// The modifiers of the key being offered; outside a key message IsKeyDown
// asks the window system.
struct KeyContext {
  bool active = false;
  Qt::KeyboardModifiers modifiers;
};
KeyContext g_key;

// What became of the shortcut-override of the key press now under way, so
// that the key press that follows it is not offered a second time.
struct PendingPress {
  bool valid = false;
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  bool eaten = false;
};
PendingPress g_pending;

// The event last offered: Qt hands an unaccepted key event on to each
// parent in turn, and each hand-over passes the application's filter again.
const QEvent* g_lastEvent = nullptr;
QEvent::Type g_lastType = QEvent::None;
QPointer<QWidget> g_lastReceiver;

constexpr Qt::KeyboardModifiers kModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

WORD VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
  }
}

bool IsHandOver(const QEvent* event, QObject* receiver) {
  if (event != g_lastEvent || event->type() != g_lastType || !g_lastReceiver) return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  return widget && widget->isAncestorOf(g_lastReceiver);
}

// Offers one key press to the hook; true when the hook ate it.
bool Offer(QKeyEvent* event, QWidget* receiver) {
  const WORD vk = VirtualKey(event->key());
  if (!g_hook || vk == 0) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & kModifierMask;
  HWND target = FindWindowOf(QApplication::focusWidget());
  if (!target) target = FindWindowOf(receiver);
  if (!target) target = GetActiveWindow();
  MSG msg{target, (modifiers & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 0};
  // The hook may run a modal dialog with keys of its own: keep ours.
  const KeyContext saved = g_key;
  g_key = KeyContext{true, modifiers};
  const bool eaten = g_hook(&msg) != FALSE;
  g_key = saved;
  return eaten;
}

// A close request to a top-level window: to one of ours as the system
// menu's Close, to a box or dialog of Qt's own as its close box.
void CloseWindow(QWidget* window) {
  if (!window) return;
  if (HWND hwnd = FindWindowOf(window); hwnd && Record(hwnd)->widget == window) {
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    window->close();
  }
}

// The window-system menu of a window without a desktop that offers one:
// Close, as Alt+F4 does.
void ShowSystemMenu(QWidget* window) {
  auto* menu = new QMenu(window);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* close = menu->addAction(QStringLiteral("&Close\tAlt+F4"));
  const QPointer<QWidget> target(window);
  QObject::connect(close, &QAction::triggered, menu, [target] { CloseWindow(target); });
  QWidget* client = window;
  if (HWND hwnd = FindWindowOf(window); hwnd && Record(hwnd)->content) client = Record(hwnd)->content;
  menu->popup(client->mapToGlobal(QPoint(0, 0)));
}

// What the window system does with a key that Alt holds and that neither
// the hook nor a mnemonic took: Alt+F4 asks the active window to close,
// Alt+Space opens its system menu, and any other character goes nowhere, so
// that no edit field ever types it. True when the key was used up here.
bool DefaultAltKey(QKeyEvent* event, QWidget* receiver) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & kModifierMask;
  // Control with Alt is how some keyboards type their third-level
  // characters; an open menu takes Alt with its items' letters itself.
  if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier)) return false;
  if (QApplication::activePopupWidget() || qobject_cast<QMenu*>(receiver)) return false;
  // The window that the key went to is the one that has the keyboard.
  QWidget* window = receiver ? receiver->window() : QApplication::activeWindow();
  if (event->key() == Qt::Key_F4 && modifiers == Qt::AltModifier) {
    CloseWindow(window);
    return window != nullptr;
  }
  if (event->key() == Qt::Key_Space && modifiers == Qt::AltModifier) {
    if (window) ShowSystemMenu(window);
    return true;
  }
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

class KeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
      if (g_pending.valid && g_pending.key == key->key()) g_pending.valid = false;
      // The press is over; a later one may sit at the same address and go
      // to a widget that encloses this one, and must not pass for a hand-over.
      g_lastEvent = nullptr;
      g_lastReceiver = nullptr;
      return false;
    }
    // The window's own delivery precedes the one to the focused widget.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || IsHandOver(event, receiver)) return false;
    g_lastEvent = event;
    g_lastType = type;
    g_lastReceiver = widget;

    const Qt::KeyboardModifiers modifiers = key->modifiers() & kModifierMask;
    if (type == QEvent::KeyPress && g_pending.valid && g_pending.key == key->key() &&
        g_pending.modifiers == modifiers) {
      g_pending.valid = false;
      if (!g_pending.eaten && !DefaultAltKey(key, widget)) return false;
      key->accept();
      return true;
    }
    const bool eaten = Offer(key, widget);
    if (type == QEvent::ShortcutOverride) g_pending = PendingPress{true, key->key(), modifiers, eaten};
    if (!eaten && (type != QEvent::KeyPress || !DefaultAltKey(key, widget))) return false;
    // An accepted override keeps Qt's shortcuts out; the key press that
    // follows is then swallowed above.
    key->accept();
    return true;
  }
};

}  // namespace

namespace user_internal {

void InstallKeyFilter() {
  static QPointer<KeyFilter> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new KeyFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace user_internal

void SetPreTranslateHook(PreTranslateProc hook) { g_hook = hook; }

BOOL IsKeyDown(WORD virtualKey) {
  const Qt::KeyboardModifiers modifiers =
      g_key.active ? g_key.modifiers : QGuiApplication::queryKeyboardModifiers();
  switch (virtualKey) {
    case VK_SHIFT: return (modifiers & Qt::ShiftModifier) ? TRUE : FALSE;
    case VK_CONTROL: return (modifiers & Qt::ControlModifier) ? TRUE : FALSE;
    case VK_MENU: return (modifiers & Qt::AltModifier) ? TRUE : FALSE;
    default: return FALSE;
  }
}

HACCEL LoadAcceleratorsA(int resourceId) {
  // A table is loaded once and shared, as the old system shares resources.
  static std::map<int, AcceleratorRecord*> loaded;
  if (auto it = loaded.find(resourceId); it != loaded.end()) return it->second;
  for (const auto& entry : ProgramResources().accelerators) {
    if (entry.id != resourceId || !entry.resource) continue;
    auto* table = new AcceleratorRecord;
    table->entries.assign(entry.resource->begin(), entry.resource->end());
    loaded[resourceId] = table;
    return table;
  }
  return nullptr;
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message) {
  if (!IsLive(window) || !table || !message) return FALSE;
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return FALSE;
  const bool shift = IsKeyDown(VK_SHIFT);
  const bool control = IsKeyDown(VK_CONTROL);
  const bool alt = IsKeyDown(VK_MENU);
  for (const AcceleratorTemplate& entry : table->entries) {
    // FIXME: entries given as characters (without FVIRTKEY) are not matched.
    if (!(entry.fVirt & FVIRTKEY) || entry.key != message->wParam) continue;
    if (shift != ((entry.fVirt & FSHIFT) != 0) || control != ((entry.fVirt & FCONTROL) != 0) ||
        alt != ((entry.fVirt & FALT) != 0)) {
      continue;
    }
    SendMessageA(window, WM_COMMAND, MAKELONG(entry.cmd, CMD_FROM_ACCELERATOR), 0);
    return TRUE;
  }
  return FALSE;
}
