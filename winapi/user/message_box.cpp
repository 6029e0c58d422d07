// The message box as a dialog of our own: a template made to fit its text,
// with the icon, the text and the buttons its type asks for. Being one of
// our windows, it counts in device pixels like every other, for the program
// and for assistive tools alike.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "winapi/user/resources.h"
#include "winapi/user/shell_dialogs.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// DialogMessageBox measures the request's text, builds an in-memory dialog template around it and
// runs that modally, while BoxProc handles the box's messages and ends it with the answer. The two
// share one BoxRun, handed over as the init parameter and then kept in the window's GWLP_USERDATA.
// ButtonsOf, ClosedAnswer and IconOf decode the request's type; the first two must stay in step,
// so that closing the box gives an answer one of its buttons could give. CentreOverOwner places
// this box and the open-file dialog alike, from their WM_INITDIALOG.
constexpr const char* kFont = "MS Sans Serif";
constexpr WORD kPointSize = 8;
constexpr int kIconId = 20;  // the icon static's id inside the box
constexpr short kMargin = 7;
constexpr short kIconSize = 21;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;
constexpr int kMaxTextWidth = 278;  // dialog units: longer lines wrap

struct Button {
  int id;
  const char* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    default: return {{IDOK, "OK"}};
  }
}

// SP_CustomBase means "no icon" here. DialogMessageBox tests for it to leave out the icon's static
// and the room beside the text, and BoxProc to skip the pixmap.
QStyle::StandardPixmap IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    case MB_ICONASTERISK: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
  }
}

// Borrows the caller's request and sits on DialogMessageBox's stack, so both must outlive the box;
// the modal call sees to that.
struct BoxRun {
  const MessageBoxRequest* request;
  std::vector<Button> buttons;
};

LRESULT BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxRun* run = DialogRunOf<BoxRun>(box, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      box->dialog.alert = true;
      const QStyle::StandardPixmap icon = IconOf(run->request->type);
      if (WindowRecord* rec = Record(GetDlgItem(box, kIconId)); rec && icon != QStyle::SP_CustomBase) {
        if (auto* label = qobject_cast<QLabel*>(rec->widget.data())) {
          const int size = label->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, label);
          label->setPixmap(label->style()->standardIcon(icon, nullptr, label).pixmap(QSize(size, size),
                                                                                      PixelRatio(label)));
        }
      }
      CentreOverOwner(box, GetParent(box));
      return TRUE;
    }
    case WM_COMMAND: {
      if (!run) return 0;
      const int id = LOWORD(static_cast<DWORD>(wParam));
      const bool ours = std::any_of(run->buttons.begin(), run->buttons.end(), [id](const Button& b) { return b.id == id; });
      // Escape and the close box come as IDCANCEL, also where no Cancel
      // button is.
      if (ours) {
        EndDialog(box, id);
      } else if (id == IDCANCEL) {
        EndDialog(box, MessageBoxClosedAnswer(run->request->type));
      }
      return 0;
    }
    default:
      return DefDlgProcA(box, message, wParam, lParam);
  }
}

}  // namespace

namespace user_internal {

int MessageBoxClosedAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

void CentreOverOwner(HWND box, HWND owner) {
  RECT mine{};
  GetWindowRect(box, &mine);
  RECT area{};
  const bool overOwner = owner && GetWindowRect(owner, &area);
  // The screen the owner stands on, or the main one.
  QScreen* screen = nullptr;
  if (overOwner) {
    if (WindowRecord* rec = Record(owner); rec && rec->widget) screen = rec->widget->screen();
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  const qreal ratio = screen->devicePixelRatio();
  const RECT room{ToDevice(avail.left(), ratio), ToDevice(avail.top(), ratio), ToDevice(avail.right() + 1, ratio),
                  ToDevice(avail.bottom() + 1, ratio)};
  if (!overOwner) area = room;
  const int width = mine.right - mine.left;
  const int height = mine.bottom - mine.top;
  // Kept on the screen: a box wider than an owner at the screen's edge
  // would otherwise stand partly off it, its icon or its buttons out of
  // reach where no window manager moves it back.
  const int x = std::clamp(area.left + (area.right - area.left - width) / 2, room.left,
                           std::max<int>(room.left, room.right - width));
  const int y = std::clamp(area.top + (area.bottom - area.top - height) / 2, room.top,
                           std::max<int>(room.top, room.bottom - height));
  MoveWindow(box, x, y, width, height, FALSE);
}

int DialogMessageBox(const MessageBoxRequest& request, HWND owner) {
  BoxRun run{&request, ButtonsOf(request.type)};

  // The text's size in dialog units of the box's font.
  const SIZE units = ComputeBaseUnits(kFont, kPointSize);
  const QFontMetrics metrics(DialogFont(kFont, kPointSize));
  const QString text = FromUtf8(request.text);
  const QRect bounds = metrics.boundingRect(QRect(0, 0, kMaxTextWidth * units.cx / 4, 1 << 20),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  const short textWidth = static_cast<short>(std::clamp(MulDivRound(bounds.width(), 4, units.cx) + 2, 8, 2000));
  const short textHeight = static_cast<short>(std::clamp(MulDivRound(bounds.height(), 8, units.cy) + 1, 8, 2000));

  const bool hasIcon = IconOf(request.type) != QStyle::SP_CustomBase;
  const short textX = hasIcon ? kMargin + kIconSize + kMargin : kMargin;
  const short buttonsY = static_cast<short>(kMargin + std::max<int>(textHeight, hasIcon ? kIconSize : 0) + kMargin);
  const short buttonsWidth =
      static_cast<short>(run.buttons.size() * kButtonWidth + (run.buttons.size() - 1) * kButtonGap);
  const short width = static_cast<short>(std::max(textX + textWidth + kMargin, buttonsWidth + 2 * kMargin));
  const short height = static_cast<short>(buttonsY + kButtonHeight + kMargin);

  const std::string shown = LiteralText(request.text);
  std::vector<DialogItemTemplate> items;
  if (hasIcon) {
    items.push_back({.windowClass = WC_STATIC, .text = "", .id = kIconId, .style = WS_CHILD | WS_VISIBLE | SS_ICON,
                     .exStyle = 0, .x = kMargin, .y = kMargin, .cx = kIconSize, .cy = kIconSize});
  }
  items.push_back({.windowClass = WC_STATIC, .text = shown.c_str(), .id = -1,
                   .style = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, .exStyle = 0, .x = textX, .y = kMargin,
                   .cx = textWidth, .cy = textHeight});
  short x = static_cast<short>((width - buttonsWidth) / 2);
  for (std::size_t i = 0; i < run.buttons.size(); ++i) {
    const DWORD kind = i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    items.push_back({.windowClass = WC_BUTTON, .text = run.buttons[i].text, .id = run.buttons[i].id,
                     .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind | (i == 0 ? WS_GROUP : 0), .exStyle = 0,
                     .x = x, .y = buttonsY, .cx = kButtonWidth, .cy = kButtonHeight});
    x = static_cast<short>(x + kButtonWidth + kButtonGap);
  }
  const DialogTemplate box{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                           .exStyle = 0,
                           .x = 0,
                           .y = 0,
                           .cx = width,
                           .cy = height,
                           .caption = request.caption.c_str(),
                           .fontName = kFont,
                           .pointSize = kPointSize,
                           .items = items};
  const INT_PTR result = DialogBoxIndirectParamA(&box, owner, BoxProc, reinterpret_cast<LPARAM>(&run));
  // A box that could not be shown, or that a quit took down, answers as its
  // close does: never with a button it did not have (Cancel for a Yes/No
  // box would read as neither answer).
  const bool answered =
      std::any_of(run.buttons.begin(), run.buttons.end(), [result](const Button& b) { return b.id == result; });
  return answered ? static_cast<int>(result) : MessageBoxClosedAnswer(request.type);
}

}  // namespace user_internal
