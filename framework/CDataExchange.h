// The context of one dialog data exchange: the direction and the window
// whose controls are exchanged.
#pragma once

#include "winapi/user/user.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // The control nIDC of the window; a control that does not exist fails the
  // exchange.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Ends the exchange as failed (CUserException), with the focus on the last
  // control prepared.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;  // TRUE: from the controls into the members
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
};
