#include "framework/CView.h"

#include "framework/AfxInternal.h"
#include "framework/CCreateContext.h"
#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  // Window messages
  ON_WM_DESTROY()
END_MESSAGE_MAP()


CView::CView() : m_pDocument(nullptr) {}

CView::~CView() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CView::OnDraw(CDC* pDC) {}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  if (!bActivate || pActivateView != this || m_hWnd == nullptr) return;
  if (AfxIsInside(::GetFocus(), m_hWnd)) return;
  // The control that had the focus before the frame was last deactivated
  // (a dialog over it, another window) gets it back.
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->RestoreFocus()) return;
  // The keys go to the view: to its first control that takes the focus by
  // tabbing, or to the view itself when it has none.
  for (HWND hChild : ::GetChildWindows(m_hWnd)) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(hChild, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
      ::SetFocus(hChild);
      return;
    }
  }
  ::SetFocus(m_hWnd);
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext) {
  if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
  AttachToDocument(pContext);
  return TRUE;
}

void CView::AttachToDocument(CCreateContext* pContext) {
  if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

void CView::OnDestroy() {
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr && pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CView::PostNcDestroy() { delete this; }
