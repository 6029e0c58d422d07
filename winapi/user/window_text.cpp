// Window texts: captions, control texts and the dialog-item shortcuts, all
// through the window's own WM_SETTEXT and WM_GETTEXT.
#include "winapi/user/window_record.h"

using namespace user_internal;

// A null text goes out as an empty string, so the window's procedure gets a readable pointer with
// WM_SETTEXT. The result is what the procedure answered, reduced to TRUE or FALSE.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsLive(hwnd)) return FALSE;
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// When the first check fails, the buffer is left untouched.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!IsLive(hwnd) || !buffer || size <= 0) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsLive(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // GetWindowTextA would return 0 without writing, so the buffer is emptied here to keep the
    // caller from reading stale characters.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}
