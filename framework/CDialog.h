// A modal dialog made from a dialog template.
#pragma once

#include "framework/CWnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog: its owner is the parent given, else the main window (or
  // the modal dialog or box running over it), disabled while the dialog runs;
  // it is placed at the template's position relative to the owner's client
  // area. Returns the EndDialog value, -1 when it could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  // The data exchange toward the controls. TRUE lets the window system put
  // the focus on the first control.
  virtual BOOL OnInitDialog();
  // IDOK (the OK button and Enter): the exchange back into the members, and
  // the end of the dialog only when it succeeded.
  virtual void OnOK();
  // IDCANCEL (Escape and the close box): the end of the dialog.
  virtual void OnCancel();

  UINT m_nIDHelp;  // the dialog template id
  CWnd* m_pParentWnd;

 protected:
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
