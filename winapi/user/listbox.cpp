// List boxes: a QListView over our own model, a vector of entries kept in
// order (sorted without regard to case for LBS_SORT), each with its bytes
// and the value that travels with it. Selection changes are told to the
// parent only when the user made them and only when the selection really
// changed; nothing the program does notifies, and nothing the user does
// leaves a list without the entry once chosen.
#include <QAbstractListModel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

#include <algorithm>
#include <memory>

#include "winapi/kernel/name_order.h"
#include "winapi/kernel/text.h"
#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// Order of a sorted list: without regard to case, by the fold that matches
// names everywhere else, ties broken by bytes so that the order is total.
bool EntryLess(const ListBoxItem& a, const ListBoxItem& b) { return pixdeck::NameLess(a.text, b.text); }

// Where the user's typing starts to match in an entry's text.
std::string_view TypedPart(const ListBoxItem& entry) {
  return std::string_view(entry.text).substr(std::min<std::size_t>(entry.typeFrom, entry.text.size()));
}

class ListModel : public QAbstractListModel {
 public:
  explicit ListModel(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_->size());
  }

  // What is shown is derived from the entry's bytes, which stay as they
  // are: a name that is not UTF-8 shows a stand-in where its bytes are not,
  // and is still handed back whole.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return QVariant();
    return FromUtf8((*entries_)[static_cast<std::size_t>(index.row())].text);
  }

  // Type-ahead: the first entry after `after` (wrapping round to it) that
  // the typed text begins, either the part the user reads as its name
  // ("suite" of "[suite]", the letter of a drive's "[-p-]") or its whole
  // text, without regard to case; -1 when none does.
  int FindTyped(int after, std::string_view typed) const {
    const int count = rowCount();
    for (int k = 1; k <= count; ++k) {
      const int row = ((after < 0 ? -1 : after) + k) % count;
      const ListBoxItem& entry = (*entries_)[static_cast<std::size_t>(row)];
      if (pixdeck::StartsWithNoCase(TypedPart(entry), typed) || pixdeck::StartsWithNoCase(entry.text, typed))
        return row;
    }
    return -1;
  }

  const std::vector<ListBoxItem>& Entries() const { return *entries_; }

  void Insert(int row, ListBoxItem entry) {
    beginInsertRows(QModelIndex(), row, row);
    std::vector<ListBoxItem>& own = Own();
    own.insert(own.begin() + row, std::move(entry));
    endInsertRows();
  }

  void Remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    std::vector<ListBoxItem>& own = Own();
    own.erase(own.begin() + row);
    endRemoveRows();
  }

  void Reset(std::vector<ListBoxItem> entries) {
    auto own = std::make_shared<std::vector<ListBoxItem>>(std::move(entries));
    beginResetModel();
    own_ = own.get();
    entries_ = std::move(own);
    endResetModel();
  }

  void Share(std::shared_ptr<const std::vector<ListBoxItem>> entries) {
    beginResetModel();
    own_ = nullptr;
    entries_ = std::move(entries);
    endResetModel();
  }

  void SetData(int row, LPARAM data) { Own()[static_cast<std::size_t>(row)].data = data; }

 private:
  // The entries shown are shared with a listing until the list changes
  // them; the first change makes a copy of its own.
  std::vector<ListBoxItem>& Own() {
    if (own_ == nullptr) {
      auto own = std::make_shared<std::vector<ListBoxItem>>(*entries_);
      own_ = own.get();
      entries_ = std::move(own);
    }
    return *own_;
  }

  std::shared_ptr<const std::vector<ListBoxItem>> entries_ = std::make_shared<const std::vector<ListBoxItem>>();
  std::vector<ListBoxItem>* own_ = nullptr;  // entries_, when they are the list's own
};

class ListBoxView : public QListView {
 public:
  ListBoxView(HWND hwnd, QWidget* parent) : QListView(parent), link_(hwnd), model_(new ListModel(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setDragEnabled(false);
    setVerticalScrollBarPolicy((hwnd->style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((hwnd->style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!(hwnd->style & WS_BORDER)) setFrameShape(QFrame::NoFrame);
  }

  ListModel* Model() const { return model_; }

  int Selected() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
  }

  // After anything the program did: the selection it left is the one the
  // user's next action is measured against.
  void Settle() { last_ = Selected(); }

  void Select(int row) {
    if (row < 0) {
      selectionModel()->clearSelection();
      selectionModel()->clearCurrentIndex();
    } else {
      const QModelIndex index = model_->index(row);
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      scrollTo(index);
    }
    Settle();
  }

 protected:
  // Focus cues: a focused list shows a focused frame, and a focus rectangle
  // on its current entry, also before any entry was chosen (then on the
  // first place), so the user sees where the keys go.
  bool event(QEvent* event) override {
    const bool result = QListView::event(event);
    if (event->type() == QEvent::Paint && hasFocus() && frameWidth() > 0) {
      QPainter painter(this);
      QStyleOptionFrame frame;
      frame.initFrom(this);
      frame.rect = rect();
      frame.lineWidth = frameWidth();
      frame.state |= QStyle::State_HasFocus | QStyle::State_Sunken;
      // Qt's painter shares a fill of more than about a hundred rows out
      // over threads of its own, started for it at the first such fill (two
      // threads, their stacks and heaps, at every start); band by band the
      // frame is the same pixels, drawn on this thread alone.
      constexpr int kBand = 16;  // logical rows: 32 device rows at a scale of 2
      for (int top = 0; top < height(); top += kBand) {
        painter.setClipRect(QRect(0, top, width(), kBand));
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
      }
    }
    return result;
  }
  void paintEvent(QPaintEvent* event) override {
    QListView::paintEvent(event);
    if (!hasFocus() || currentIndex().isValid()) return;
    QRect place = model_->rowCount() > 0 ? visualRect(model_->index(0)) : QRect();
    if (!place.isValid()) place = QRect(0, 0, viewport()->width(), fontMetrics().height() + 2);
    QPainter painter(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = place;
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
  // A list of one selection never lets the user clear it: a click on the
  // blank area below the entries takes the focus and leaves the selection
  // as it is, so nothing is loaded and nothing told for an entry not chosen.
  void mousePressEvent(QMouseEvent* event) override {
    if (!indexAt(event->position().toPoint()).isValid()) {
      if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
      event->accept();
      return;
    }
    QListView::mousePressEvent(event);
    AfterUser();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QListView::mouseMoveEvent(event);
    AfterUser();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QListView::mouseReleaseEvent(event);
    AfterUser();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // On the blank area it is no double-click of any entry: nothing to open.
    if (!indexAt(event->position().toPoint()).isValid()) {
      event->accept();
      return;
    }
    QListView::mouseDoubleClickEvent(event);
    if (!AfterUser()) return;
    if (link_.get()->style & LBS_NOTIFY) Notify(link_.get(), LBN_DBLCLK);
  }
  // A character key selects the next entry that begins with it, as a list
  // of names has always done: pressed again, it goes on to the next. Each
  // key stands alone, so what it reaches never hangs on how fast it came.
  void keyboardSearch(const QString& search) override {
    if (search.isEmpty() || model_->rowCount() == 0) return;
    const int row = model_->FindTyped(Selected(), ToUtf8(search));
    if (row < 0) return;
    const QModelIndex index = model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
  }
  // Ctrl with a click or with Space would take the entry out of the
  // selection and leave none; here it keeps it. Nothing is chosen where
  // there is no entry.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (!(flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) return flags;
    if (selectionModel()->isSelected(index)) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  }
  void keyPressEvent(QKeyEvent* event) override {
    HWND hwnd = link_.get();
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Enter on the selected entry is its double-click, so that a user
    // without a mouse can open it; the dialog's own Enter does not see it.
    if (hwnd && plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && (hwnd->style & LBS_NOTIFY) &&
        Selected() >= 0) {
      event->accept();
      Notify(hwnd, LBN_DBLCLK);
      return;
    }
    // With nothing selected the view's current entry is only a place to
    // start from: Down from it would pass over the first entry and Home
    // would do nothing. The keys select where they lead from the outside:
    // Down, Up and Home the first entry, End the last.
    const bool move = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_End;
    if (hwnd && plain && move && Selected() < 0 && model_->rowCount() > 0) {
      event->accept();
      ChooseByUser(key == Qt::Key_End ? model_->rowCount() - 1 : 0);
      return;
    }
    QListView::keyPressEvent(event);
    AfterUser();
  }

 public:
  // The user chose `row` some other way than a click (keys, an assistive
  // tool): selected and told as a click is. False when the window died.
  bool ChooseByUser(int row) {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return link_.get() != nullptr;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    return AfterUser();
  }
  // An entry's double-click from an assistive tool: the entry is chosen
  // first, as a real double-click's first press does.
  void DoubleClickByUser(int row) {
    if (!ChooseByUser(row)) return;
    if (HWND hwnd = link_.get(); hwnd && (hwnd->style & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
  }

 private:
  // Returns false when the window died in the handler.
  bool AfterUser() {
    HWND hwnd = link_.get();
    if (!hwnd) return false;
    const int now = Selected();
    if (now == last_) return true;
    last_ = now;
    if (hwnd->style & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
    return link_.get() != nullptr;
  }

  WindowLink link_;
  ListModel* model_;
  int last_ = -1;
};

ListBoxView* ViewOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->kind != WindowKind::ListBox) return nullptr;
  return static_cast<ListBoxView*>(rec->widget.data());
}

LRESULT Find(const std::vector<ListBoxItem>& entries, WPARAM start, LPARAM prefixParam) {
  const std::string prefix = prefixParam ? reinterpret_cast<const char*>(prefixParam) : "";
  const int count = static_cast<int>(entries.size());
  if (count == 0) return LB_ERR;
  int first = static_cast<int>(static_cast<LONG_PTR>(start));
  first = (first < 0 || first >= count) ? 0 : first + 1;
  // The search starts after `start` and wraps round to it.
  for (int k = 0; k < count; ++k) {
    const int row = (first + k) % count;
    if (pixdeck::StartsWithNoCase(entries[static_cast<std::size_t>(row)].text, prefix)) return row;
  }
  return LB_ERR;
}

}  // namespace

namespace user_internal {

QWidget* CreateListBoxWidget(HWND hwnd, QWidget* parentWidget) {
  auto* view = new ListBoxView(hwnd, parentWidget);
  view->setFocusPolicy((hwnd->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  return view;
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxView* view = ViewOf(hwnd);
  if (!view) return DefWindowProcA(hwnd, message, wParam, lParam);
  ListModel* model = view->Model();
  const auto& entries = model->Entries();
  const int count = static_cast<int>(entries.size());
  const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      ListBoxItem entry{lParam ? reinterpret_cast<const char*>(lParam) : ""};
      int row = count;
      if (message == LB_ADDSTRING && (hwnd->style & LBS_SORT)) {
        row = static_cast<int>(std::upper_bound(entries.begin(), entries.end(), entry, EntryLess) - entries.begin());
      } else if (message == LB_INSERTSTRING && index != -1) {
        if (index < 0 || index > count) return LB_ERR;
        row = index;
      }
      model->Insert(row, std::move(entry));
      view->Settle();
      return row;
    }
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return LB_ERR;
      model->Remove(index);
      view->Settle();
      return count - 1;
    case LB_RESETCONTENT:
      model->Reset({});
      view->Settle();
      return 0;
    case LB_SETCURSEL:
      if (index < 0 || index >= count) {
        view->Select(-1);
        return LB_ERR;
      }
      view->Select(index);
      return index;
    case LB_GETCURSEL: {
      const int selected = view->Selected();
      return selected < 0 ? LB_ERR : selected;
    }
    case LB_GETTEXT: {
      if (index < 0 || index >= count || !lParam) return LB_ERR;
      const std::string& text = entries[static_cast<std::size_t>(index)].text;
      char* buffer = reinterpret_cast<char*>(lParam);
      std::copy(text.begin(), text.end(), buffer);
      buffer[text.size()] = '\0';
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN:
      if (index < 0 || index >= count) return LB_ERR;
      return static_cast<LRESULT>(entries[static_cast<std::size_t>(index)].text.size());
    case LB_GETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      return entries[static_cast<std::size_t>(index)].data;
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      model->SetData(index, lParam);
      return TRUE;
    case LB_GETCOUNT:
      return count;
    case LB_FINDSTRING:
      return Find(entries, wParam, lParam);
    case LB_SELECTSTRING: {
      // Every entry begins with the empty text; selecting the first of them
      // would show a picture as picked that the program never loaded, and a
      // click on it would change nothing. So it selects none.
      if (!lParam || *reinterpret_cast<const char*>(lParam) == '\0') return LB_ERR;
      const LRESULT row = Find(entries, wParam, lParam);
      if (row != LB_ERR) view->Select(static_cast<int>(row));
      return row;
    }
    case LB_GETTOPINDEX: {
      const QModelIndex top = view->indexAt(QPoint(1, 1));
      return top.isValid() ? top.row() : 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

void ListBoxChooseByUser(HWND listBox, int row) {
  if (ListBoxView* view = ViewOf(listBox)) view->ChooseByUser(row);
}

void ListBoxDoubleClickByUser(HWND listBox, int row) {
  if (ListBoxView* view = ViewOf(listBox)) view->DoubleClickByUser(row);
}

}  // namespace user_internal

void ListBoxSetEntries(HWND listBox, std::vector<ListBoxItem> items) {
  ListBoxView* view = ViewOf(listBox);
  if (!view) return;
  // One sort and one reset: adding entries one by one to a sorted view is
  // what makes large folders slow. A listing comes sorted already: one look
  // at its order costs a fraction of sorting it again.
  if ((listBox->style & LBS_SORT) && !std::is_sorted(items.begin(), items.end(), EntryLess)) pixdeck::SortNames(items);
  view->Model()->Reset(std::move(items));
  view->Settle();
}

void ListBoxShareEntries(HWND listBox, const pixdeck::SortedEntries& entries) {
  ListBoxView* view = ViewOf(listBox);
  if (!view) return;
  view->Model()->Share(entries.Shared());
  view->Settle();
}

void ListBoxSetItems(HWND listBox, std::vector<std::string> items) {
  std::vector<ListBoxItem> entries;
  entries.reserve(items.size());
  for (std::string& text : items) entries.push_back(ListBoxItem{std::move(text)});
  ListBoxSetEntries(listBox, std::move(entries));
}
