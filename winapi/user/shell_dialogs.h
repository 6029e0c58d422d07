// Message boxes and the open-file dialog behind one replaceable interface:
// by default a message box and an open-file dialog of our own; a
// replacement put in their place (a recorder that notes what was asked and
// answers as it was told) takes every request.
#pragma once

#include <string>

#include "winapi/types.h"
#include "winapi/user/user.h"

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;  // stop
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;  // information
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAMEA {
  HWND hwndOwner;
  LPCSTR lpstrFilter;  // pairs of name and pattern, each ending in \0, the list in \0\0
  LPSTR lpstrFile;     // in: initial name; out: the chosen file's drive path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the chosen file's name (may be null)
  DWORD nMaxFileTitle;
  LPCSTR lpstrTitle;
  DWORD Flags;
  LPCSTR lpstrDefExt;
};

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};

struct OpenFileRequest {
  HWND owner;
  std::string title;
  std::string filter;  // as lpstrFilter, with its \0 separators
  std::string initialFile;
  DWORD flags;
};

class ShellDialogs {
 public:
  virtual ~ShellDialogs() = default;
  // Returns the id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int MessageBox(const MessageBoxRequest& request) = 0;
  // Fills `drivePath` with the chosen file's drive path; false when cancelled.
  virtual bool GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) = 0;
};

// Installs `dialogs` in place of the real ones; null puts the real ones back.
void SetShellDialogs(ShellDialogs* dialogs);

// Shows the box modally over `owner` (disabled while it is up).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
