/*
 * Runs a template dialog modally and moves data between its controls and members. DoModal blocks
 * until EndDialog supplies the result; on the way, initialisation fills the controls, and OK reads
 * them back before closing. Cancel closes without reading them.
 */
#include "framework/CDialog.h"

#include "framework/AfxInternal.h"
#include "framework/AfxMessageBox.h"
#include "winapi/user/resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  // Window messages
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  // Buttons, Enter, Escape and the close box
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {
  m_bDialog = TRUE;
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  const DialogTemplate* pTemplate = ::FindDialogTemplate(static_cast<int>(m_nIDHelp));
  if (pTemplate == nullptr || m_hWnd != nullptr) return -1;
  // Chosen before AfxPushModal, so that the dialog cannot be picked as its own owner.
  HWND hOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : AfxGetModalOwner();

  // While the dialog runs, boxes and dialogs opened from it are owned by it.
  struct ModalScope {
    CDialog* pDlg;
    explicit ModalScope(CDialog* d) : pDlg(d) {
      AfxPushModal(pDlg);
      AfxHookWindowCreate(pDlg);
    }
    // Undoes both steps in reverse order, also when an exception leaves DoModal.
    ~ModalScope() {
      AfxUnhookWindowCreate();
      AfxPopModal(pDlg);
    }
  } scope(this);
  INT_PTR result = ::DialogBoxIndirectParamA(pTemplate, hOwner, &CWnd::AfxWndProc, reinterpret_cast<LPARAM>(this));
  // A leftover handle would make the next DoModal return -1.
  if (m_hWnd != nullptr) Detach();
  return result;
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM wParam, LPARAM lParam) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
