// What assistive tools see of our windows (Qt's accessibility tree): a
// top-level window is a frame and a pop-up dialog a dialog, their controls
// are their direct children (the widgets that only lay a window out -- its
// frame, client area, form, scroll area -- stay out of the tree), every
// control is named by its label, and positions are in device pixels, as our
// window system counts them and as the screen shows them.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "winapi/user/accessible_internal.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace user_internal {

QRect DeviceRect(const QWidget* widget, const QRect& local) {
  if (!widget) return QRect();
  return ScreenDeviceRect(widget, local);
}

// The controls of a top-level window or dialog in creation (template)
// order, with the child windows that only hold them (a form, a view)
// flattened away.
std::vector<HWND> ControlsOf(HWND window) {
  std::vector<HWND> controls;
  for (HWND child : GetChildWindows(window)) {
    WindowRecord* rec = Record(child);
    if (!rec) continue;
    if (rec->kind == WindowKind::Child || rec->kind == WindowKind::Form) {
      const std::vector<HWND> inner = ControlsOf(child);
      controls.insert(controls.end(), inner.begin(), inner.end());
    } else {
      controls.push_back(child);
    }
  }
  return controls;
}

namespace {

constexpr DWORD kStaticTypeMask = 0x1F;

bool TakesALabel(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return false;
  if (rec->kind == WindowKind::ListBox || rec->kind == WindowKind::Edit) return true;
  // A static without text of its own (the black rectangle), but not an icon.
  return rec->kind == WindowKind::Static && !IsTextStatic(hwnd) && (rec->style & kStaticTypeMask) != SS_ICON;
}

QRect InParent(HWND hwnd) { return hwnd->widget ? hwnd->widget->geometry() : QRect(); }

}  // namespace

// A control that has no text of its own is labelled by a text static that
// comes before it in template order and stands on its left, on its first
// line; of several, the nearest.
HWND LabelOf(HWND control) {
  if (!TakesALabel(control)) return nullptr;
  const QRect target = InParent(control);
  HWND best = nullptr;
  int bestRight = 0;
  for (HWND sibling : GetChildWindows(GetParent(control))) {
    if (sibling == control) break;
    if (!IsTextStatic(sibling)) continue;
    const QRect label = InParent(sibling);
    const bool onTheLeft = label.right() <= target.left() + 1;
    const bool onItsLine = label.top() < target.top() + label.height() && label.bottom() >= target.top();
    if (onTheLeft && onItsLine && (!best || label.right() > bestRight)) {
      best = sibling;
      bestRight = label.right();
    }
  }
  return best;
}

HWND LabelledBy(HWND label) {
  if (!IsTextStatic(label)) return nullptr;
  for (HWND sibling : GetChildWindows(GetParent(label))) {
    if (LabelOf(sibling) == label) return sibling;
  }
  return nullptr;
}

QAccessibleInterface* InterfaceOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec && rec->widget ? QAccessible::queryAccessibleInterface(rec->widget.data()) : nullptr;
}

ControlAccessible::ControlAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role)
    : QAccessibleWidget(widget, role), link_(hwnd) {}

QAccessibleInterface* ControlAccessible::parent() const {
  HWND hwnd = link_.get();
  return hwnd ? InterfaceOf(RootOf(hwnd)) : nullptr;
}

int ControlAccessible::childCount() const { return 0; }
QAccessibleInterface* ControlAccessible::child(int) const { return nullptr; }
int ControlAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }
QAccessibleInterface* ControlAccessible::childAt(int, int) const { return nullptr; }

QRect ControlAccessible::rect() const { return DeviceRect(widget(), QRect(QPoint(0, 0), widget()->size())); }

QString ControlAccessible::text(QAccessible::Text t) const {
  HWND hwnd = link_.get();
  if (!hwnd) return QString();
  switch (t) {
    case QAccessible::Name:
      if (HWND label = LabelOf(hwnd)) return WithoutMnemonic(FromUtf8(label->text));
      return WithoutMnemonic(OwnText());
    case QAccessible::Accelerator: {
      const QKeySequence mnemonic = QKeySequence::mnemonic(OwnText());
      return mnemonic.isEmpty() ? QString() : mnemonic.toString(QKeySequence::NativeText);
    }
    default:
      return QAccessibleWidget::text(t);
  }
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> ControlAccessible::relations(
    QAccessible::Relation match) const {
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
  HWND hwnd = link_.get();
  if (!hwnd) return found;
  if (match & QAccessible::Label) {
    if (HWND label = LabelOf(hwnd)) {
      if (QAccessibleInterface* iface = InterfaceOf(label)) found.append({iface, QAccessible::Label});
    }
  }
  if (match & QAccessible::Labelled) {
    if (HWND control = LabelledBy(hwnd)) {
      if (QAccessibleInterface* iface = InterfaceOf(control)) found.append({iface, QAccessible::Labelled});
    }
  }
  return found;
}

QAccessible::State ControlAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // The button that Enter presses says so.
  WindowRecord* rec = Record(link_.get());
  if (rec && rec->kind == WindowKind::Button && (rec->style & 0x0F) == BS_DEFPUSHBUTTON) s.defaultButton = true;
  return s;
}

QStringList ControlAccessible::actionNames() const {
  if (qobject_cast<QPushButton*>(widget())) return {pressAction()};
  return QAccessibleWidget::actionNames();
}

void ControlAccessible::doAction(const QString& action) {
  auto* button = qobject_cast<QPushButton*>(widget());
  if (button && action == pressAction()) {
    if (button->isEnabled()) button->click();
    return;
  }
  QAccessibleWidget::doAction(action);
}

QString ControlAccessible::OwnText() const {
  HWND hwnd = link_.get();
  if (!hwnd) return QString();
  if (auto* button = qobject_cast<QPushButton*>(widget())) return button->text();
  if (IsTextStatic(hwnd)) return FromUtf8(hwnd->text);
  return QString();
}

}  // namespace user_internal

namespace {

// ---------------------------------------------------------------- windows

class WindowAccessible : public QAccessibleWidget, public OwnAccessible {
 public:
  WindowAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role)
      : QAccessibleWidget(widget, role), link_(hwnd) {}

  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto children = Children();
    return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)]
                                                                   : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto children = Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i] == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAccessibleInterface* child : Children()) {
      if (!child->state().invisible && child->rect().contains(x, y)) return child;
    }
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
  QRect rect() const override {
    return widget()->isWindow() ? DeviceRect(widget(), QRect(QPoint(0, 0), widget()->size())) : QRect();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (widget()->isModal()) s.modal = true;
    return s;
  }
  // A message box is an alert, which screen readers read out as it comes up.
  QAccessible::Role role() const override {
    WindowRecord* rec = Record(link_.get());
    return rec && rec->dialog.alert ? QAccessible::AlertMessage : QAccessibleWidget::role();
  }

 private:
  std::vector<QAccessibleInterface*> Children() const {
    std::vector<QAccessibleInterface*> children;
    HWND hwnd = link_.get();
    if (!hwnd) return children;
    if (QMenuBar* bar = hwnd->menuBar) {
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar)) children.push_back(iface);
    }
    for (HWND control : ControlsOf(hwnd)) {
      if (QAccessibleInterface* iface = InterfaceOf(control)) children.push_back(iface);
    }
    return children;
  }

  WindowLink link_;
};

QAccessible::Role RoleOf(HWND hwnd) {
  switch (hwnd->kind) {
    case WindowKind::Button: return QAccessible::Button;
    case WindowKind::Edit: return QAccessible::EditableText;
    case WindowKind::ListBox: return QAccessible::List;
    case WindowKind::Static: return IsTextStatic(hwnd) ? QAccessible::StaticText : QAccessible::Graphic;
    default: return QAccessible::Client;
  }
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  HWND hwnd = FindWindowOf(widget);
  if (hwnd && (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))) return NewMenuAccessible(widget);
  // Only the widget that stands for a window; Qt's own dialogs and the
  // widgets that lay our windows out keep Qt's interfaces.
  if (!hwnd || hwnd->widget != widget) return nullptr;
  switch (hwnd->kind) {
    case WindowKind::TopLevel:
      return new WindowAccessible(widget, hwnd, QAccessible::Window);
    case WindowKind::Dialog:
      return new WindowAccessible(widget, hwnd, QAccessible::Dialog);
    case WindowKind::Child:
    case WindowKind::Form:
      return nullptr;
    case WindowKind::ListBox:
      return NewListAccessible(widget, hwnd);
    case WindowKind::Edit:
      return NewEditAccessible(widget, hwnd);
    default:
      return new ControlAccessible(widget, hwnd, RoleOf(hwnd));
  }
}

}  // namespace

namespace user_internal {

void RenewAccessible(QWidget* widget) {
  // Qt may have asked for the widget's interface while it was being made,
  // before it stood for its window, and kept its own generic one.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && !dynamic_cast<OwnAccessible*>(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  // A menu bar's pop-ups were made before the bar joined its window.
  if (qobject_cast<QMenuBar*>(widget)) {
    for (QMenu* menu : widget->findChildren<QMenu*>()) RenewAccessible(menu);
  }
}

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

}  // namespace user_internal
