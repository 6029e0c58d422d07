// Static controls: text labels with mnemonics, icons, and the black
// rectangle that owns a pixel surface for GetDC.
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>

#include <list>
#include <memory>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kStaticCenter = 0x0001;
constexpr DWORD kStaticRight = 0x0002;

class StaticLabel : public QLabel {
 public:
  StaticLabel(HWND hwnd, QWidget* parent)
      : QLabel(parent), link_(hwnd), elideLeft_((hwnd->style & SS_PATHELLIPSIS) != 0) {
    setTextFormat(Qt::PlainText);
    setWordWrap(!elideLeft_);
    const DWORD type = hwnd->style & kStaticTypeMask;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (type == kStaticCenter) horizontal = Qt::AlignHCenter;
    if (type == kStaticRight) horizontal = Qt::AlignRight;
    setAlignment(horizontal | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setIndent(0);
    setMargin(0);
  }

  void SetWindowsText(std::string text) {
    raw_ = std::move(text);
    Show();
  }
  const std::string& WindowsText() const { return raw_; }

  void SetBuddyWidget(QWidget* buddy) {
    setBuddy(buddy);
    Show();
  }

 protected:
  // The cut follows the label's real width and font, at any scale.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (elideLeft_) Fit();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (elideLeft_ && event->type() == QEvent::FontChange) Fit();
  }

 private:
  void Show() {
    // With a buddy Qt turns the "&" into the mnemonic itself.
    shown_ = buddy() ? FromUtf8(raw_) : WithoutMnemonic(FromUtf8(raw_));
    Fit();
  }

  // A long path cut on the right would look like its drive's root; its end
  // is the part that tells where it is.
  void Fit() {
    if (!elideLeft_) {
      setText(shown_);
      return;
    }
    setText(fontMetrics().elidedText(shown_, Qt::ElideLeft, std::max(0, contentsRect().width())));
  }

  WindowLink link_;
  std::string raw_;
  QString shown_;
  bool elideLeft_;
};

class IconStatic : public QLabel {
 public:
  IconStatic(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }
  std::string text;
};

// The black rectangle. Its surface is in device pixels. The program's
// drawing stays until the system asks the control to paint itself again
// (a new size, shown again after being hidden or minimised): then it is
// black again, as the control's own look.
class SurfaceStatic : public QWidget, public SurfaceAccess {
 public:
  SurfaceStatic(HWND hwnd, QWidget* parent) : QWidget(parent), link_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  PixelSurface AcquireSurface() override {
    EnsureSize();
    ++outstanding_;
    PixelSurface surface;
    surface.pixels = reinterpret_cast<std::uint32_t*>(shown_->image.bits());
    surface.width = shown_->image.width();
    surface.height = shown_->image.height();
    surface.stride = shown_->image.bytesPerLine() / 4;
    surface.marks = &shown_->marks;
    return surface;
  }

  void ReleaseSurface() override {
    if (outstanding_ > 0) --outstanding_;
    if (outstanding_ == 0) retired_.clear();
    if (!shown_) return;
    // Only what the drawing changed is shown again: the rest of the screen
    // holds these pixels already, and a small picture after a small one
    // then costs the window system a few rows instead of the whole frame.
    RECT& changed = shown_->marks.changed;
    const QRect device = QRect(QPoint(changed.left, changed.top), QPoint(changed.right - 1, changed.bottom - 1))
                             .intersected(shown_->image.rect());
    changed = RECT{0, 0, 0, 0};
    if (device.isEmpty()) return;
    const qreal ratio = shown_->image.devicePixelRatio();
    // Widened by a pixel on each side: at a fractional scale Qt rounds the
    // edges of the region it repaints on its own.
    const QRect logical = QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                                 device.height() / ratio)
                              .toAlignedRect()
                              .adjusted(-1, -1, 1, 1)
                              .intersected(rect());
    update(logical);
  }

  std::string text;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!shown_) {
      painter.fillRect(rect(), Qt::black);
      return;
    }
    painter.drawImage(QPoint(0, 0), shown_->image);
  }

  void resizeEvent(QResizeEvent*) override { Reset(); }

  void showEvent(QShowEvent*) override { Reset(); }

 private:
  // The pixels and what the drawing calls noted about them: everything
  // outside the inked bounds is black.
  struct Pixels {
    QImage image;
    SurfaceMarks marks;
  };

  QSize DeviceSize() const {
    // Exactly the pixels that show: a surface a row taller than the screen
    // shows would lose its last row to the cut.
    const QSize shown = ScreenDeviceRect(this, rect()).size();
    return QSize(std::max(1, shown.width()), std::max(1, shown.height()));
  }

  // The pixels are made when the program first draws: until then the
  // control paints itself black without them, and a window that never
  // shows a picture never holds a frame's worth of memory for one.
  void EnsureSize() {
    if (shown_ && shown_->image.size() == DeviceSize()) return;
    Reset();
    auto made = std::make_unique<Pixels>();
    made->image = QImage(DeviceSize(), QImage::Format_RGB32);
    made->image.setDevicePixelRatio(PixelRatio(this));
    made->image.fill(Qt::black);
    made->marks.ground = 0;
    shown_ = std::move(made);
  }

  void Reset() {
    // A device context handed out earlier still points into the old
    // pixels and their marks; they stay alive until it is released.
    if (outstanding_ > 0 && shown_) retired_.push_back(std::move(shown_));
    shown_.reset();
    update();
  }

  WindowLink link_;
  std::unique_ptr<Pixels> shown_;
  std::list<std::unique_ptr<Pixels>> retired_;
  int outstanding_ = 0;
};

}  // namespace

namespace user_internal {

QWidget* CreateStaticWidget(HWND hwnd, QWidget* parentWidget, const char* text) {
  const DWORD type = hwnd->style & kStaticTypeMask;
  hwnd->text = text ? text : "";
  QWidget* widget = nullptr;
  if (type == SS_ICON) {
    auto* icon = new IconStatic(parentWidget);
    if (IconRecord* record = IconFromResourceText(text)) {
      // The icon follows the screen's scale, as every icon of the desktop
      // does: its pixels grow to whole blocks and stay sharp.
      const qreal ratio = PixelRatio(parentWidget);
      const QSize device(ToDevice(record->large.width(), ratio), ToDevice(record->large.height(), ratio));
      QPixmap pixmap = QPixmap::fromImage(record->large.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation));
      pixmap.setDevicePixelRatio(ratio);
      icon->setPixmap(pixmap);
      // An icon static takes the icon's size, whatever its template says.
      icon->setMinimumSize(record->large.size());
    }
    widget = icon;
  } else if (type == SS_BLACKRECT) {
    widget = new SurfaceStatic(hwnd, parentWidget);
  } else {
    auto* label = new StaticLabel(hwnd, parentWidget);
    label->SetWindowsText(hwnd->text);
    widget = label;
  }
  widget->setFocusPolicy(Qt::NoFocus);
  return widget;
}

bool IsTextStatic(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  return rec && rec->kind == WindowKind::Static && dynamic_cast<StaticLabel*>(rec->widget.data()) != nullptr;
}

void SetLabelBuddy(HWND label, HWND buddy) {
  WindowRecord* rec = Record(label);
  WindowRecord* target = Record(buddy);
  if (!rec || !target) return;
  if (auto* widget = dynamic_cast<StaticLabel*>(rec->widget.data())) widget->SetBuddyWidget(target->widget);
}

SurfaceAccess* SurfaceOf(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return nullptr;
  return dynamic_cast<SurfaceStatic*>(rec->widget.data());
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hwnd);
  if (!rec) return 0;
  auto* label = dynamic_cast<StaticLabel*>(rec->widget.data());
  switch (message) {
    case WM_SETTEXT:
      rec->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (label) label->SetWindowsText(rec->text);
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return AnswerTextQuery(label ? label->WindowsText() : rec->text, message, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace user_internal
