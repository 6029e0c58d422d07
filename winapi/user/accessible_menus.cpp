// The accessible faces of our windows' menus (the menu bar, its pop-ups,
// the system menu and the edit fields' menus): their items with names
// without mnemonics, and positions in device pixels like everything else of
// the window.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>

#include "winapi/user/accessible_internal.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// Presents a menu bar or pop-up and its actions as a tree of accessible interfaces.
// NewMenuAccessible picks the role for the widget, and the menu's interface then makes one item
// interface per action, when that child is first asked for, keeping its id for later calls. An
// item with a submenu has that submenu as its only child, and the submenu finds its parent by
// asking the owning menu for the child at its action's index, so walks up and down meet the same
// item. Items read their text, state and place afresh from the action on each call.
QRect ActionGeometry(QWidget* owner, QAction* action) {
  if (auto* bar = qobject_cast<QMenuBar*>(owner)) return bar->actionGeometry(action);
  if (auto* menu = qobject_cast<QMenu*>(owner)) return menu->actionGeometry(action);
  return QRect();
}

QAction* ActiveAction(QWidget* owner) {
  if (auto* bar = qobject_cast<QMenuBar*>(owner)) return bar->activeAction();
  if (auto* menu = qobject_cast<QMenu*>(owner)) return menu->activeAction();
  return nullptr;
}

// One action of a menu or menu bar. It may outlive both the action and the owner, so the methods
// test for that before they touch either.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface, public OwnAccessible {
 public:
  MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Turns false once the action or its owner is deleted; MenuAccessible::child relies on this to
  // replace a stale item.
  bool isValid() const override { return owner_ && action_; }
  // With no object to be looked up by, the item is reached through the id that MenuAccessible
  // registers.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }

  QAccessibleInterface* parent() const override {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
  }
  int childCount() const override { return isValid() && action_->menu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    // The count is zero for a dead item, so this test also guards the use of the action below.
    if (index != 0 || childCount() == 0) return nullptr;
    return QAccessible::queryAccessibleInterface(action_->menu());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child == this->child(0) ? 0 : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* sub = child(0);
    return sub && sub->rect().contains(x, y) ? sub : nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    const QString text = action_->text();
    // The part before the tab is the label, the rest the keys: "&Open\tCtrl+O" gives the name
    // "Open" and the accelerator "Ctrl+O".
    if (t == QAccessible::Name) return WithoutMnemonic(text.section('\t', 0, 0));
    if (t == QAccessible::Accelerator) {
      // Keys written after a tab win over the mnemonic; "&File" with no tab falls back to Alt+F.
      if (text.contains('\t')) return text.section('\t', 1);
      const QKeySequence mnemonic = QKeySequence::mnemonic(text);
      return mnemonic.isEmpty() ? QString() : mnemonic.toString(QKeySequence::NativeText);
    }
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    // A null rectangle contains no point, so items of a closed menu are not hit.
    if (!isValid() || !owner_->isVisible()) return QRect();
    return DeviceRect(owner_, ActionGeometry(owner_, action_));
  }
  QAccessible::Role role() const override {
    return isValid() && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      // Nothing else can be filled in, as the lines below use both pointers.
      s.invalid = true;
      return s;
    }
    s.disabled = !action_->isEnabled();
    s.focusable = !action_->isSeparator();
    s.focused = s.selected = ActiveAction(owner_) == action_;
    s.hasPopup = action_->menu() != nullptr;
    s.invisible = !action_->isVisible() || !owner_->isVisible();
    return s;
  }

  QStringList actionNames() const override {
    if (!isValid() || action_->isSeparator() || !action_->isEnabled()) return {};
    return {action_->menu() ? showMenuAction() : pressAction()};
  }
  void doAction(const QString& name) override {
    // An empty list for dead, disabled or separator items stops them here, so the pointers below
    // are live.
    if (!actionNames().contains(name)) return;
    if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()); bar && action_->menu()) {
      bar->setActiveAction(action_);
    } else if (auto* menu = qobject_cast<QMenu*>(owner_.data()); menu && action_->menu()) {
      menu->setActiveAction(action_);
    } else {
      action_->trigger();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override {
    const QString keys = text(QAccessible::Accelerator);
    return keys.isEmpty() ? QStringList() : QStringList{keys};
  }

 private:
  // Guarded pointers: Qt clears them when the object is deleted.
  QPointer<QWidget> owner_;
  QPointer<QAction> action_;
};

class MenuAccessible : public QAccessibleWidget, public OwnAccessible {
 public:
  MenuAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  // The items were registered by hand, so their ids have to be given back here, which deletes the
  // interfaces too.
  ~MenuAccessible() override {
    for (const auto& [action, id] : items_) QAccessible::deleteAccessibleInterface(id);
  }

  QAccessibleInterface* parent() const override {
    if (qobject_cast<QMenuBar*>(widget())) {
      HWND window = FindWindowOf(widget());
      return window ? InterfaceOf(RootOf(window)) : nullptr;
    }
    // A pop-up of a menu is the child of the item that opens it; any other
    // pop-up stands on its own, as a window of the application.
    auto* menu = static_cast<QMenu*>(widget());
    QWidget* owner = menu->parentWidget();
    // Being the owner's child widget is not enough: the menu's action must also be listed there,
    // or there is no item to return. A null owner fails both casts.
    if ((qobject_cast<QMenuBar*>(owner) || qobject_cast<QMenu*>(owner)) && owner->actions().contains(menu->menuAction())) {
      QAccessibleInterface* ownerFace = QAccessible::queryAccessibleInterface(owner);
      const int index = static_cast<int>(owner->actions().indexOf(menu->menuAction()));
      if (ownerFace) return ownerFace->child(index);
    }
    return QAccessible::queryAccessibleInterface(qApp);
  }

  // Every action is a child, hidden ones too, so that a child's index is
  // the action's index, as the menus count it when they tell of a change.
  int childCount() const override { return static_cast<int>(widget()->actions().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAction*> actions = widget()->actions();
    if (index < 0 || index >= actions.size()) return nullptr;
    QAction* action = actions.at(index);
    auto it = items_.find(action);
    // A menu filled again may hold a new action where an old one was.
    if (it != items_.end() && !QAccessible::accessibleInterface(it->second)->isValid()) {
      QAccessible::deleteAccessibleInterface(it->second);
      items_.erase(it);
      it = items_.end();
    }
    if (it == items_.end()) {
      it = items_.emplace(action, QAccessible::registerAccessibleInterface(new MenuItemAccessible(widget(), action))).first;
    }
    return QAccessible::accessibleInterface(it->second);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      // Comparing pointers works because child() returns the same interface while the action
      // lives; items not yet made are made on the way.
      if (this->child(i) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* item = child(i);
      // Hidden actions keep their index but must not answer for a point.
      if (item && !item->state().invisible && item->rect().contains(x, y)) return item;
    }
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      if (auto* menu = qobject_cast<QMenu*>(widget())) return WithoutMnemonic(menu->title());
      return QString();
    }
    return QAccessibleWidget::text(t);
  }
  QRect rect() const override {
    if (!widget()->isVisible()) return QRect();
    return DeviceRect(widget(), QRect(QPoint(0, 0), widget()->size()));
  }

 private:
  // Filled lazily from const methods. The key is only compared, not followed, so an entry may stay
  // after its action is gone, until child() meets that address again or the destructor runs.
  mutable std::map<QAction*, QAccessible::Id> items_;
};

}  // namespace

namespace user_internal {

// MenuAccessible::parent casts any widget that is not a menu bar straight to QMenu, so no other
// kind may get this interface; others yield null.
QAccessibleInterface* NewMenuAccessible(QWidget* widget) {
  if (qobject_cast<QMenuBar*>(widget)) return new MenuAccessible(widget, QAccessible::MenuBar);
  if (qobject_cast<QMenu*>(widget)) return new MenuAccessible(widget, QAccessible::PopupMenu);
  return nullptr;
}

}  // namespace user_internal
