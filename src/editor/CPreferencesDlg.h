// The Preferences dialog on template 132: where the external image editor
// lives, kept as [PixDeck] Editor in the system profile.
#pragma once

#include "framework/CDialog.h"
#include "framework/CString.h"

class CPreferencesDlg : public CDialog {
 public:
  // Reads the stored location afresh: a value changed outside the program
  // shows at the next opening.
  explicit CPreferencesDlg(CWnd* pParent = nullptr);
  ~CPreferencesDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Stores the field's whole text, then closes the dialog; a text the
  // profile does not take is told, and the dialog stays up with it.
  void OnOK() override;

  DECLARE_MESSAGE_MAP()

 private:
  CString m_strEditor;
  char m_szEditor[256];
};
