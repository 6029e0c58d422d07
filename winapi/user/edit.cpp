// Edit fields: a single-line QLineEdit. Every setting of the text tells the
// parent EN_CHANGE, by the user (once per edit) or by the program (also when
// the new text equals the old one). The text the program set is kept as its
// bytes: a path with a name that is not UTF-8 shows a stand-in, and reads
// back as it was set until the user edits it.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

class EditField : public QLineEdit {
 public:
  EditField(HWND hwnd, QWidget* parent) : QLineEdit(parent), link_(hwnd) {
    setFrame((hwnd->style & WS_BORDER) != 0);
    // textEdited comes only from the user's edits; the program's settings
    // notify from WM_SETTEXT, so nothing is told twice.
    connect(this, &QLineEdit::textEdited, this, [this] {
      if (HWND self = link_.get()) Notify(self, EN_CHANGE);
    });
  }

 protected:
  // The window system's own menu of an edit field: its commands act on the
  // field from the mouse, and it names no keys, since the keys are not the
  // field's to keep (a frame's accelerator table may take them first).
  void contextMenuEvent(QContextMenuEvent* event) override {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool writable = !isReadOnly();
    const bool selected = hasSelectedText();
    menu->addAction(QStringLiteral("&Undo"), this, &QLineEdit::undo)->setEnabled(writable && isUndoAvailable());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cu&t"), this, &QLineEdit::cut)->setEnabled(writable && selected);
    menu->addAction(QStringLiteral("&Copy"), this, &QLineEdit::copy)->setEnabled(selected);
    const bool clip = !QApplication::clipboard()->text().isEmpty();
    menu->addAction(QStringLiteral("&Paste"), this, &QLineEdit::paste)->setEnabled(writable && clip);
    menu->addAction(QStringLiteral("&Delete"), this, &QLineEdit::del)->setEnabled(writable && selected);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select &All"), this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
    event->accept();
  }

 public:
  void SetWindowsText(std::string_view text) {
    raw_ = std::string(text);
    shown_ = FromUtf8(raw_);
    setText(shown_);
  }
  std::string WindowsText() const { return text() == shown_ ? raw_ : ToUtf8(text()); }

 private:
  WindowLink link_;
  std::string raw_;
  QString shown_;
};

}  // namespace

namespace user_internal {

QWidget* CreateEditWidget(HWND hwnd, QWidget* parentWidget, const char* text) {
  auto* field = new EditField(hwnd, parentWidget);
  field->SetWindowsText(text ? text : "");
  field->setFocusPolicy(FocusPolicyOf(hwnd));
  return field;
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* field = ControlWidget<EditField>(hwnd, WindowKind::Edit);
  if (!field) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      field->SetWindowsText(lParam ? reinterpret_cast<const char*>(lParam) : "");
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return AnswerTextQuery(field->WindowsText(), message, wParam, lParam);
    case EM_LIMITTEXT: {
      const int limit = static_cast<int>(wParam);
      field->setMaxLength(limit > 0 ? limit : 32767);
      return 0;
    }
    case EM_SETSEL: {
      const int start = static_cast<int>(static_cast<LONG_PTR>(wParam));
      int end = static_cast<int>(lParam);
      if (start < 0) {
        field->deselect();
        return 0;
      }
      const int length = static_cast<int>(field->text().size());
      if (end < 0 || end > length) end = length;
      field->setSelection(std::min(start, length), std::max(0, end - std::min(start, length)));
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace user_internal
