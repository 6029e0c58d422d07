// Dialogs from templates: child forms and pop-up dialogs, modal runs, the
// dialog keys (Enter, Escape) and the default dialog procedure.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include <cctype>
#include <string>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

constexpr const char* kDialogClass = "#32770";

bool IsPushButton(HWND hwnd) { return hwnd && hwnd->kind == WindowKind::Button; }

bool IsDefaultButton(HWND hwnd) { return IsPushButton(hwnd) && (hwnd->style & 0x0F) == BS_DEFPUSHBUTTON; }

HWND DefaultButton(HWND dialog) {
  for (HWND child : GetChildWindows(dialog)) {
    if (IsDefaultButton(child)) return child;
  }
  return nullptr;
}

bool HasMnemonic(const char* text) {
  if (!text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        ++p;
        continue;
      }
      return p[1] != '\0';
    }
  }
  return false;
}

void SendCommand(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

namespace user_internal {

bool HandleDialogKey(HWND dialog, int qtKey) {
  if (!IsLive(dialog)) return false;
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    // A push button that holds the focus stands in for the default button,
    // as a user of the old dialogs expects.
    HWND focused = GetFocus();
    HWND button = (IsPushButton(focused) && GetParent(focused) == dialog) ? focused : DefaultButton(dialog);
    if (button && !IsWindowEnabled(button)) return true;
    SendCommand(dialog, button ? GetDlgCtrlID(button) : IDOK);
    return true;
  }
  if (qtKey == Qt::Key_Escape) {
    SendCommand(dialog, IDCANCEL);
    return true;
  }
  return false;
}

}  // namespace user_internal

HWND CreateDialogIndirectParamA(const DialogTemplate* dialog, HWND parent, WNDPROC proc, LPARAM initParam) {
  if (!dialog || !proc || !QApplication::instance()) return nullptr;
  const bool child = (dialog->style & WS_CHILD) != 0;
  if (child && !IsLive(parent)) return nullptr;
  HWND owner = child ? parent : RootOf(parent);

  QWidget* reference = owner && owner->widget ? owner->widget.data() : nullptr;
  const qreal ratio = PixelRatio(reference);
  const DialogUnits units = ComputeDialogUnits(dialog->fontName, dialog->pointSize, ratio);
  auto toX = [&](int v) { return units.ToX(v); };
  auto toY = [&](int v) { return units.ToY(v); };

  int x = toX(dialog->x);
  int y = toY(dialog->y);
  if (!child && owner) {
    // A pop-up's position counts from the owner's client-area origin.
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }
  const DWORD style = dialog->style & ~WS_VISIBLE;
  HWND hwnd = CreateRecordAndWidget(child ? WindowKind::Form : WindowKind::Dialog, kDialogClass, dialog->exStyle,
                                    dialog->caption, style, x, y, toX(dialog->cx), toY(dialog->cy), owner, 0, proc);
  hwnd->style = dialog->style;
  hwnd->dialog.unitX = units.cx;
  hwnd->dialog.unitY = units.cy;
  hwnd->widget->setFont(DialogFont(dialog->fontName, dialog->pointSize));

  std::vector<HWND> controls;
  for (const DialogItemTemplate& item : dialog->items) {
    HWND control = CreateWindowExA(item.exStyle, item.windowClass, item.text, item.style | WS_CHILD, toX(item.x),
                                   toY(item.y), toX(item.cx), toY(item.cy), hwnd,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), 0);
    if (!control) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    controls.push_back(control);
  }

  // Keyboard order is template order, and a label's mnemonic leads to the
  // next control after it that takes the focus.
  QWidget* previous = nullptr;
  for (HWND control : controls) {
    if (!(control->style & WS_TABSTOP) || !control->widget) continue;
    if (previous) QWidget::setTabOrder(previous, control->widget);
    previous = control->widget;
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!IsTextStatic(controls[i]) || !HasMnemonic(dialog->items[i].text)) continue;
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (controls[j]->style & WS_TABSTOP) {
        SetLabelBuddy(controls[i], controls[j]);
        break;
      }
    }
  }

  HWND firstTabStop = nullptr;
  for (HWND control : controls) {
    if ((control->style & WS_TABSTOP) && !(control->style & WS_DISABLED)) {
      firstTabStop = control;
      break;
    }
  }
  const LRESULT focusDefault =
      SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
  if (!IsLive(hwnd)) return nullptr;
  if (focusDefault && firstTabStop && IsLive(firstTabStop) && !child) firstTabStop->widget->setFocus();
  if (dialog->style & WS_VISIBLE) hwnd->widget->show();
  return hwnd;
}

INT_PTR DialogBoxIndirectParamA(const DialogTemplate* dialog, HWND owner, WNDPROC proc, LPARAM initParam) {
  if (!dialog || (dialog->style & WS_CHILD)) return -1;
  HWND root = RootOf(owner);
  ModalRun run;
  QEventLoop loop;
  run.loop = &loop;
  HWND hwnd = CreateDialogIndirectParamA(dialog, root, proc, initParam);
  if (!hwnd) return -1;
  hwnd->dialog.modal = &run;
  // EndDialog may already have come from WM_INITDIALOG.
  if (hwnd->dialog.endedEarly) {
    run.ended = true;
    run.result = hwnd->dialog.earlyResult;
  }

  const bool ownerWasEnabled = root && IsWindowEnabled(root);
  if (ownerWasEnabled) EnableWindow(root, FALSE);
  if (!run.ended && IsLive(hwnd)) {
    // Modal to the whole application, as the window system's own boxes
    // are: the desktop then keeps the owner's close box and input away too.
    // (A template that made itself visible has to be shown afresh for it.)
    if (hwnd->widget->isVisible()) hwnd->widget->hide();
    hwnd->widget->setWindowModality(Qt::ApplicationModal);
    hwnd->widget->show();
    hwnd->widget->raise();
    hwnd->widget->activateWindow();
    if (!QuitDelivered()) loop.exec(QEventLoop::DialogExec);
  }
  if (IsLive(hwnd)) hwnd->dialog.modal = nullptr;
  // The owner comes back before the dialog goes, so that the activation
  // falls to it and not to some other window.
  if (ownerWasEnabled && IsLive(root)) EnableWindow(root, TRUE);
  if (IsLive(hwnd)) DestroyWindow(hwnd);
  if (IsLive(root)) SetForegroundWindow(root);
  return run.ended ? run.result : IDCANCEL;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  WindowRecord* rec = Record(dialog);
  if (!rec || (rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Form)) return FALSE;
  if (ModalRun* modal = rec->dialog.modal) {
    // The first answer stands: a close request still waiting when the user
    // chose OK must not turn the choice into Cancel.
    if (modal->ended) return TRUE;
    modal->result = result;
    modal->ended = true;
    if (modal->loop) modal->loop->exit(0);
  } else {
    // Not running yet (still in WM_INITDIALOG), or modeless: hide it and
    // keep the outcome for a modal run that is about to start.
    rec->dialog.endedEarly = true;
    rec->dialog.earlyResult = result;
    if (rec->widget && rec->kind == WindowKind::Dialog) rec->widget->hide();
  }
  return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(dialog)) return 0;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      SendCommand(dialog, IDCANCEL);
      return 0;
    case DM_GETDEFID: {
      HWND button = DefaultButton(dialog);
      return button ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(button->id), DC_HASDEFID)) : 0;
    }
    default:
      return DefWindowProcA(dialog, message, wParam, lParam);
  }
}
