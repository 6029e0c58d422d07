// The widgets behind windows that are not controls: how their resize,
// activation, close and key events reach the window's procedure.
#include <QAccessible>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenuBar>

#include <algorithm>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

// Qt events that arrive at these widgets are turned into window messages. A handler that has to
// reach the window first asks its WindowLink for the handle and does nothing for the window if the
// record behind it is gone, so a widget may outlive its record. In a top-level window a resize
// runs through Relayout, which sizes the client area, and the client area's own resize then sends
// WM_SIZE; a WindowWidget sends it directly. Activation and close requests go through
// TellActivation and RequestClose.
TopLevelWindow::TopLevelWindow(HWND hwnd, bool clientEdge) : link_(hwnd) {
  frame_ = new QFrame(this);
  frame_->setFrameStyle(clientEdge ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
  client_ = new ClientArea(hwnd, frame_);
}

void TopLevelWindow::SetMenuBar(QMenuBar* bar) {
  // Setting the bar already in place must not delete it. A replaced bar is deleted from the event
  // loop, so one of its own actions may still be running.
  if (menuBar_ && menuBar_ != bar) menuBar_->deleteLater();
  menuBar_ = bar;
  if (bar) {
    bar->setParent(this);
    bar->show();
    RenewAccessible(bar);
  }
  Relayout();
}

void TopLevelWindow::Relayout() {
  // The frame's width is known only once the style has seen it.
  frame_->ensurePolished();
  int top = 0;
  if (menuBar_) {
    // A bar that wraps its items gets taller as the window narrows, so the height is asked for the
    // current width.
    const int h = menuBar_->heightForWidth(width()) > 0 ? menuBar_->heightForWidth(width())
                                                         : menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), h);
    top = h;
  }
  frame_->setGeometry(0, top, width(), std::max(0, height() - top));
  const int fw = frame_->frameWidth();
  // Relative to the frame, the client's parent. With an 800 x 600 window, a 24 high bar and a
  // frame width of 2, the frame is 800 x 576 and the client 796 x 572.
  client_->setGeometry(fw, fw, std::max(0, frame_->width() - 2 * fw), std::max(0, frame_->height() - 2 * fw));
}

void TopLevelWindow::resizeEvent(QResizeEvent*) { Relayout(); }

bool TopLevelWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    if (HWND hwnd = link_.get()) TellActivation(hwnd, event->type() == QEvent::WindowActivate);
  }
  return QWidget::event(event);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The window decides for itself whether a close request closes it.
  event->ignore();
  if (HWND hwnd = link_.get()) RequestClose(hwnd);
}

void ClientArea::resizeEvent(QResizeEvent*) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->destroying) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  // Width in the low word, height in the high word: 640 x 480 travels as 0x01E00280.
  SendMessageA(hwnd, WM_SIZE, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
}

void WindowWidget::resizeEvent(QResizeEvent*) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  if (!rec || rec->destroying) return;
  if (rec->scroll) rec->scroll->setGeometry(rect());
  RECT client{};
  GetClientRect(hwnd, &client);
  SendMessageA(hwnd, WM_SIZE, 0,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
}

bool WindowWidget::event(QEvent* event) {
  // Qt passes activation changes on to child widgets too; only a widget that is a window reports
  // them.
  if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) && isWindow()) {
    if (HWND hwnd = link_.get()) TellActivation(hwnd, event->type() == QEvent::WindowActivate);
  }
  if (event->type() == QEvent::Show && isWindow()) {
    // A message box coming up is announced, as the desktop's own are.
    if (WindowRecord* rec = Record(link_.get()); rec && rec->dialog.alert) {
      QAccessibleEvent alert(this, QAccessible::Alert);
      QAccessible::updateAccessibility(&alert);
    }
  }
  return QWidget::event(event);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // An ignored close event leaves the widget showing.
  event->ignore();
  if (HWND hwnd = link_.get()) RequestClose(hwnd);
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  HWND hwnd = link_.get();
  WindowRecord* rec = Record(hwnd);
  // Keys that the focused child ignored climb to here; what the dialog does not use climbs on
  // through the base class.
  if (rec && (rec->kind == WindowKind::Dialog || rec->kind == WindowKind::Form) &&
      HandleDialogKey(hwnd, event->key())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

WindowLink::WindowLink(HWND hwnd) : hwnd_(hwnd), serial_(hwnd ? hwnd->serial : 0) {}

// Liveness comes first, since a dead record must not be read. If serial 7 died and serial 12 took
// its address, the handle is live but 12 differs from 7, so the result is null.
HWND WindowLink::get() const {
  if (!IsLive(hwnd_)) return nullptr;
  return hwnd_->serial == serial_ ? hwnd_ : nullptr;
}
