// Internal to winapi/user: the records behind HWND, HMENU, HACCEL and HICON,
// and the helpers that the service files share. Nothing of the program
// outside this folder includes it.
#pragma once

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/user/resources.h"
#include "winapi/user/user.h"

class QEventLoop;
struct MessageBoxRequest;  // winapi/user/shell_dialogs.h

// What kind of widget stands behind a record; the control kinds decide which
// built-in procedure a record gets.
enum class WindowKind {
  TopLevel,   // a QMainWindow with client area and optional menu bar
  Child,      // a plain child window of a registered class
  Dialog,     // a pop-up dialog window
  Form,       // a child form made from a WS_CHILD dialog template
  Static,
  ListBox,
  Edit,
  Button,
};

// A modal dialog's nested loop and outcome; lives on DialogBoxIndirectParamA's
// stack, so that the outcome survives the dialog's record.
struct ModalRun {
  QEventLoop* loop = nullptr;
  INT_PTR result = IDCANCEL;
  bool ended = false;
};

struct DialogState {
  double unitX = 0;  // the base units in device pixels, unrounded (DialogUnits)
  double unitY = 0;
  ModalRun* modal = nullptr;
  bool endedEarly = false;  // EndDialog before the modal run started
  INT_PTR earlyResult = 0;
  bool alert = false;  // a message box: screen readers read it out on their own
};

struct WindowRecord {
  std::uint64_t serial = 0;  // tells a reused address apart from the window a message was posted to
  WindowKind kind = WindowKind::Child;
  std::string className;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  HWND parent = nullptr;  // for pop-ups: the owner
  bool owned = false;     // a pop-up whose parent is its owner, not its Qt parent
  std::vector<HWND> children;
  bool destroying = false;
  bool activeTold = false;  // the window was last told WM_ACTIVATE with WA_ACTIVE

  QPointer<QWidget> widget;   // the window as a whole
  QPointer<QWidget> content;  // where children live and what the client rectangle measures
  QPointer<QScrollArea> scroll;
  QPointer<QMenuBar> menuBar;
  HMENU menu = nullptr;
  HICON icon = nullptr;
  std::string text;  // the text of windows whose widget shows none

  DialogState dialog;  // dialogs and forms
};

struct MenuItem {
  std::string text;  // empty for a separator
  UINT id = 0;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED
  bool separator = false;
  HMENU popup = nullptr;  // owned
  QPointer<QAction> action;  // the item on screen, while a menu bar shows it
};

struct MenuRecord {
  std::vector<MenuItem> items;
};

struct AcceleratorRecord {
  std::vector<AcceleratorTemplate> entries;
};

struct IconRecord {
  QImage large;  // 32 x 32
  QImage small;  // 16 x 16
};

namespace user_internal {

// ------------------------------------------------------------ registry
// Enters a new record: its serial and its place in creation order.
void AddRecord(WindowRecord* rec);
// Takes a record out of the registry and unbinds its widget; the record
// itself is the caller's to free.
void RemoveRecord(HWND hwnd);
// The live records in creation order.
const std::vector<HWND>& LiveWindows();
// Frees a record and its children without a message (destruction's last step).
void FreeTree(HWND hwnd);
bool IsLive(HWND hwnd);
WindowRecord* Record(HWND hwnd);  // null for a dead or null handle
// The record a widget belongs to: the widget itself or its nearest ancestor
// that stands for a window.
HWND FindWindowOf(const QWidget* widget);
void Bind(HWND hwnd, QWidget* widget);
// The top-level (or pop-up) window that a window belongs to.
HWND RootOf(HWND hwnd);
// A close request from the window system (the close box, the window
// manager, Alt+F4, the system menu): WM_CLOSE to the window's top-level
// window, unless that window is disabled.
void RequestClose(HWND hwnd);
// Tells a top-level window or dialog WM_ACTIVATE when its activation
// changes, once per change.
void TellActivation(HWND hwnd, bool active);

// Makes a record and its widget without sending any message; the control id
// is `id` for child windows.
HWND CreateRecordAndWidget(WindowKind kind, const std::string& className, DWORD exStyle, LPCSTR windowName,
                           DWORD style, int x, int y, int width, int height, HWND parent, int id,
                           WNDPROC proc);

// The widget that a new child of `parent` goes into.
QWidget* ContentOf(HWND parent);

// ------------------------------------------------------- device pixels
qreal PixelRatio(const QWidget* widget);
int ToLogical(int devicePixels, qreal ratio);
int ToDevice(int logicalPixels, qreal ratio);
QRect ToLogicalRect(int x, int y, int width, int height, qreal ratio);
// The size to ask for a top-level window of at least `logical` pixels that
// a window manager gives whole.
QSize ManagedWindowSize(QSize logical, qreal ratio);
// The device pixels of the screen that a rectangle of a widget's own
// (logical) coordinates covers: where it is drawn, and how many pixels
// show, which at a fractional scale is not always its size times the ratio.
QRect ScreenDeviceRect(const QWidget* widget, const QRect& local);

// ------------------------------------------------------------- text
QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);
// A text as shown or spoken: "&&" stands for "&", a single "&" marks the
// mnemonic and is left out.
QString WithoutMnemonic(const QString& text);
// The window text that shows `text` as it stands: every "&" doubled, so
// that none of them is read as a mnemonic.
std::string LiteralText(std::string_view text);
// Copies `text` into `buffer` (at most size-1 bytes, never splitting a
// UTF-8 sequence) with a terminator; returns the bytes copied.
int CopyText(std::string_view text, char* buffer, int size);
// The text that WM_SETTEXT carries in `lParam`; empty for a null pointer.
QString TextOfSetText(LPARAM lParam);
// WM_GETTEXT (into the caller's area of wParam bytes) and WM_GETTEXTLENGTH,
// answered from a control's text.
LRESULT AnswerTextQuery(std::string_view text, UINT message, WPARAM wParam, LPARAM lParam);

// --------------------------------------------------------- notification
// The one path by which a control tells its parent: WM_COMMAND, synchronous.
void Notify(HWND control, WORD code);

// ----------------------------------------------------------- controls
// The widget of a control of `kind`, which is always of class `Widget`;
// null for a dead handle or a window of another kind.
template <class Widget>
Widget* ControlWidget(HWND hwnd, WindowKind kind) {
  WindowRecord* rec = Record(hwnd);
  return rec && rec->kind == kind ? static_cast<Widget*>(rec->widget.data()) : nullptr;
}
// A control with the tab-stop style takes the focus from the keyboard and
// the mouse, one without it from the mouse only.
Qt::FocusPolicy FocusPolicyOf(HWND hwnd);
// Each creates the control's widget inside `parentWidget` and binds it to
// `hwnd`; the record's class, style and id are already set.
QWidget* CreateStaticWidget(HWND hwnd, QWidget* parentWidget, const char* text);
QWidget* CreateListBoxWidget(HWND hwnd, QWidget* parentWidget);
QWidget* CreateEditWidget(HWND hwnd, QWidget* parentWidget, const char* text);
QWidget* CreateButtonWidget(HWND hwnd, QWidget* parentWidget, const char* text);

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// What a user does to a list box entry other than by the mouse (an
// assistive tool): choosing it, told as a click is, and its double-click.
void ListBoxChooseByUser(HWND listBox, int row);
void ListBoxDoubleClickByUser(HWND listBox, int row);

// The message box drawn as a dialog of our own, modal over `owner`;
// returns the id of the answer.
int DialogMessageBox(const MessageBoxRequest& request, HWND owner);
// What Escape or the close box answer for a box of `type`: Cancel where it
// has one, else the answer that commits to nothing (No, or OK alone).
int MessageBoxClosedAnswer(UINT type);
// Places a pop-up over the middle of its owner, or of the screen without one,
// and wholly on that screen.
void CentreOverOwner(HWND box, HWND owner);
// The state a dialog procedure of ours keeps for one run of its dialog:
// handed over as WM_INITDIALOG's parameter and kept in the dialog's user
// data from then on; null before WM_INITDIALOG.
template <typename Run>
Run* DialogRunOf(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    return reinterpret_cast<Run*>(lParam);
  }
  return reinterpret_cast<Run*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// Gives a static label a buddy so that its mnemonic moves the focus there.
void SetLabelBuddy(HWND label, HWND buddy);
// True for a static text control (not an icon or a black rectangle).
bool IsTextStatic(HWND hwnd);

// The SS_BLACKRECT static's surface, for GetDC; null for other windows.
struct SurfaceAccess {
  virtual ~SurfaceAccess() = default;
  virtual PixelSurface AcquireSurface() = 0;
  virtual void ReleaseSurface() = 0;
};
SurfaceAccess* SurfaceOf(HWND hwnd);

// Dialog units: the base units of a template's font (its average character
// width and its height) in whole pixels at scale 1, as the window system
// counts them there.
SIZE ComputeBaseUnits(const char* fontName, WORD pointSize);
// The same base units on a screen of `ratio` device pixels to the pixel, in
// device pixels and unrounded, and dialog units turned into device pixels.
struct DialogUnits {
  double cx = 0;
  double cy = 0;
  int ToX(int v) const;
  int ToY(int v) const;
  SIZE Rounded() const;
};
DialogUnits ComputeDialogUnits(const char* fontName, WORD pointSize, qreal ratio);
QFont DialogFont(const char* fontName, WORD pointSize);
int MulDivRound(int value, int numerator, int denominator);

// --------------------------------------------------------------- keys
void InstallKeyFilter();
// Keeps the focus cue of the focused control visible.
void InstallFocusCues();
// Enter and Escape inside a dialog or form: WM_COMMAND to it.
bool HandleDialogKey(HWND dialog, int qtKey);

// --------------------------------------------------------------- menus
void BuildMenuBar(HWND window);
bool IsLiveMenu(HMENU menu);
void DestroyMenuTree(HMENU menu);
// Takes a destroyed menu away from every window that showed it.
void ForgetMenu(HMENU menu);

// ------------------------------------------------------------- icons
QIcon ToQIcon(HICON icon);
IconRecord* IconFromResourceText(const char* text);  // "#128"

// Top-level windows and pop-up dialogs, in creation order.
std::vector<HWND> TopLevelWindows();

// ------------------------------------------------------ accessibility
void InstallAccessibility();
// Makes sure the interface of a window's widget is the one of its kind.
void RenewAccessible(QWidget* widget);

// ---------------------------------------------------------- X events
void InstallX11EventFilter();

// ------------------------------------------------------- end requests
void InstallEndRequests();
void InstallDisplayLostWatch();
void RemoveEndRequests();

// -------------------------------------------------------- message loop
bool QuitPending();
bool QuitDelivered();
int QuitCode();
void ResetQuit();

}  // namespace user_internal
