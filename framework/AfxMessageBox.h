// The framework's message boxes: the application title as caption, the main
// window (or the dialog running over it) as owner.
#pragma once

#include "framework/CString.h"
#include "winapi/user/shell_dialogs.h"

// When the type names no icon, the exclamation icon is added. Returns the
// button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text of string nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = 0);

// String nIDS with %1 replaced by lpsz1.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
// The text of string nID (empty when the program has none).
CString AfxLoadString(UINT nID);
// Field iSubString of a text whose fields are separated by chSep; FALSE (and
// an empty string) when it has fewer fields.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');

// The window that owns a new message box or modal dialog: the innermost
// modal dialog that runs, else the main window; null when there is none.
HWND AfxGetModalOwner();
