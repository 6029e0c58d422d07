/*
 * Carries values between a window's controls and its members. CWnd::UpdateData runs
 * DoDataExchange, which calls these functions with a CDataExchange; for text and list boxes its
 * m_bSaveAndValidate picks the direction: TRUE reads the control, FALSE fills it.
 */
#include "framework/DDX.h"

#include <string>

#include "framework/CWnd.h"

namespace {

CString WindowText(HWND hWnd) {
  int length = ::GetWindowTextLengthA(hWnd);
  // A 5-character text needs 6 bytes, since the limit given to GetWindowTextA counts the
  // terminating null.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  int copied = ::GetWindowTextA(hWnd, buffer.data(), length + 1);
  return CString(buffer.data(), copied);
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An exchange can run many times over a window's life; without this test a later one would
  // subclass the control again.
  if (rControl.m_hWnd != nullptr) return;
  HWND hCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hCtrl)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(hCtrl);
    return;
  }
  // Setting an edit field's text notifies a change even for the same text;
  // an equal text is left alone.
  if (WindowText(hCtrl) != value) ::SetWindowTextA(hCtrl, value);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    LRESULT index = ::SendMessageA(hCtrl, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
      value.Empty();
      return;
    }
    LRESULT length = ::SendMessageA(hCtrl, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_ERR is -1, so going on would size the buffer at 0 bytes.
    if (length == LB_ERR) {
      value.Empty();
      return;
    }
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    ::SendMessageA(hCtrl, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    value = CString(buffer.c_str());
    return;
  }
  ::SendMessageA(hCtrl, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
}
