/*
 * Carries the editor's location from the profile through m_strEditor to the dialog's field, and
 * back again on OK.
 */
#include "editor/CPreferencesDlg.h"

#include "framework/DDX.h"
#include "res/resource.h"
#include "winapi/kernel/profile.h"

BEGIN_MESSAGE_MAP(CPreferencesDlg, CDialog)
END_MESSAGE_MAP()

CPreferencesDlg::CPreferencesDlg(CWnd* pParent) : CDialog(IDD_PREFERENCES, pParent) {
  ::GetProfileStringA("PixDeck", "Editor", nullptr, m_szEditor, sizeof m_szEditor);
  m_strEditor = m_szEditor;
}

CPreferencesDlg::~CPreferencesDlg() = default;

void CPreferencesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EDITOR, m_strEditor);
}

void CPreferencesDlg::OnOK() {
  // Runs DoDataExchange to fetch the field's text; without it the old value would be written.
  UpdateData(TRUE);
  ::WriteProfileStringA("PixDeck", "Editor", m_strEditor);
  CDialog::OnOK();
}
