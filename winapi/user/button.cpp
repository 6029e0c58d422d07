// Push buttons: BN_CLICKED to the parent on a click by the mouse, the space
// bar, the button's mnemonic or BM_CLICK.
#include <QEvent>
#include <QPushButton>
#include <QShortcutEvent>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

class PushButton : public QPushButton {
 public:
  PushButton(HWND hwnd, QWidget* parent) : QPushButton(parent), link_(hwnd) {
    setAutoDefault(false);
    setDefault((hwnd->style & 0x0F) == BS_DEFPUSHBUTTON);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (HWND self = link_.get()) Notify(self, BN_CLICKED);
    });
  }

 protected:
  bool event(QEvent* event) override {
    // Qt animates a mnemonic press and clicks a moment later; the old
    // buttons click at once, so a handler runs before the next key.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
      if (isEnabled()) click();
      return true;
    }
    return QPushButton::event(event);
  }

 private:
  WindowLink link_;
};

}  // namespace

namespace user_internal {

QWidget* CreateButtonWidget(HWND hwnd, QWidget* parentWidget, const char* text) {
  auto* button = new PushButton(hwnd, parentWidget);
  button->setText(FromUtf8(text ? text : ""));
  button->setFocusPolicy(FocusPolicyOf(hwnd));
  return button;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* button = ControlWidget<PushButton>(hwnd, WindowKind::Button);
  if (!button) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      button->setText(TextOfSetText(lParam));
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return AnswerTextQuery(ToUtf8(button->text()), message, wParam, lParam);
    case BM_CLICK:
      if (button->isEnabled()) button->click();
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace user_internal
