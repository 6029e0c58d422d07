/*
 * Looks up a dialog's controls and remembers the last one found, so that a failed exchange can
 * return the user to it before throwing.
 */
#include "framework/CDataExchange.h"

#include "framework/CException.h"
#include "framework/CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr), m_bEditLastControl(FALSE) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hCtrl = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  if (hCtrl == nullptr) Fail();
  m_hWndLastControl = hCtrl;
  m_bEditLastControl = FALSE;
  return hCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hCtrl = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return hCtrl;
}

void CDataExchange::Fail() {
  // The user corrects the value where it failed.
  if (m_bSaveAndValidate && m_hWndLastControl != nullptr) {
    ::SetFocus(m_hWndLastControl);
    // Selects the whole text, 0 to -1, so that typing replaces it.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}
