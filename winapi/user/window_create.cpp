// Window classes and creation: the registered classes and the built-in
// control classes, a new record with its widget, and CreateWindowExA's
// messages.
#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <map>

#include "winapi/kernel/text.h"
#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// What a registration leaves behind: CreateWindowExA reads both fields back when it makes a window
// of the class.
struct RegisteredClass {
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
};

// The map is built on first use, so a call made during static initialisation finds it ready. Its
// keys are folded names, so both storing and finding must go through FoldCase.
std::map<std::string, RegisteredClass>& Classes() {
  static std::map<std::string, RegisteredClass> classes;
  return classes;
}

// Class names match without regard to case, by the fold that matches every
// other name, whatever the process's locale; they are kept in upper case.
bool IsBuiltInClass(std::string_view name) {
  for (const char* builtIn : {WC_STATIC, WC_LISTBOX, WC_EDIT, WC_BUTTON}) {
    if (pixdeck::EqualNoCase(name, builtIn)) return true;
  }
  return false;
}

// Position and size arrive in device pixels and are converted to Qt's logical ones. CW_USEDEFAULT
// as the width also overrides the height: on an available area of 1920 by 1080 the window becomes
// 1440 by 810.
void PlaceTopLevel(QWidget* widget, int x, int y, int width, int height) {
  const qreal ratio = PixelRatio(widget);
  if (width == CW_USEDEFAULT) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    widget->resize(avail.width() * 3 / 4, avail.height() * 3 / 4);
  } else {
    // A zero or negative size is raised to one logical pixel before ManagedWindowSize sees it.
    widget->resize(ManagedWindowSize(QSize(std::max(1, ToLogical(width, ratio)), std::max(1, ToLogical(height, ratio))),
                                     ratio));
  }
  // x alone decides the placement: when it is CW_USEDEFAULT, y is ignored and the widget is not
  // moved.
  if (x != CW_USEDEFAULT) widget->move(ToLogical(x, ratio), ToLogical(y, ratio));
  // A hidden window gets no resize event: place the client area now.
  if (auto* top = dynamic_cast<TopLevelWindow*>(widget)) top->Relayout();
}

}  // namespace

// Registering a name again replaces its entry. Windows that already exist keep the old procedure,
// because NewRecord copied it into their record.
BOOL RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return FALSE;
  const std::string_view name = windowClass->lpszClassName;
  if (IsBuiltInClass(name)) return FALSE;
  Classes()[pixdeck::FoldCase(name)] = RegisteredClass{windowClass->lpfnWndProc, windowClass->hIcon};
  return TRUE;
}

namespace {

// Adds the record to the live windows and ties it to its parent. If the parent is not live, the
// record is neither listed as a child nor marked as owned.
HWND NewRecord(WindowKind kind, const std::string& className, DWORD style, DWORD exStyle, WNDPROC proc,
               HWND parent) {
  auto* rec = new WindowRecord;
  rec->kind = kind;
  rec->className = className;
  rec->style = style;
  rec->exStyle = exStyle;
  rec->proc = proc;
  rec->parent = parent;
  AddRecord(rec);
  if (WindowRecord* p = Record(parent)) {
    // The two ties are torn down differently: DestroyWindow reaches children through this list,
    // but finds owned windows by scanning the live windows for the owned flag and a matching
    // parent.
    if (style & WS_CHILD) {
      p->children.push_back(rec);
    } else {
      rec->owned = true;
    }
  }
  return rec;
}

}  // namespace

namespace user_internal {

// Shared by CreateWindowExA and the dialog functions: makes the record and
// its widget, without sending any message.
HWND CreateRecordAndWidget(WindowKind kind, const std::string& className, DWORD exStyle, LPCSTR windowName,
                           DWORD style, int x, int y, int width, int height, HWND parent, int id,
                           WNDPROC proc) {
  // The record must exist before the widget, whose constructor takes the handle to build its link
  // back.
  HWND hwnd = NewRecord(kind, className, style, exStyle, proc, parent);
  hwnd->id = id;
  // Without WS_CHILD there is no Qt parent; a top-level window or dialog is tied to its owner
  // further down, through the transient parent.
  QWidget* parentWidget = (style & WS_CHILD) ? ContentOf(parent) : nullptr;
  QWidget* widget = nullptr;
  switch (kind) {
    case WindowKind::TopLevel: {
      auto* top = new TopLevelWindow(hwnd, (exStyle & WS_EX_CLIENTEDGE) != 0);
      // The content is the client area, not the outer widget that also holds the menu bar. Both
      // widgets are bound to the same record, the outer one after the switch.
      hwnd->content = top->Client();
      Bind(hwnd, top->Client());
      widget = top;
      top->setWindowTitle(FromUtf8(windowName ? windowName : ""));
      break;
    }
    case WindowKind::Child:
    case WindowKind::Form:
      widget = new WindowWidget(hwnd, parentWidget);
      break;
    case WindowKind::Dialog:
      widget = new WindowWidget(hwnd, nullptr);
      // Without the customize hint Qt ignores the others and the desktop adds
      // minimise and maximise buttons that a dialog frame does not have.
      widget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
      widget->setWindowTitle(FromUtf8(windowName ? windowName : ""));
      break;
    case WindowKind::Static:
      widget = CreateStaticWidget(hwnd, parentWidget, windowName);
      break;
    case WindowKind::ListBox:
      widget = CreateListBoxWidget(hwnd, parentWidget);
      break;
    case WindowKind::Edit:
      widget = CreateEditWidget(hwnd, parentWidget, windowName);
      break;
    case WindowKind::Button:
      widget = CreateButtonWidget(hwnd, parentWidget, windowName);
      break;
  }
  hwnd->widget = widget;
  Bind(hwnd, widget);
  RenewAccessible(widget);
  if (kind == WindowKind::Child || kind == WindowKind::Form || kind == WindowKind::Dialog ||
      kind == WindowKind::TopLevel) {
    // Only child windows and forms keep their text in the record here; top-level windows and
    // dialogs have already put it in the widget's title.
    if (windowName && kind != WindowKind::TopLevel && kind != WindowKind::Dialog) hwnd->text = windowName;
  }
  if (kind == WindowKind::TopLevel || kind == WindowKind::Dialog) {
    if (WindowRecord* owner = Record(RootOf(parent))) {
      // Asking for the id forces Qt to create the native window; until then windowHandle() may be
      // null and the transient parent could not be set. An owner without a native window of its
      // own is left unlinked.
      widget->winId();
      if (owner->widget && owner->widget->windowHandle() && widget->windowHandle()) {
        widget->windowHandle()->setTransientParent(owner->widget->windowHandle());
      }
    }
    // This has to come before the size is fixed below, which freezes whatever size the widget has
    // by then.
    PlaceTopLevel(widget, x, y, width, height);
    // A dialog frame has no sizing border: the user cannot resize it.
    if (kind == WindowKind::Dialog && !(style & WS_THICKFRAME)) widget->setFixedSize(widget->size());
  } else {
    const qreal ratio = PixelRatio(widget);
    // Here each CW_USEDEFAULT becomes 0 on its own, unlike in PlaceTopLevel, where x and width
    // each decide for a pair.
    widget->setGeometry(ToLogicalRect(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                                      width == CW_USEDEFAULT ? 0 : width, height == CW_USEDEFAULT ? 0 : height,
                                      ratio));
    // A child stays hidden with its parent until it is shown itself.
    if (!(style & WS_VISIBLE)) widget->hide();
  }
  if (style & WS_DISABLED) widget->setEnabled(false);
  return hwnd;
}

}  // namespace user_internal

// Settles the class, makes the record and widget, sends WM_CREATE and only then shows the window.
// The result is null for an unknown class, a missing application object, an unsuitable parent or
// style, or a window that does not survive WM_CREATE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, LPARAM createParam) {
  if (!className || !QApplication::instance()) return nullptr;
  const std::string name = pixdeck::UpperCase(className);
  WindowKind kind;
  WNDPROC proc = nullptr;
  HICON classIcon = nullptr;
  if (pixdeck::EqualNoCase(className, WC_STATIC)) {
    kind = WindowKind::Static;
    proc = StaticProc;
  } else if (pixdeck::EqualNoCase(className, WC_LISTBOX)) {
    kind = WindowKind::ListBox;
    proc = ListBoxProc;
  } else if (pixdeck::EqualNoCase(className, WC_EDIT)) {
    kind = WindowKind::Edit;
    proc = EditProc;
  } else if (pixdeck::EqualNoCase(className, WC_BUTTON)) {
    kind = WindowKind::Button;
    proc = ButtonProc;
  } else {
    auto it = Classes().find(pixdeck::FoldCase(className));
    if (it == Classes().end()) return nullptr;
    proc = it->second.proc;
    classIcon = it->second.icon;
    kind = (style & WS_CHILD) ? WindowKind::Child : WindowKind::TopLevel;
  }
  // A control or child window needs a parent to live in.
  if ((style & WS_CHILD) && !IsLive(parent)) return nullptr;
  // Only the built-in controls can fail here, as a registered class without WS_CHILD has just
  // become TopLevel.
  if (!(style & WS_CHILD) && kind != WindowKind::TopLevel) return nullptr;

  // The same argument is a control id for a child and a menu handle for a top-level window, so the
  // style must be checked before it is read.
  const int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId)) : 0;
  HWND hwnd = CreateRecordAndWidget(kind, name, exStyle, windowName, style, x, y, width, height, parent, id, proc);
  // Icon and menu are in place before WM_CREATE, so the procedure can already work with them.
  if (kind == WindowKind::TopLevel) {
    if (classIcon) SetWindowIcon(hwnd, classIcon);
    if (menuOrId) SetMenu(hwnd, menuOrId);
  }

  // The structure lives on this stack frame, so a procedure may use the pointer only while it
  // handles WM_CREATE. Positions and sizes are passed as the caller gave them, CW_USEDEFAULT
  // included.
  CREATESTRUCTA create{};
  create.lpCreateParams = createParam;
  create.hMenu = menuOrId;
  create.hwndParent = parent;
  create.cx = width;
  create.cy = height;
  create.x = x;
  create.y = y;
  create.style = style;
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;
  // A procedure that refuses creation with -1 still gets WM_DESTROY and WM_NCDESTROY, which
  // DestroyWindow sends.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The handler may have destroyed the window itself, which frees the record, so the handle must
  // not be dereferenced before this check.
  if (!IsLive(hwnd)) return nullptr;
  // Showing comes last, so that controls made during WM_CREATE are there when the window first
  // appears.
  if (style & WS_VISIBLE) {
    if (QWidget* widget = hwnd->widget) widget->show();
  }
  return hwnd;
}
