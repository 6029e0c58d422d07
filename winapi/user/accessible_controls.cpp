// The accessible faces of the controls with more to them than a name: a
// list box with its entries, an edit field with its text.
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>

#include <map>

#include "winapi/user/accessible_internal.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// ------------------------------------------------------------- list entries

// An entry of a list: selectable, and its default action (the first, as
// screen readers take it) is its double-click.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // The row number is fixed here and does not follow its text when the list changes, so an entry
  // is right only until the owning list forgets it.
  EntryAccessible(QListView* view, HWND list, int row) : view_(view), list_(list), row_(row) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // The caller gets a bare void pointer and reads it as the action interface. With two base
    // classes that part does not start where the object does, so the cast must name the base.
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  void doAction(const QString& action) override {
    HWND list = list_.get();
    // An entry can still be held by a screen reader after its window or row has gone. Such a call
    // does nothing, and neither does one on a disabled list, which the user could not work either.
    if (!list || !isValid() || !view_->isEnabled()) return;
    if (action == pressAction()) {
      ListBoxDoubleClickByUser(list, row_);
    } else if (action == setFocusAction()) {
      view_->setFocus(Qt::OtherFocusReason);
      // Focusing an entry also selects it, through the same call that SelectRow uses in the list.
      ListBoxChooseByUser(list, row_);
    }
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
  }

  // The row is checked against the model at each call: in a list cut to 4 rows, the entry for row
  // 4 is no longer valid while row 3 still is. The QPointer covers a view that has been destroyed.
  bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(); }
  // An entry has no QObject behind it, so Qt cannot find its interface from an object; the list
  // registers it by hand in child().
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

  QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return QString();
    return Index().data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    // Both rectangles are in viewport coordinates. An entry cut by the edge reports only the part
    // that shows: at y 90 with height 20 in a viewport 100 high, it is 10 high. One scrolled out
    // of view gives an empty rectangle.
    const QRect shown = view_->visualRect(Index()).intersected(view_->viewport()->rect());
    return shown.isEmpty() ? QRect() : DeviceRect(view_->viewport(), shown);
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      // The return comes before the lines below because they use the view and its model, which may
      // be gone.
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = view_->selectionModel()->isRowSelected(row_, QModelIndex());
    s.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
    // The same test as in rect(), so an entry is off screen just when it has no rectangle.
    if (view_->visualRect(Index()).intersected(view_->viewport()->rect()).isEmpty()) s.offscreen = true;
    return s;
  }

 private:
  // Uses the view and its model unchecked: call it only after isValid() has returned true.
  QModelIndex Index() const { return view_->model()->index(row_, 0); }

  QPointer<QListView> view_;
  WindowLink list_;
  int row_;
};

// ------------------------------------------------------------------- lists

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
using SelectionBase = QAccessibleSelectionInterface;
#else
struct SelectionBase {};  // Qt has the Selection interface from 6.5 on
#endif

// A list: its entries as children, and the one selected among them.
class ListAccessible : public ControlAccessible, public SelectionBase {
 public:
  ListAccessible(QListView* view, HWND hwnd) : ControlAccessible(view, hwnd, QAccessible::List), view_(view) {
    // Entries are made as they are asked for and forgotten whenever the
    // list's contents change.
    if (QAbstractItemModel* model = view->model()) {
      // Qt ends these connections with the view, not with this object, and each lambda holds this
      // object's address. The handles are therefore kept for the destructor to cut.
      forget_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { Forget(); }));
      // Entries are known by row number: a row inserted at 0 moves the text of row 2 to row 3, and
      // an entry kept for row 2 would then speak for another text.
      forget_.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [this] { Forget(); }));
      forget_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [this] { Forget(); }));
      forget_.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, view, [this] { Forget(); }));
    }
  }
  // The entries live in Qt's registry, not in the map, so they would stay there after the list if
  // they were not deleted here.
  ~ListAccessible() override {
    for (const QMetaObject::Connection& c : forget_) QObject::disconnect(c);
    Forget();
  }

  int childCount() const override { return view_ && view_->model() ? view_->model()->rowCount() : 0; }
  // A row gives the same interface at each call until the next Forget(), which lets indexOfChild()
  // compare by address. The map is mutable because this const query fills it.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto it = entries_.find(index);
    if (it == entries_.end()) {
      auto* entry = new EntryAccessible(view_, Hwnd(), index);
      it = entries_.emplace(index, QAccessible::registerAccessibleInterface(entry)).first;
    }
    return QAccessible::accessibleInterface(it->second);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Searches only the entries made so far. An interface that did not come from child(), or
    // belongs to another list, gives -1.
    for (const auto& [row, id] : entries_) {
      if (QAccessible::accessibleInterface(id) == child) return row;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!view_) return nullptr;
    const qreal ratio = PixelRatio(view_);
    // The point arrives in device pixels, while Qt's widgets count in logical ones. It is mapped
    // to the viewport, not the view, because indexAt() expects viewport coordinates.
    const QPoint local = view_->viewport()->mapFromGlobal(QPoint(ToLogical(x, ratio), ToLogical(y, ratio)));
    const QModelIndex index = view_->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!view_ || !view_->hasFocus() || !view_->currentIndex().isValid()) return nullptr;
    return child(view_->currentIndex().row());
  }

  QAccessible::State state() const override {
    QAccessible::State s = ControlAccessible::state();
    s.multiSelectable = false;
    s.extSelectable = false;
    return s;
  }

  // The selection as the Selection interface gives it: one entry at most.
  int SelectedRow() const {
    if (!view_ || !view_->selectionModel()) return -1;
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
  }
  bool SelectRow(int row) {
    HWND hwnd = Hwnd();
    if (!hwnd || !view_ || !view_->isEnabled() || row < 0 || row >= childCount()) return false;
    ListBoxChooseByUser(hwnd, row);
    // Success is read back from the view instead of assumed, so choosing the row that is already
    // selected also counts as success.
    return SelectedRow() == row;
  }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::SelectionInterface) return static_cast<QAccessibleSelectionInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }
  int selectedItemCount() const override { return SelectedRow() < 0 ? 0 : 1; }
  QList<QAccessibleInterface*> selectedItems() const override {
    const int row = SelectedRow();
    return row < 0 ? QList<QAccessibleInterface*>{} : QList<QAccessibleInterface*>{child(row)};
  }
  bool isSelected(QAccessibleInterface* item) const override {
    const int row = SelectedRow();
    return row >= 0 && indexOfChild(item) == row;
  }
  // An item that is not an entry of this list becomes row -1, which SelectRow() refuses.
  bool select(QAccessibleInterface* item) override { return SelectRow(indexOfChild(item)); }
  // A single-selection list keeps its entry: the user picks another.
  bool unselect(QAccessibleInterface*) override { return false; }
  bool selectAll() override { return false; }
  bool clear() override { return false; }
#endif

 private:
  // Deletes the interfaces themselves, so a pointer got from child() must not be kept across a
  // change of the list's contents.
  void Forget() const {
    for (const auto& [row, id] : entries_) QAccessible::deleteAccessibleInterface(id);
    entries_.clear();
  }

  QPointer<QListView> view_;
  mutable std::map<int, QAccessible::Id> entries_;
  std::vector<QMetaObject::Connection> forget_;
};

// ------------------------------------------------------------------ fields

class EditAccessible : public ControlAccessible, public QAccessibleTextInterface {
 public:
  EditAccessible(QLineEdit* field, HWND hwnd) : ControlAccessible(field, hwnd, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    // The value is what the field holds; its name still comes from the base class, which takes it
    // from the label beside the field.
    if (t == QAccessible::Value) return Field()->text();
    return ControlAccessible::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = ControlAccessible::state();
    s.editable = !Field()->isReadOnly();
    s.readOnly = Field()->isReadOnly();
    s.selectableText = true;
    return s;
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    // A line edit has one selection at most, so only index 0 can exist; otherwise both offsets
    // stay 0. The end is exclusive: with "ell" selected in "hello", start is 1 and end is 1 + 3 =
    // 4.
    if (selectionIndex != 0 || !Field()->hasSelectedText()) return;
    *startOffset = Field()->selectionStart();
    *endOffset = *startOffset + Field()->selectedText().size();
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override { Field()->deselect(); }
  void setSelection(int, int startOffset, int endOffset) override {
    // QLineEdit wants a start and a length, so offsets 2 and 5 become start 2 and length 3.
    Field()->setSelection(startOffset, endOffset - startOffset);
  }
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int startOffset, int endOffset) const override {
    // The end offset is exclusive: 1 and 4 on "hello" take 3 characters from position 1, "ell".
    return Field()->text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Field()->text().size()); }
  QRect characterRect(int offset) const override {
    const QString text = Field()->text();
    // The offset just past the last character is a valid cursor position but has no character, so
    // it gives an empty rectangle.
    if (offset < 0 || offset >= text.size()) return QRect();
    const QFontMetrics metrics = Field()->fontMetrics();
    const QRect area = Field()->contentsRect();
    const int x = area.left() + metrics.horizontalAdvance(text.left(offset));
    return DeviceRect(Field(), QRect(x, area.top(), metrics.horizontalAdvance(text.at(offset)), area.height()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const qreal ratio = PixelRatio(Field());
    return Field()->cursorPositionAt(Field()->mapFromGlobal(QPoint(ToLogical(point.x(), ratio), ToLogical(point.y(), ratio))));
  }
  // A line edit scrolls to keep its cursor in view, so moving the cursor there brings the start of
  // the part into sight; the end is not used.
  void scrollToSubstring(int startIndex, int) override { Field()->setCursorPosition(startIndex); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return QString();
  }

 private:
  // The cast needs no type check because the constructor accepts nothing but a QLineEdit.
  QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
};

}  // namespace

namespace user_internal {

// Null for a widget of another class; the factory passes that on, and Qt then looks for an
// interface elsewhere.
QAccessibleInterface* NewListAccessible(QWidget* widget, HWND hwnd) {
  auto* view = qobject_cast<QListView*>(widget);
  return view ? new ListAccessible(view, hwnd) : nullptr;
}

QAccessibleInterface* NewEditAccessible(QWidget* widget, HWND hwnd) {
  auto* field = qobject_cast<QLineEdit*>(widget);
  return field ? new EditAccessible(field, hwnd) : nullptr;
}

}  // namespace user_internal
