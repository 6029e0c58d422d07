// Window services: windows and controls, messages, focus, menus, accelerator
// keys, window device contexts, the message loop. Built on Qt Widgets, which
// no caller ever sees: every window is a handle to our window record.
//
// Our window system counts in device pixels throughout (positions, sizes,
// client rectangles, surfaces); the conversion to Qt's logical pixels happens
// inside this layer.
#pragma once

#include <string>
#include <vector>

#include "winapi/gdi/gdi.h"
#include "winapi/list_item.h"
#include "winapi/types.h"

namespace pixdeck {
class SortedEntries;
}

struct WindowRecord;
struct MenuRecord;
struct AcceleratorRecord;
struct IconRecord;
using HWND = WindowRecord*;
using HMENU = MenuRecord*;
using HACCEL = AcceleratorRecord*;
using HICON = IconRecord*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// ---------------------------------------------------------------- messages
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;         // lParam: CREATESTRUCTA*; return -1 to fail the creation
constexpr UINT WM_DESTROY = 0x0002;        // parent first, then children
constexpr UINT WM_SIZE = 0x0005;           // lParam: MAKELONG(client width, client height)
constexpr UINT WM_ACTIVATE = 0x0006;       // wParam: WA_ACTIVE or WA_INACTIVE; to top-level windows and dialogs
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_SETTEXT = 0x000C;        // lParam: const char*
constexpr UINT WM_GETTEXT = 0x000D;        // wParam: buffer size, lParam: char*; returns length copied
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;          // default: DestroyWindow (dialogs: WM_COMMAND IDCANCEL)
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCDESTROY = 0x0082;      // children first, then parent; the last message a window gets
constexpr UINT WM_KEYDOWN = 0x0100;        // wParam: virtual key
constexpr UINT WM_SYSKEYDOWN = 0x0104;     // a key pressed with Alt held
constexpr UINT WM_INITDIALOG = 0x0110;     // lParam: the dialog's init parameter
constexpr UINT WM_COMMAND = 0x0111;        // wParam: MAKELONG(id, code), lParam: control HWND or 0
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_INITMENUPOPUP = 0x0117;  // wParam: the pop-up's HMENU, lParam: its index
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// WM_SYSCOMMAND commands.
constexpr WPARAM SC_CLOSE = 0xF060;

// WM_COMMAND codes for commands that come from no control.
constexpr WORD CMD_FROM_MENU = 0;
constexpr WORD CMD_FROM_ACCELERATOR = 1;

// Control notifications (the code in WM_COMMAND's high word).
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD EN_CHANGE = 0x0300;

// List box messages.
constexpr UINT LB_ADDSTRING = 0x0180;      // lParam: text; returns its index (sorted lists insert in order)
constexpr UINT LB_INSERTSTRING = 0x0181;   // wParam: index (-1 = end)
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;      // wParam: index, -1 for none; never notifies
constexpr UINT LB_GETCURSEL = 0x0188;      // LB_ERR when nothing is selected
constexpr UINT LB_GETTEXT = 0x0189;        // wParam: index, lParam: char* (caller sized it with LB_GETTEXTLEN)
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;   // wParam: start after (-1 = whole list), lParam: prefix; case-insensitive; an empty prefix selects none
constexpr UINT LB_FINDSTRING = 0x018F;     // as LB_SELECTSTRING, without selecting
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETITEMDATA = 0x0199;    // wParam: index; the value that travels with the entry, 0 unless set
constexpr UINT LB_SETITEMDATA = 0x019A;    // wParam: index, lParam: the value
constexpr LRESULT LB_ERR = -1;

// Edit field messages.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;

// Button messages.
constexpr UINT BM_CLICK = 0x00F5;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;  // returns MAKELONG(id, DC_HASDEFID), 0 without a default button
constexpr WORD DC_HASDEFID = 0x534B;

// ------------------------------------------------------------------ styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;  // a sunken edge round the client area

constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_ICON = 0x0003;       // text is the icon's resource id, as "#128"
constexpr DWORD SS_BLACKRECT = 0x0004;  // filled black; owns a pixel surface that GetDC draws into
// A path too long for the label shows its end, with an ellipsis where its
// beginning is cut, on one line; its window text stays the whole path.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;

// Window classes that the window system provides. Any other class name must
// have been registered with RegisterClassA.
constexpr const char* WC_STATIC = "STATIC";
constexpr const char* WC_LISTBOX = "LISTBOX";
constexpr const char* WC_EDIT = "EDIT";
constexpr const char* WC_BUTTON = "BUTTON";

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Dialog result and control ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// ----------------------------------------------------------------- windows
struct WNDCLASSA {
  WNDPROC lpfnWndProc;
  HICON hIcon;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPARAM lpCreateParams;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  DWORD style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

BOOL RegisterClassA(const WNDCLASSA* windowClass);

// Creates a window. A window without WS_CHILD is a top-level window: it has
// a caption with `windowName`, an optional menu bar (hMenu) and a client
// area (with a sunken edge for WS_EX_CLIENTEDGE). CW_USEDEFAULT for the
// size makes it about three quarters of the screen's work area, placed by the
// window system. A child window's hMenu is its control id. WM_CREATE is sent
// to the class's procedure before the call returns; -1 from it destroys the
// window and the call returns null.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, LPARAM createParam);
// Sends WM_DESTROY (parent first) and WM_NCDESTROY (children first), then
// frees the records. Returns FALSE for a handle that is not a window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; it is delivered from the message loop.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Returns the previous value. GWLP_WNDPROC replaces the window's procedure
// (subclassing); the old one stays callable with CallWindowProcA.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// Child windows in creation order (template order for dialogs).
std::vector<HWND> GetChildWindows(HWND hwnd);
std::string GetClassNameOf(HWND hwnd);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);  // at most size-1 bytes, never splitting a UTF-8 sequence
int GetWindowTextLengthA(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
BOOL ShowWindow(HWND hwnd, int showCommand);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Positions are in the parent's client coordinates (screen for top-level
// windows); sizes are the whole window's.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, client width, client height)
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A window smaller than the extent scrolls its children, with scroll bars as needed.
void SetScrollExtent(HWND hwnd, int width, int height);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);  // raises and activates a top-level window
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

// A device context over the window's pixel surface (SS_BLACKRECT statics and
// any window created with a surface); null for a window without one.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Replaces all entries of a list box in one go (already in display order
// for unsorted lists; sorted lists sort them). Never notifies.
void ListBoxSetItems(HWND listBox, std::vector<std::string> items);
// The same with the value that travels with each entry and where the user's
// typing starts to match in its text.
void ListBoxSetEntries(HWND listBox, std::vector<ListBoxItem> entries);
// The same for entries in name order, which the list shows without a copy
// of its own until it is changed (a sorted list keeps this order).
void ListBoxShareEntries(HWND listBox, const pixdeck::SortedEntries& entries);

// ----------------------------------------------------------- menus, keys
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU LoadMenuA(int resourceId);
BOOL DestroyMenu(HMENU menu);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for pop-ups, 0 for separators
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // MF_ flags, 0xFFFFFFFF when no such item
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);  // returns the previous state
BOOL DrawMenuBar(HWND window);

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F6 = 0x75;
// Letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').

HACCEL LoadAcceleratorsA(int resourceId);
// For a key message matching an entry of the table, sends WM_COMMAND
// (MAKELONG(cmd, CMD_FROM_ACCELERATOR), 0) to `window` and returns TRUE.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message);

// Called with every key message of the application before any control sees
// it (Qt's shortcut-override and key-press events both go through it, and a
// key is offered once). msg.hwnd is the focused window. TRUE eats the key.
using PreTranslateProc = BOOL (*)(MSG* message);
void SetPreTranslateHook(PreTranslateProc hook);
// Modifier state at the time of the key message being processed.
BOOL IsKeyDown(WORD virtualKey);

HICON LoadIconA(int resourceId);
BOOL SetWindowIcon(HWND window, HICON icon);
HICON GetWindowIcon(HWND window);

// ----------------------------------------------------------- message loop
// Runs the application's message loop until PostQuitMessage; returns its code.
int RunMessageLoop();
void PostQuitMessage(int exitCode);
// Delivers whatever is waiting (posted messages, window system events).
void PumpMessages();

// A request from outside the program to end it: SIGTERM, SIGINT or SIGHUP.
// It reaches the hook on the user-interface thread, from whatever loop runs;
// without a hook the message loop ends with code 0. A second such signal
// while the first is still being handled ends the process at once.
using EndRequestProc = void (*)();
void SetEndRequestHook(EndRequestProc hook);
// TRUE while a loop runs nested in the message loop: a modal dialog, a
// message box or a file dialog.
BOOL InModalLoop();
// The display went away (the X server or the Wayland compositor ended): the
// process ends right after the hook returns, with exit code 1, and no window
// or message can be used any more. The hook runs once, perhaps on a thread
// of the window system's own; it should only write what must not be lost.
using DisplayLostProc = void (*)();
void SetDisplayLostHook(DisplayLostProc hook);

// ------------------------------------------------------------ the system
// Creates the Qt application once per process when there is none (safe to
// call again) and installs the key handling and the end requests. FALSE when the process already
// runs a Qt application without widgets.
BOOL InitWindowSystem(int argc, char** argv);
// Destroys every window that is left, so that a next run in the same process
// starts clean, and gives the termination signals their default meaning
// again; the Qt application stays.
void ShutdownWindowSystem();

// ---------------------------------------------------------------- dialogs
struct DialogTemplate;  // winapi/user/resources.h

// Creates a dialog from a template: the dialog window and its controls in
// template order (which is also the tab order), positions and sizes in
// dialog units of the template's font. `proc` gets every message from the
// first one on; WM_INITDIALOG is sent before the call returns. A WS_CHILD
// template makes a child form inside `parent`; otherwise a pop-up dialog
// owned by `parent`, placed at the template's position relative to the
// owner's client area.
HWND CreateDialogIndirectParamA(const DialogTemplate* dialog, HWND parent, WNDPROC proc, LPARAM initParam);
// Runs a modal dialog: creates it, disables the owner, runs a nested loop
// until EndDialog, destroys the dialog, enables the owner again. Enter sends
// the default button's id (IDOK when none), Escape IDCANCEL, the close box
// WM_CLOSE. Returns the EndDialog value, -1 when it could not be created.
INT_PTR DialogBoxIndirectParamA(const DialogTemplate* dialog, HWND owner, WNDPROC proc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// Default handling of a dialog's messages: WM_CLOSE becomes WM_COMMAND IDCANCEL.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's base units in device pixels: (average character width, height)
// of its font.
SIZE GetDialogBaseUnits(HWND dialog);
BOOL MapDialogRect(HWND dialog, RECT* rect);
