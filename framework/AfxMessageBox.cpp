/*
 * Shows the framework's message boxes and prepares strings for them. The overload that takes a
 * string number loads the text through AfxLoadString and hands it to the text overload, which
 * settles icon, owner and caption. AfxFormatString1 also starts from a loaded string, while
 * AfxExtractSubString works on the text it is given.
 */
#include "framework/AfxMessageBox.h"

#include <string>

#include "framework/AfxInternal.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "winapi/user/resources.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  if ((nType & MB_ICONMASK) == 0) nType |= MB_ICONEXCLAMATION;
  LPCSTR caption = AfxGetAppName();
  return ::MessageBoxA(AfxGetModalOwner(), lpszText ? lpszText : "", caption ? caption : "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text = AfxLoadString(nIDPrompt);
  return AfxMessageBox(text, nType, nIDHelp ? nIDHelp : nIDPrompt);
}

CString AfxLoadString(UINT nID) {
  // Strings of the program's table are short; a longer one is read again
  // with room for all of it.
  std::string buffer(256, '\0');
  for (;;) {
    int length = ::LoadStringA(nID, buffer.data(), static_cast<int>(buffer.size()));
    // A cut never splits a character, so a full buffer may end a few bytes short.
    if (length < static_cast<int>(buffer.size()) - 4) return CString(buffer.data(), length);
    // From 256 bytes, a length up to 251 counts as complete; 252 or more is read again with 1024.
    buffer.resize(buffer.size() * 4);
  }
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
  std::string format = AfxLoadString(nIDS).str();
  std::string result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Other text, such as %2 or a % at the very end, is copied as it stands. The inserted text is
    // not scanned again, so a %1 inside lpsz1 stays.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '1') {
      result += lpsz1 ? lpsz1 : "";
      ++i;
    } else {
      result += format[i];
    }
  }
  rString = CString(result);
}

BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
  rString.Empty();
  if (lpszFullString == nullptr || iSubString < 0) return FALSE;
  std::string_view full(lpszFullString);
  std::size_t start = 0;
  // Each pass steps over one separator: for field 2 of "a,b,c" start goes 0, 2, 4. An empty field,
  // as field 1 of "a,,c", still counts and gives TRUE.
  for (int i = 0; i < iSubString; ++i) {
    std::size_t sep = full.find(chSep, start);
    if (sep == std::string_view::npos) return FALSE;
    start = sep + 1;
  }
  std::size_t end = full.find(chSep, start);
  rString = CString(full.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return TRUE;
}
