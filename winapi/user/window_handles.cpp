// Handle lookup and conversion: the registry of live window records, the way
// from a widget back to its window, and the conversions at the boundary to
// Qt (device and logical pixels, UTF-8 and QString).
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "winapi/kernel/text.h"
#include "winapi/live_handles.h"
#include "winapi/user/window_record.h"

namespace {

pixdeck::LiveHandles<HWND>& Registry() {
  static pixdeck::LiveHandles<HWND> registry;
  return registry;
}

// Creation order of the live records, so that shutdown and owner searches
// walk them predictably.
std::vector<HWND>& CreationOrder() {
  static std::vector<HWND> order;
  return order;
}

std::uint64_t g_nextSerial = 1;

// The way back from a widget to its record, looked up on every key and
// focus change: a property found by name walks every property of the
// widget's classes for each widget up the chain, a hash finds it at once.
// The serial tells a record that died and left its address to a new one.
struct Binding {
  HWND hwnd;
  std::uint64_t serial;
};
// Kept until the very end: widgets that outlive the program's globals still
// take their bindings with them as they die.
std::unordered_map<const QObject*, Binding>& Bindings() {
  static auto* bindings = new std::unordered_map<const QObject*, Binding>;
  return *bindings;
}

}  // namespace

namespace user_internal {

void AddRecord(WindowRecord* rec) {
  rec->serial = g_nextSerial++;
  Registry().Add(rec);
  CreationOrder().push_back(rec);
}

void RemoveRecord(HWND hwnd) {
  if (hwnd->widget) Bindings().erase(hwnd->widget.data());
  Registry().Remove(hwnd);
  auto& order = CreationOrder();
  order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
}

const std::vector<HWND>& LiveWindows() { return CreationOrder(); }

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  for (HWND hwnd : CreationOrder()) {
    if (!(hwnd->style & WS_CHILD)) windows.push_back(hwnd);
  }
  return windows;
}

bool IsLive(HWND hwnd) { return Registry().Contains(hwnd); }

WindowRecord* Record(HWND hwnd) { return IsLive(hwnd) ? hwnd : nullptr; }

void Bind(HWND hwnd, QWidget* widget) {
  // A widget that dies leaves its address free for another: its binding
  // goes with it.
  if (Bindings().insert_or_assign(widget, Binding{hwnd, hwnd->serial}).second)
    QObject::connect(widget, &QObject::destroyed, [widget] { Bindings().erase(widget); });
}

HWND FindWindowOf(const QWidget* widget) {
  const auto& bindings = Bindings();
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const auto it = bindings.find(w);
    if (it == bindings.end()) continue;
    const Binding& b = it->second;
    if (IsLive(b.hwnd) && b.hwnd->serial == b.serial) return b.hwnd;
  }
  return nullptr;
}

void ForgetMenu(HMENU menu) {
  for (HWND hwnd : CreationOrder()) {
    if (hwnd->menu == menu) {
      hwnd->menu = nullptr;
      BuildMenuBar(hwnd);
    }
  }
}

HWND RootOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  while (rec && (rec->style & WS_CHILD) && Record(rec->parent)) rec = rec->parent;
  return rec;
}

QWidget* ContentOf(HWND parent) {
  WindowRecord* rec = Record(parent);
  if (!rec) return nullptr;
  return rec->content ? rec->content.data() : rec->widget.data();
}

qreal PixelRatio(const QWidget* widget) {
  if (widget) return widget->devicePixelRatioF();
  return qApp ? qApp->devicePixelRatio() : 1.0;
}

int ToLogical(int devicePixels, qreal ratio) { return qRound(devicePixels / ratio); }
int ToDevice(int logicalPixels, qreal ratio) { return qRound(logicalPixels * ratio); }

// On a screen scaled by 1.5 or 1.75 Qt asks the window manager for window
// sizes in steps of two device pixels (its one logical pixel, rounded), and
// the manager cuts a size between two steps down to the lower one: the form
// would then lack a row and get scroll bars. The size asked for is rounded
// up to a whole step instead.
QSize ManagedWindowSize(QSize logical, qreal ratio) {
  const int step = std::max(1, qRound(ratio));
  const auto whole = [&](int pixels) {
    for (int grown = pixels; grown < pixels + step * 2; ++grown) {
      if (ToDevice(grown, ratio) % step == 0) return grown;
    }
    return pixels;
  };
  return QSize(whole(logical.width()), whole(logical.height()));
}

QRect ToLogicalRect(int x, int y, int width, int height, qreal ratio) {
  return QRect(ToLogical(x, ratio), ToLogical(y, ratio), ToLogical(width, ratio), ToLogical(height, ratio));
}

QRect ScreenDeviceRect(const QWidget* widget, const QRect& local) {
  const QWidget* window = widget->window();
  const qreal ratio = PixelRatio(widget);
  const QPoint inWindow = widget->mapTo(window, local.topLeft());
  // Qt scales a widget's clip into the window's device pixels edge by edge,
  // each rounded from the window's origin: the pixels that show run from the
  // rounded left edge to the rounded right edge. Scaling the size by itself
  // would give a row or column more or less than shows at 1.5 or 1.75.
  const int left = ToDevice(inWindow.x(), ratio);
  const int top = ToDevice(inWindow.y(), ratio);
  const QRect inDevice(left, top, ToDevice(inWindow.x() + local.width(), ratio) - left,
                       ToDevice(inWindow.y() + local.height(), ratio) - top);
  const QPoint windowOrigin(ToDevice(window->geometry().x(), ratio), ToDevice(window->geometry().y(), ratio));
  return inDevice.translated(windowOrigin);
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

std::string LiteralText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

int CopyText(std::string_view text, char* buffer, int size) {
  if (size <= 0) return 0;
  return static_cast<int>(pixdeck::CopyToArea(text, buffer, static_cast<std::size_t>(size)));
}

QString TextOfSetText(LPARAM lParam) { return FromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : ""); }

LRESULT AnswerTextQuery(std::string_view text, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  return CopyText(text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
}

Qt::FocusPolicy FocusPolicyOf(HWND hwnd) { return (hwnd->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus; }

void Notify(HWND control, WORD code) {
  WindowRecord* rec = Record(control);
  if (!rec || rec->destroying || !Record(rec->parent)) return;
  SendMessageA(rec->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(rec->id), code),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace user_internal
