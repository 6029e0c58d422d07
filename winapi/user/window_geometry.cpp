// Window geometry in device pixels (placement, window and client rectangles,
// screen mapping), scrolled client areas and repainting.
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

// Takes device pixels: screen coordinates for a window of its own, coordinates within the parent
// widget for a child.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  QWidget* widget = rec->widget;
  const qreal ratio = PixelRatio(widget);
  if (widget->isWindow()) {
    // The rectangle is the whole window's, frame included.
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    // Qt sizes a window without its frame, so the frame's share is taken off. At ratio 1, a width
    // of 800 with a frame 10 wider than the inside asks for 790. Before the window has a frame the
    // two rectangles are equal and nothing is taken off.
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    widget->move(ToLogical(x, ratio), ToLogical(y, ratio));
    const QSize size = ManagedWindowSize(
        QSize(std::max(1, ToLogical(width, ratio) - extraW), std::max(1, ToLogical(height, ratio) - extraH)), ratio);
    // Such a dialog had its size fixed at creation, and a plain resize would be held to the old
    // limits; fixing the new size moves the limits too.
    if (rec->kind == WindowKind::Dialog && !(rec->style & WS_THICKFRAME)) {
      widget->setFixedSize(size);
    } else {
      widget->resize(size);
    }
    if (auto* top = dynamic_cast<TopLevelWindow*>(widget)) top->Relayout();
  } else {
    widget->setGeometry(ToLogicalRect(x, y, std::max(0, width), std::max(0, height), ratio));
    // No layout manages the scroll area, so it is fitted to the new size by hand.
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
    const QRect frame = widget->frameGeometry();
    // Width and height are converted on their own, so rounding of the position does not change the
    // size.
    r = QRect(ToDevice(frame.left(), ratio), ToDevice(frame.top(), ratio), ToDevice(frame.width(), ratio),
              ToDevice(frame.height(), ratio));
  } else {
    r = ScreenDeviceRect(widget, widget->rect());
  }
  rect->left = r.left();
  rect->top = r.top();
  // The right and bottom edges are exclusive, whereas QRect::right() is one less: left 100 and
  // width 50 give 150 here, not 149.
  rect->right = r.left() + r.width();
  rect->bottom = r.top() + r.height();
  return TRUE;
}

namespace {

// The widget whose area is the client area: the viewport of a scrolling
// window, else the content.
QWidget* ClientWidgetOf(WindowRecord* rec) {
  if (rec->scroll) return rec->scroll->viewport();
  return rec->content ? rec->content.data() : rec->widget.data();
}

// The viewport of a scrolling window, worked out from its size and extent:
// Qt lays out the scroll bars of a hidden window only once it is shown, and
// the framework measures its views before that.
QSize ScrolledClientSize(WindowRecord* rec) {
  const QSize outer = rec->widget->size();
  const QSize extent = rec->content ? rec->content->minimumSize() : QSize();
  const int bar = rec->scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, rec->scroll);
  // One bar can force the other. With an outer size of 200 by 100, bars of 16 and an extent of 210
  // by 90, the height fits at first; the horizontal bar leaves only 84, so the vertical bar comes
  // too and the result is 184 by 84.
  bool vertical = extent.height() > outer.height();
  const bool horizontal = extent.width() > outer.width() - (vertical ? bar : 0);
  if (horizontal && !vertical) vertical = extent.height() > outer.height() - bar;
  return QSize(std::max(0, outer.width() - (vertical ? bar : 0)), std::max(0, outer.height() - (horizontal ? bar : 0)));
}

}  // namespace

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rect) return FALSE;
  QWidget* client = ClientWidgetOf(rec);
  if (!client) return FALSE;
  // The client area must be laid out before it is measured. The cast relies on each TopLevel
  // record having a TopLevelWindow as its widget.
  if (rec->kind == WindowKind::TopLevel) static_cast<TopLevelWindow*>(rec->widget.data())->Relayout();
  const QSize size = rec->scroll ? ScrolledClientSize(rec) : client->size();
  const QSize shown = ScreenDeviceRect(client, QRect(QPoint(0, 0), size)).size();
  rect->left = 0;
  rect->top = 0;
  rect->right = shown.width();
  rect->bottom = shown.height();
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
  const QPoint shown = ScreenDeviceRect(client, QRect(QPoint(0, 0), client->size())).topLeft();
  origin = POINT{shown.x(), shown.y()};
  return true;
}

}  // namespace

// Adds the client origin: with the origin at 100, 50 the point 10, 10 becomes 110, 60. On failure
// the point is left unchanged.
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT origin;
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

// The first call builds the scroll area and moves the children into it; later calls only change
// the extent. Top-level windows are left alone.
void SetScrollExtent(HWND hwnd, int width, int height) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget || rec->kind == WindowKind::TopLevel) return;
  QWidget* widget = rec->widget;
  const qreal ratio = PixelRatio(widget);
  if (!rec->scroll) {
    auto* scroll = new QScrollArea(widget);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows to fill a larger viewport but never shrinks below its minimum size, which
    // is what brings up the scroll bars.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget;
    // Children move into the scrolled content and keep their places there.
    for (HWND child : rec->children) {
      QWidget* cw = child->widget;
      if (!cw) continue;
      // setParent hides a widget and moves it to the origin, so visibility and place are read
      // first and restored afterwards.
      const bool hidden = cw->isHidden();
      const QRect geometry = cw->geometry();
      cw->setParent(inner);
      cw->setGeometry(geometry);
      if (!hidden) cw->show();
    }
    scroll->setWidget(inner);
    scroll->setGeometry(widget->rect());
    scroll->show();
    // From here on ClientWidgetOf answers with the viewport, and ScrolledClientSize reads the
    // extent back from the content's minimum size.
    rec->scroll = scroll;
    rec->content = inner;
  }
  rec->content->setMinimumSize(ToLogical(std::max(0, width), ratio), ToLogical(std::max(0, height), ratio));
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  // update() only queues a repaint, so several calls in a row can end in a single paint.
  rec->widget->update();
  return TRUE;
}

// Paints at once instead of waiting for the event loop. A hidden window paints nothing and still
// counts as success.
BOOL UpdateWindow(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !rec->widget) return FALSE;
  if (rec->widget->isVisible()) rec->widget->repaint();
  return TRUE;
}
