// Window records and the windows behind them: creation, destruction, styles,
// texts, geometry in device pixels, focus and activation.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "winapi/kernel/text.h"
#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// The procedure is copied into each record made from the class, and the icon goes to its top-level
// windows. The icon may be null; RegisterClassA refuses a null procedure.
struct RegisteredClass {
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
};

// Membership here is what makes a handle live: NewRecord adds the record's address and FreeTree
// removes it. The function-local static is built on first use, so it does not depend on the
// initialization order of other globals.
std::unordered_map<HWND, std::uint64_t>& Registry() {
  static std::unordered_map<HWND, std::uint64_t> registry;
  return registry;
}

// Creation order of the live records, so that shutdown and owner searches
// walk them predictably.
std::vector<HWND>& CreationOrder() {
  // Must change in step with Registry(), since several loops dereference these entries without a
  // liveness check.
  static std::vector<HWND> order;
  return order;
}

// Keys are names passed through UpperCase, so a lookup has to fold its name the same way first.
std::map<std::string, RegisteredClass>& Classes() {
  static std::map<std::string, RegisteredClass> classes;
  return classes;
}

// The allocator may give a new record the address of a deleted one. The serial tells the two
// apart, and starting at 1 leaves 0 for a WindowLink made from a null handle.
std::uint64_t g_nextSerial = 1;
// Dynamic property names under which Bind leaves the record's address and serial on a widget, for
// FindWindowOf to read back.
const char* const kRecordProperty = "pixdeckWindow";
const char* const kSerialProperty = "pixdeckSerial";

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a signed char above 127 would give.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The four numbers are rounded separately, so the far edge can differ from a rounded device edge.
// At ratio 1.5, x 1 and width 1 become 1 and 1 and end at 2, while device edge 2 alone rounds to
// 1.
QRect ToLogicalRect(int x, int y, int width, int height, qreal ratio) {
  return QRect(ToLogical(x, ratio), ToLogical(y, ratio), ToLogical(width, ratio), ToLogical(height, ratio));
}

// Tells a parent before its children. The record is looked up after the message, because the
// handler may have changed what is alive.
void SendDestroyTree(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  // Handlers can add or remove children during the walk, so it runs over a copy and checks each
  // handle again.
  for (HWND child : std::vector<HWND>(rec->children)) {
    if (IsLive(child)) SendDestroyTree(child);
  }
}

// Runs the opposite way to SendDestroyTree: the children are told first, then the window itself.
void SendNcDestroyTree(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    if (IsLive(child)) SendNcDestroyTree(child);
  }
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
}

// Flags the whole subtree before any message goes out. A nested DestroyWindow on a flagged window
// then returns at once, and Notify and the resize handlers stay quiet.
void MarkDestroying(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  rec->destroying = true;
  for (HWND child : rec->children) MarkDestroying(child);
}

// Frees descendants before the record and sends no window messages. It leaves the parent's child
// list alone, so DestroyWindow unlinks the record first.
void FreeTree(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return;
  for (HWND child : rec->children) FreeTree(child);
  // The widget can outlive its record until its deferred deletion. An invalid QVariant removes the
  // property, so FindWindowOf passes over this widget and goes on to its parents.
  if (rec->widget) {
    rec->widget->setProperty(kRecordProperty, QVariant());
  }
  // A menu still attached to a top-level window is destroyed along with it.
  if (rec->kind == WindowKind::TopLevel && rec->menu) DestroyMenuTree(rec->menu);
  Registry().erase(hwnd);
  auto& order = CreationOrder();
  order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
  delete rec;
}

// Width alone selects the default size, in which case height is ignored, and x alone selects the
// default position. An available area of 1920 by 1040 gives a default size of 1440 by 780.
void PlaceTopLevel(QWidget* widget, int x, int y, int width, int height) {
  const qreal ratio = PixelRatio(widget);
  if (width == CW_USEDEFAULT) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    widget->resize(avail.width() * 3 / 4, avail.height() * 3 / 4);
  } else {
    widget->resize(std::max(1, ToLogical(width, ratio)), std::max(1, ToLogical(height, ratio)));
  }
  if (x != CW_USEDEFAULT) widget->move(ToLogical(x, ratio), ToLogical(y, ratio));
  // A hidden window gets no resize event: place the client area now.
  if (auto* top = dynamic_cast<TopLevelWindow*>(widget)) top->Relayout();
}

}  // namespace

// ===================================================================== widgets

TopLevelWindow::TopLevelWindow(HWND hwnd, bool clientEdge) : link_(hwnd) {
  // The nesting is window, frame, client area. The client area gets the same handle as the window,
  // so both report to one record.
  frame_ = new QFrame(this);
  frame_->setFrameStyle(clientEdge ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
  client_ = new ClientArea(hwnd, frame_);
}

// The window becomes the bar's parent and so its owner. A replaced bar is deleted later, in case
// the call comes from one of its own events; null removes the bar and gives its height back to the
// client area.
void TopLevelWindow::SetMenuBar(QMenuBar* bar) {
  if (menuBar_ && menuBar_ != bar) menuBar_->deleteLater();
  menuBar_ = bar;
  if (bar) {
    bar->setParent(this);
    // setParent hides a widget, so the bar has to be shown again.
    bar->show();
    RenewAccessible(bar);
  }
  Relayout();
}

// Stacks the parts by hand: menu bar on top, frame below it, client area inset by the frame's
// width. With a window of 800 by 600, a bar 25 high and a frame width of 2, the frame is 800 by
// 575 and the client area 796 by 571.
void TopLevelWindow::Relayout() {
  // The frame's width is known only once the style has seen it.
  frame_->ensurePolished();
  int top = 0;
  if (menuBar_) {
    // A narrow window can wrap the bar onto more rows, so its height depends on the width. The
    // size hint serves when heightForWidth has no positive answer.
    const int h = menuBar_->heightForWidth(width()) > 0 ? menuBar_->heightForWidth(width())
                                                         : menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), h);
    top = h;
  }
  frame_->setGeometry(0, top, width(), std::max(0, height() - top));
  const int fw = frame_->frameWidth();
  client_->setGeometry(fw, fw, std::max(0, frame_->width() - 2 * fw), std::max(0, frame_->height() - 2 * fw));
}

void TopLevelWindow::resizeEvent(QResizeEvent*) { Relayout(); }

bool TopLevelWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    // The link gives null once the record is freed, which can happen while this widget still
    // awaits deletion.
    if (HWND hwnd = link_.get()) TellActivation(hwnd, event->type() == QEvent::WindowActivate);
  }
  return QWidget::event(event);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The window decides for itself whether a close request closes it.
  event->ignore();
  if (HWND hwnd = link_.get()) RequestClose(hwnd);
}

// WM_SIZE for a top-level window comes from its client area, so the message carries the client
// size without menu bar and frame. On a visible window, Relayout can trigger it during its
// setGeometry call.
void ClientArea::resizeEvent(QResizeEvent*) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->destroying) return;
  const qreal ratio = PixelRatio(this);
  // Width goes in the low word and height in the high word, in device pixels: 400 by 300 logical
  // at ratio 1.5 is sent as 600 by 450.
  SendMessageA(hwnd, WM_SIZE, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(ToDevice(width(), ratio)),
                                            static_cast<WORD>(ToDevice(height(), ratio)))));
}

void WindowWidget::resizeEvent(QResizeEvent*) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->destroying) return;
  // The scroll area is fitted before WM_SIZE goes out, so a handler finds it at the new size. For
  // such a window the message carries the area left beside the scroll bars.
  if (rec->scroll) rec->scroll->setGeometry(rect());
  RECT client{};
  GetClientRect(hwnd, &client);
  SendMessageA(hwnd, WM_SIZE, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
}

bool WindowWidget::event(QEvent* event) {
  // This class also serves child windows, and Qt passes activation events down to child widgets.
  // Without isWindow() a child would report an activation that belongs to its top-level window.
  if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) && isWindow()) {
    if (HWND hwnd = link_.get()) TellActivation(hwnd, event->type() == QEvent::WindowActivate);
  }
  return QWidget::event(event);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (HWND hwnd = link_.get()) RequestClose(hwnd);
}

// A key arrives here when this widget has the focus or the focused child left the key unaccepted.
// Dialogs and forms offer it to HandleDialogKey first; an unhandled key goes to the base class,
// which lets it travel on to the parent.
void WindowWidget::keyPressEvent(QKeyEvent* event) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  if (rec && (rec->kind == WindowKind::Dialog || rec->kind == WindowKind::Form) &&
      HandleDialogKey(hwnd, event->key())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The handle must be null or live here, since its serial is read.
WindowLink::WindowLink(HWND hwnd) : hwnd_(hwnd), serial_(hwnd ? hwnd->serial : 0) {}

// Liveness is checked first, because reading the serial of a freed record would be undefined. The
// serial then rejects a newer record at the same address.
HWND WindowLink::get() const {
  if (!IsLive(hwnd_)) return nullptr;
  return hwnd_->serial == serial_ ? hwnd_ : nullptr;
}

// ==================================================================== internal

namespace user_internal {

// Includes owned pop-ups, as the stored style alone decides. The result is a copy, so a caller can
// destroy windows while walking it.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  for (HWND hwnd : CreationOrder()) {
    if (!(hwnd->style & WS_CHILD)) windows.push_back(hwnd);
  }
  return windows;
}

// Looks up the address without reading through it, so a handle to a freed record may be passed. A
// newer record at that address also passes, which is why WindowLink and FindWindowOf compare
// serials too.
bool IsLive(HWND hwnd) { return hwnd && Registry().count(hwnd) != 0; }

// A handle is the record's own address, so this returns its argument or null. The result holds
// only until something runs that may destroy the window, such as a sent message.
WindowRecord* Record(HWND hwnd) { return IsLive(hwnd) ? hwnd : nullptr; }

// A top-level window is bound twice, on its outer widget and on its client area, so a search from
// either finds the same handle.
void Bind(HWND hwnd, QWidget* widget) {
  widget->setProperty(kRecordProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
  widget->setProperty(kSerialProperty, QVariant::fromValue(static_cast<qulonglong>(hwnd->serial)));
}

// Climbs to the nearest bound ancestor, so an unbound inner part such as a scroll viewport leads
// to its window. A stale binding is skipped and the climb goes on.
HWND FindWindowOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(kRecordProperty);
    if (!value.isValid()) continue;
    HWND hwnd = reinterpret_cast<HWND>(value.value<quintptr>());
    if (IsLive(hwnd) && hwnd->serial == w->property(kSerialProperty).value<qulonglong>()) return hwnd;
  }
  return nullptr;
}

// Detaches the menu from each window that has it and rebuilds that window's bar. The loop walks
// the live list itself, so BuildMenuBar must not create or destroy windows.
void ForgetMenu(HMENU menu) {
  for (HWND hwnd : CreationOrder()) {
    if (hwnd->menu == menu) {
      hwnd->menu = nullptr;
      BuildMenuBar(hwnd);
    }
  }
}

// Climbs while the window is a child with a live parent. Owner links are not followed, so an owned
// pop-up is its own root; a dead handle gives null.
HWND RootOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  while (rec && (rec->style & WS_CHILD) && Record(rec->parent)) rec = rec->parent;
  return rec;
}

// The widget that new children are parented to: a top-level window's client area or the inner
// widget of a scrolling window, else the window's own widget.
QWidget* ContentOf(HWND parent) {
  WindowRecord* rec = Record(parent);
  if (!rec) return nullptr;
  return rec->content ? rec->content.data() : rec->widget.data();
}

qreal PixelRatio(const QWidget* widget) {
  if (widget) return widget->devicePixelRatioF();
  return qApp ? qApp->devicePixelRatio() : 1.0;
}

// The two conversions are not exact inverses: at ratio 1.5, device 100 becomes logical 67, and 67
// becomes device 101. Converting back and forth repeatedly can therefore drift.
int ToLogical(int devicePixels, qreal ratio) { return qRound(devicePixels / ratio); }
int ToDevice(int logicalPixels, qreal ratio) { return qRound(logicalPixels * ratio); }

// The length is passed along because a string_view need not end in a null byte.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "&File" becomes "File" and "A && B" becomes "A & B". A single ampersand at the end is dropped.
QString WithoutMnemonic(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

std::string ToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int CopyText(std::string_view text, char* buffer, int size) {
  // Rejected before the cast below, which would turn a negative size into a huge one.
  if (size <= 0) return 0;
  return static_cast<int>(pixdeck::CopyToArea(text, buffer, static_cast<std::size_t>(size)));
}

// Sends WM_COMMAND to the parent with the id in the low word and the code in the high word: id 7
// with code 2 gives 0x00020007. Nothing is sent while the control is being destroyed or once its
// parent is gone.
void Notify(HWND control, WORD code) {
  WindowRecord* rec = Record(control);
  if (!rec || rec->destroying || !Record(rec->parent)) return;
  SendMessageA(rec->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(rec->id), code),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace user_internal

// ================================================================== start, stop

namespace {
// Used when the caller passes no arguments. These are static and writable because QApplication
// keeps referring to them and may edit the list.
int g_argc = 1;
char g_arg0[] = "pixdeck";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

BOOL InitWindowSystem(int argc, char** argv) {
  if (!QApplication::instance()) {
    // Qt keeps references to argc and argv for the application's lifetime.
    static int storedArgc = argc;
    // Only the count is copied, so the caller's argv array has to stay valid as long as the
    // application does.
    if (argc > 0 && argv) {
      new QApplication(storedArgc, argv);
    } else {
      new QApplication(g_argc, g_argv);
    }
  }
  // An application object that already exists is reused, but a plain QCoreApplication cannot show
  // widgets and makes the call fail.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  // By default Qt quits when the last visible window closes. Here closing or destroying a window
  // does not end the event loop by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFocusCues();
  InstallAccessibility();
  InstallKeyFilter();
  InstallX11EventFilter();
  InstallEndRequests();
  return TRUE;
}

void ShutdownWindowSystem() {
  // Top-level windows and pop-ups take their children with them.
  for (;;) {
    // Searches afresh on each pass, since one DestroyWindow can remove many records and run
    // handlers that change the list. Windows without WS_CHILD go first; any record left over is
    // then taken from the front until the list is empty.
    auto& order = CreationOrder();
    auto it = std::find_if(order.begin(), order.end(), [](HWND h) { return !(h->style & WS_CHILD); });
    if (it == order.end()) it = order.begin();
    if (it == order.end()) break;
    HWND hwnd = *it;
    DestroyWindow(hwnd);
    // A record that would not go (its destruction already under way) must
    // not keep this loop turning.
    if (IsLive(hwnd)) FreeTree(hwnd);
  }
  // DestroyWindow leaves its widgets to deleteLater. They are deleted here instead of waiting for
  // an event loop that may not run again.
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  RemoveEndRequests();
  ResetQuit();
}

// ===================================================================== classes

BOOL RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return FALSE;
  const std::string name = UpperCase(windowClass->lpszClassName);
  // The built-in names are reserved, because CreateWindowExA tests them before it looks in
  // Classes().
  if (name == WC_STATIC || name == WC_LISTBOX || name == WC_EDIT || name == WC_BUTTON) return FALSE;
  // Registering a name again replaces the entry. Existing windows keep the procedure already
  // copied into their records.
  Classes()[name] = RegisteredClass{windowClass->lpfnWndProc, windowClass->hIcon};
  return TRUE;
}

// ==================================================================== creation

namespace {

// Registers the record and links it to its parent. With WS_CHILD it joins the parent's children;
// otherwise it is marked as owned and stays out of that list, so DestroyWindow finds owned windows
// by searching the creation order.
HWND NewRecord(WindowKind kind, const std::string& className, DWORD style, DWORD exStyle, WNDPROC proc,
               HWND parent) {
  auto* rec = new WindowRecord;
  rec->serial = g_nextSerial++;
  rec->kind = kind;
  rec->className = className;
  rec->style = style;
  rec->exStyle = exStyle;
  rec->proc = proc;
  rec->parent = parent;
  Registry()[rec] = rec->serial;
  CreationOrder().push_back(rec);
  if (WindowRecord* p = Record(parent)) {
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
  // The record comes before the widget, because the widget's WindowLink reads the record's serial.
  HWND hwnd = NewRecord(kind, className, style, exStyle, proc, parent);
  hwnd->id = id;
  QWidget* parentWidget = (style & WS_CHILD) ? ContentOf(parent) : nullptr;
  QWidget* widget = nullptr;
  switch (kind) {
    case WindowKind::TopLevel: {
      auto* top = new TopLevelWindow(hwnd, (exStyle & WS_EX_CLIENTEDGE) != 0);
      // With content set, later children are placed inside the client area, below the menu bar and
      // within the frame.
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
    // Child windows and forms keep their text in the record, while top-level windows and dialogs
    // had it set as the widget's title above.
    if (windowName && kind != WindowKind::TopLevel && kind != WindowKind::Dialog) hwnd->text = windowName;
  }
  if (kind == WindowKind::TopLevel || kind == WindowKind::Dialog) {
    // The parent may be a nested child, so its root becomes the owner on the desktop.
    // windowHandle() is null until a native window exists, hence the winId() call first.
    if (WindowRecord* owner = Record(RootOf(parent))) {
      widget->winId();
      if (owner->widget && owner->widget->windowHandle() && widget->windowHandle()) {
        widget->windowHandle()->setTransientParent(owner->widget->windowHandle());
      }
    }
    PlaceTopLevel(widget, x, y, width, height);
    // A dialog frame has no sizing border: the user cannot resize it.
    if (kind == WindowKind::Dialog && !(style & WS_THICKFRAME)) widget->setFixedSize(widget->size());
  } else {
    const qreal ratio = PixelRatio(widget);
    // A default position or size has no meaning inside a parent, so each such value becomes 0.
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

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, LPARAM createParam) {
  // Qt widgets cannot be made before the application object exists, so InitWindowSystem has to run
  // first.
  if (!className || !QApplication::instance()) return nullptr;
  const std::string name = UpperCase(className);
  WindowKind kind;
  WNDPROC proc = nullptr;
  HICON classIcon = nullptr;
  if (name == WC_STATIC) {
    kind = WindowKind::Static;
    proc = StaticProc;
  } else if (name == WC_LISTBOX) {
    kind = WindowKind::ListBox;
    proc = ListBoxProc;
  } else if (name == WC_EDIT) {
    kind = WindowKind::Edit;
    proc = EditProc;
  } else if (name == WC_BUTTON) {
    kind = WindowKind::Button;
    proc = ButtonProc;
  } else {
    auto it = Classes().find(name);
    if (it == Classes().end()) return nullptr;
    proc = it->second.proc;
    classIcon = it->second.icon;
    // One registered class can serve both kinds; the style of this particular window decides.
    kind = (style & WS_CHILD) ? WindowKind::Child : WindowKind::TopLevel;
  }
  // A control or child window needs a parent to live in.
  if ((style & WS_CHILD) && !IsLive(parent)) return nullptr;
  // Refuses a built-in control class without WS_CHILD, as only registered classes can make
  // top-level windows.
  if (!(style & WS_CHILD) && kind != WindowKind::TopLevel) return nullptr;

  // For a child the menu argument carries its id, so the pointer value is converted to a number
  // and not followed.
  const int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId)) : 0;
  HWND hwnd = CreateRecordAndWidget(kind, name, exStyle, windowName, style, x, y, width, height, parent, id, proc);
  if (kind == WindowKind::TopLevel) {
    // Icon and menu are set before WM_CREATE, so the handler already finds them in place.
    if (classIcon) SetWindowIcon(hwnd, classIcon);
    if (menuOrId) SetMenu(hwnd, menuOrId);
  }

  // Holds the caller's values unchanged, including any CW_USEDEFAULT. It lives on this stack
  // frame, so a handler must not keep a pointer to it.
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
  // A handler refuses the window by returning -1. The window is then destroyed in the normal way,
  // including its destruction messages.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The handler may have destroyed the window itself without returning -1.
  if (!IsLive(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    // Shown only after WM_CREATE, so children made by the handler are there when the window first
    // appears.
    if (QWidget* widget = hwnd->widget) widget->show();
  }
  return hwnd;
}

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

// The order matters: owned pop-ups go first, the subtree is flagged, a modal loop is ended, and
// both message rounds run while the records still exist. Then the record is unlinked and freed,
// and the widget is left for later deletion.
BOOL DestroyWindow(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return FALSE;
  // A handler may call this again for a window already on its way out; that counts as success and
  // changes nothing.
  if (rec->destroying) return TRUE;
  // Owned pop-ups go before their owner, as they cannot outlive it.
  for (HWND other : std::vector<HWND>(CreationOrder())) {
    // Each destruction can remove further records, so the loop walks a copy of the list and looks
    // every entry up again.
    WindowRecord* o = Record(other);
    if (o && o->owned && o->parent == hwnd) DestroyWindow(other);
  }
  // Handlers of the pop-ups may have destroyed this window in the meantime, in which case rec must
  // not be used.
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
  // Unlinked before the record is freed, since GetDlgItem reads the children without checking
  // them. An owned pop-up is not in the list, and the erase then removes nothing.
  if (WindowRecord* parent = Record(rec->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  // Copied out because FreeTree deletes the record that holds the pointer. The QPointer turns null
  // if the widget goes away meanwhile.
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

// ================================================================= long values

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(rec->proc);
    case GWLP_ID:
      return rec->id;
    case GWL_STYLE: {
      // These two bits come from the widget, which can change without the stored style. isHidden()
      // concerns the widget's own state, so a child that was not hidden itself reports WS_VISIBLE
      // even under a hidden parent.
      DWORD style = rec->style & ~(WS_VISIBLE | WS_DISABLED);
      if (rec->widget && !rec->widget->isHidden()) style |= WS_VISIBLE;
      // Qt sets this attribute on the widget that was itself disabled, so a child of a disabled
      // window does not report WS_DISABLED.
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

// Returns the previous value. A 0 can mean a dead handle, an unknown index or simply that the old
// value was 0.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is ignored and the current one stays.
      if (value) rec->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      rec->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      // Changes the record only: setting WS_VISIBLE or WS_DISABLED here does not touch the widget,
      // and GetWindowLongPtrA goes on reporting the widget's state.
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
  // Gives the owner for an owned pop-up as well, and null once the parent is gone.
  return rec && Record(rec->parent) ? rec->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  WindowRecord* rec = Record(dialog);
  if (!rec) return nullptr;
  // Looks at direct children only. If several share an id, the one created first is returned.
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
  // Returned by value, so the caller can destroy children while walking the list.
  return rec ? rec->children : std::vector<HWND>{};
}

std::string GetClassNameOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec ? rec->className : std::string();
}

void* WidgetOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec ? static_cast<void*>(rec->widget.data()) : nullptr;
}

HWND WindowFromWidget(void* widget) { return FindWindowOf(static_cast<QWidget*>(widget)); }

// ======================================================================= text

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsLive(hwnd)) return FALSE;
  // Goes through the window procedure, so a window or control can handle its text in its own way.
  // Null text is sent as an empty string.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!IsLive(hwnd) || !buffer || size <= 0) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsLive(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // Leaves an empty string for a missing item, so the caller does not read an uninitialized
    // buffer.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

// ================================================================ show, enable

BOOL ShowWindow(HWND hwnd, int showCommand) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  QWidget* widget = rec->widget;
  // The result tells whether the window was shown before the call, not whether the call succeeded.
  const BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
  const bool window = widget->isWindow();
  switch (showCommand) {
    case SW_HIDE:
      widget->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      // Only a real window can be minimized or maximized; a child is just shown.
      window ? widget->showMinimized() : widget->show();
      break;
    case SW_SHOWMAXIMIZED:
      window ? widget->showMaximized() : widget->show();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // The whole && chain is the condition: showNormal() is used when there is a minimized or
      // maximized state to leave.
      window && (widget->isMinimized() || widget->isMaximized()) ? widget->showNormal() : widget->show();
      break;
    default:
      widget->show();
      break;
  }
  // Showing a window also brings it to the front and asks for activation, except when it was
  // hidden or minimized.
  if (window && showCommand != SW_HIDE && showCommand != SW_MINIMIZE && showCommand != SW_SHOWMINIMIZED) {
    widget->raise();
    widget->activateWindow();
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  // isVisible() also needs the ancestors to be shown, so a child can have WS_VISIBLE in its style
  // and still give FALSE here.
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
  // Considers the window's own flag, so a child of a disabled parent still counts as enabled.
  return rec->widget->testAttribute(Qt::WA_ForceDisabled) ? FALSE : TRUE;
}

// ==================================================================== geometry

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  QWidget* widget = rec->widget;
  const qreal ratio = PixelRatio(widget);
  if (widget->isWindow()) {
    // The rectangle is the whole window's, frame included.
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    // Qt's resize() excludes the frame, so its share is taken off. If 600 by 450 device pixels are
    // 400 by 300 logical and the frame adds 10 and 30, the inner size is 390 by 270.
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    widget->move(ToLogical(x, ratio), ToLogical(y, ratio));
    const QSize size(std::max(1, ToLogical(width, ratio) - extraW), std::max(1, ToLogical(height, ratio) - extraH));
    if (rec->kind == WindowKind::Dialog && !(rec->style & WS_THICKFRAME)) {
      // A fixed size sets both limits, so a plain resize() would be held to the old size.
      widget->setFixedSize(size);
    } else {
      widget->resize(size);
    }
    if (auto* top = dynamic_cast<TopLevelWindow*>(widget)) top->Relayout();
  } else {
    widget->setGeometry(ToLogicalRect(x, y, std::max(0, width), std::max(0, height), ratio));
    // A hidden window gets its resize event only when shown, so the scroll area is fitted here.
    if (rec->scroll) rec->scroll->setGeometry(widget->rect());
  }
  if (repaint) widget->update();
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget || !rect) return FALSE;
  QWidget* widget = rec->widget;
  const qreal ratio = PixelRatio(widget);
  QRect r;
  if (widget->isWindow()) {
    r = widget->frameGeometry();
  } else {
    r = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  }
  rect->left = ToDevice(r.left(), ratio);
  rect->top = ToDevice(r.top(), ratio);
  // Right and bottom are built from the size, because QRect::right() is one less than left plus
  // width. At ratio 1, left 10 and width 100 give 110.
  rect->right = rect->left + ToDevice(r.width(), ratio);
  rect->bottom = rect->top + ToDevice(r.height(), ratio);
  return TRUE;
}

namespace {

// The widget whose area is the client area: the viewport of a scrolling
// window, else the content.
QWidget* ClientWidgetOf(WindowRecord* rec) {
  if (rec->scroll) return rec->scroll->viewport();
  return rec->content ? rec->content.data() : rec->widget.data();
}

}  // namespace

// The viewport of a scrolling window, worked out from its size and extent:
// Qt lays out the scroll bars of a hidden window only once it is shown, and
// the framework measures its views before that.
QSize ScrolledClientSize(WindowRecord* rec) {
  // Each scroll bar takes room that can make the other necessary. With an outer size of 200 by
  // 100, bars of 15 and an extent of 250 by 90, the horizontal bar leaves 85 rows, so the vertical
  // one is needed too and 185 by 85 remains.
  const QSize outer = rec->widget->size();
  const QSize extent = rec->content ? rec->content->minimumSize() : QSize();
  const int bar = rec->scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, rec->scroll);
  bool vertical = extent.height() > outer.height();
  const bool horizontal = extent.width() > outer.width() - (vertical ? bar : 0);
  if (horizontal && !vertical) vertical = extent.height() > outer.height() - bar;
  return QSize(std::max(0, outer.width() - (vertical ? bar : 0)), std::max(0, outer.height() - (horizontal ? bar : 0)));
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rect) return FALSE;
  QWidget* client = ClientWidgetOf(rec);
  if (!client) return FALSE;
  // Brings the client area up to date first, which matters for a hidden window. The cast relies on
  // CreateRecordAndWidget giving this kind a TopLevelWindow.
  if (rec->kind == WindowKind::TopLevel) static_cast<TopLevelWindow*>(rec->widget.data())->Relayout();
  const qreal ratio = PixelRatio(client);
  const QSize size = rec->scroll ? ScrolledClientSize(rec) : client->size();
  rect->left = 0;
  rect->top = 0;
  rect->right = ToDevice(size.width(), ratio);
  rect->bottom = ToDevice(size.height(), ratio);
  return TRUE;
}

namespace {

// The screen position of a window's client-area origin, in device pixels.
bool ClientOrigin(HWND hwnd, POINT& origin) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return false;
  QWidget* client = ClientWidgetOf(rec);
  if (!client) return false;
  if (rec->kind == WindowKind::TopLevel) static_cast<TopLevelWindow*>(rec->widget.data())->Relayout();
  const qreal ratio = PixelRatio(client);
  // For a scrolling window this is the viewport's corner, so the origin does not move as the
  // content scrolls.
  const QPoint global = client->mapToGlobal(QPoint(0, 0));
  origin = POINT{ToDevice(global.x(), ratio), ToDevice(global.y(), ratio)};
  return true;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT origin;
  // On failure the caller's point is left unchanged. Both directions use the same rounded origin,
  // so they undo each other exactly while the window stays put.
  if (!point || !ClientOrigin(hwnd, origin)) return FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  POINT origin;
  if (!point || !ClientOrigin(hwnd, origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

void SetScrollExtent(HWND hwnd, int width, int height) {
  WindowRecord* rec = Record(hwnd);
  // The first call builds the scroll area and later calls only change the extent. Top-level
  // windows are left out.
  if (!rec || !rec->widget || rec->kind == WindowKind::TopLevel) return;
  QWidget* widget = rec->widget;
  const qreal ratio = PixelRatio(widget);
  if (!rec->scroll) {
    auto* scroll = new QScrollArea(widget);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows to fill the viewport but not below its minimum size, so the minimum set at
    // the end is what makes the scroll bars appear.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget;
    // Children move into the scrolled content and keep their places there.
    for (HWND child : rec->children) {
      QWidget* cw = child->widget;
      if (!cw) continue;
      // setParent hides a widget and moves it to the origin, so both states are saved before it
      // and put back after.
      const bool hidden = cw->isHidden();
      const QRect geometry = cw->geometry();
      cw->setParent(inner);
      cw->setGeometry(geometry);
      if (!hidden) cw->show();
    }
    scroll->setWidget(inner);
    scroll->setGeometry(widget->rect());
    scroll->show();
    rec->scroll = scroll;
    // From here on ContentOf returns the inner widget, so children created later land in the
    // scrolled content as well.
    rec->content = inner;
  }
  rec->content->setMinimumSize(ToLogical(std::max(0, width), ratio), ToLogical(std::max(0, height), ratio));
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  // Schedules the whole window for repainting; the rectangle and the erase flag have no effect.
  rec->widget->update();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  // Paints at once, whereas InvalidateRect leaves it to the event loop. A hidden window is
  // skipped.
  if (rec->widget->isVisible()) rec->widget->repaint();
  return TRUE;
}

HICON GetWindowIcon(HWND window) {
  WindowRecord* rec = Record(window);
  return rec ? rec->icon : nullptr;
}

BOOL SetWindowIcon(HWND window, HICON icon) {
  WindowRecord* rec = Record(window);
  if (!rec || !rec->widget || !rec->widget->isWindow()) return FALSE;
  // The handle is kept beside the converted icon so that GetWindowIcon can return the same one.
  // Child windows are refused above.
  rec->icon = icon;
  rec->widget->setWindowIcon(ToQIcon(icon));
  return TRUE;
}
