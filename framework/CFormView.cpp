#include "framework/CFormView.h"

#include <algorithm>

#include "framework/CFrameWnd.h"
#include "winapi/user/resources.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

CFormView::CFormView(UINT nIDTemplate) : m_nIDHelp(nIDTemplate) { m_bDialog = TRUE; }

BOOL CFormView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  const DialogTemplate* pTemplate = ::FindDialogTemplate(static_cast<int>(m_nIDHelp));
  if (pTemplate == nullptr || pParentWnd == nullptr || m_hWnd != nullptr) return FALSE;
  HWND hWnd = CreateHooked([&] {
    return ::CreateDialogIndirectParamA(pTemplate, pParentWnd->m_hWnd, &CWnd::AfxWndProc,
                                        reinterpret_cast<LPARAM>(this));
  });
  if (hWnd == nullptr) return FALSE;
  if (FromHandlePermanent(hWnd) != this && !Attach(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  ::SetWindowLongPtrA(hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));

  // The form as the template made it is the size of the view's contents.
  RECT form;
  ::GetWindowRect(hWnd, &form);
  SetScrollSizes(MM_TEXT, SIZE{form.right - form.left, form.bottom - form.top});

  if (rect.right > rect.left && rect.bottom > rect.top) MoveWindow(&rect, FALSE);
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
  AttachToDocument(pContext);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

void CFormView::ResizeParentToFit(BOOL bShrinkOnly) {
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame == nullptr || m_hWnd == nullptr) return;
  // The client area of a view that is not on screen yet may not have
  // followed its window's last move; it has no scroll bars then, and the
  // window's size is its client area's.
  RECT client;
  GetWindowRect(&client);
  if (IsWindowVisible()) GetClientRect(&client);
  // How much larger the view's client area is than the form.
  int dx = (client.right - client.left) - m_totalDev.cx;
  int dy = (client.bottom - client.top) - m_totalDev.cy;
  if (bShrinkOnly) {
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
  }
  if (dx == 0 && dy == 0) return;
  RECT frame;
  pFrame->GetWindowRect(&frame);
  pFrame->MoveWindow(frame.left, frame.top, (frame.right - frame.left) - dx, (frame.bottom - frame.top) - dy, TRUE);
  // The view follows at once, not only when the frame's size message comes.
  pFrame->RecalcLayout(TRUE);
}
