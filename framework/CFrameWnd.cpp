/*
 * Runs a top-level frame from loading its resources to deleting itself. Creation is nested:
 * LoadFrame creates the window, and the creation message reaches OnCreate, which makes the view
 * from the context passed as creation parameter and sizes it before LoadFrame goes on.
 * InitialUpdateFrame then settles the active view, on which the title, the command route and
 * closing all depend. Closing ends in PostNcDestroy, after which the object no longer exists.
 */
#include "framework/CFrameWnd.h"

#include "framework/AfxInternal.h"
#include "framework/AfxMessageBox.h"
#include "framework/CCreateContext.h"
#include "framework/CDocument.h"
#include "framework/CView.h"
#include "framework/CWinApp.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  // Window messages
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_ACTIVATE()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

namespace {

bool IsChildWindow(HWND hWnd) { return (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) != 0; }

// A control of the frame: a window below it, not the frame itself.
bool IsControlOf(HWND hWnd, HWND hFrame) { return hWnd != hFrame && AfxIsInside(hWnd, hFrame); }

}  // namespace

CFrameWnd::CFrameWnd()
    : m_hMenuDefault(nullptr),
      m_hAccelTable(nullptr),
      m_nIDHelp(0),
      m_dwFrameStyle(0),
      m_pViewActive(nullptr),
      m_bShownOnce(FALSE),
      m_hWndFocusSaved(nullptr) {}

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  // The framework's own bits are split off here and masked out of the window style below. With the
  // default style, 0x100 is kept in m_dwFrameStyle and CreateEx gets plain WS_OVERLAPPEDWINDOW.
  m_dwFrameStyle = dwDefaultStyle & FWS_FRAMESTYLES;
  AfxExtractSubString(m_strTitle, AfxLoadString(nIDResource), 0);

  LPCSTR className = AfxRegisterFrameworkClass(static_cast<int>(nIDResource));
  HMENU hMenu = ::LoadMenuA(static_cast<int>(nIDResource));
  m_hAccelTable = ::LoadAcceleratorsA(static_cast<int>(nIDResource));
  // CW_USEDEFAULT: the window system places the frame and makes it about
  // three quarters of the work area; a form view then shrinks it to fit.
  if (!CreateEx(WS_EX_CLIENTEDGE, className, m_strTitle, dwDefaultStyle & ~FWS_FRAMESTYLES, CW_USEDEFAULT,
                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, hMenu,
                reinterpret_cast<LPARAM>(pContext))) {
    m_hAccelTable = nullptr;
    return FALSE;
  }
  m_hMenuDefault = hMenu;
  if (HICON hIcon = ::LoadIconA(static_cast<int>(nIDResource))) ::SetWindowIcon(m_hWnd, hIcon);
  return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCTA* lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  auto* pContext = reinterpret_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
  // Answering -1 makes the window's creation fail, so a view that cannot be created also makes
  // LoadFrame return FALSE.
  if (!OnCreateClient(lpCreateStruct, pContext)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTA* lpcs, CCreateContext* pContext) {
  // A frame without a view class is valid and simply stays empty; CreateView answers null for the
  // same input, which would count as a failure.
  if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return TRUE;
  return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
  CObject* pObject = pContext->m_pNewViewClass->CreateObject();
  if (pObject == nullptr) return nullptr;
  // The class record may name any CObject class, and the cast below is valid only for one derived
  // from CWnd.
  if (!pObject->IsKindOf(RUNTIME_CLASS(CWnd))) {
    delete pObject;
    return nullptr;
  }
  auto* pView = static_cast<CWnd*>(pObject);
  // An empty rectangle is enough, because OnCreate calls RecalcLayout once the view exists.
  RECT rect = {0, 0, 0, 0};
  if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, nID, pContext)) {
    // A view whose window never came to be is still ours to delete.
    delete pView;
    return nullptr;
  }
  return pView;
}

void CFrameWnd::RecalcLayout(BOOL bNotify) {
  HWND hView = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST));
  if (hView == nullptr) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(hView, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* pViewOld = m_pViewActive;
  if (pViewNew == pViewOld) return;
  // The new view is stored before either view is told, so a handler that asks GetActiveView
  // already gets the new one.
  m_pViewActive = pViewNew;
  if (!bNotify) return;
  if (pViewOld != nullptr) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
  if (pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
  return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* pView = GetActiveView();
  if (pView == nullptr) {
    CWnd* pPane = FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST)));
    if (pPane != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView))) {
      pView = static_cast<CView*>(pPane);
      // No notification yet: the view is told of its activation further down, after the frame has
      // been shown.
      SetActiveView(pView, FALSE);
    }
  }
  if (bMakeVisible) {
    // Every view of the frame is set up for the document before the frame
    // is shown, so the first showing already has the view's contents.
    for (HWND hChild : ::GetChildWindows(m_hWnd)) {
      CWnd* pChild = FromHandlePermanent(hChild);
      if (pChild != nullptr && pChild->IsKindOf(RUNTIME_CLASS(CView))) static_cast<CView*>(pChild)->OnInitialUpdate();
    }
    int nCmdShow = -1;
    CWinApp* pApp = AfxGetApp();
    // The application's show state is used up by the main frame's first showing. Resetting it to
    // -1 leaves later calls to ActivateFrame's own choice.
    if (pApp != nullptr && pApp->m_pMainWnd == this && !m_bShownOnce) {
      nCmdShow = pApp->m_nCmdShow;
      pApp->m_nCmdShow = -1;
    }
    ActivateFrame(nCmdShow);
    m_bShownOnce = TRUE;
    if (pView != nullptr) pView->OnActivateView(TRUE, pView, pView);
  }
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // A visible frame that is not minimised keeps -1 and skips ShowWindow, so a maximised frame
  // stays maximised when it is brought to the front.
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOW;
    else if (GetStyle() & WS_MINIMIZE)
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  ::SetForegroundWindow(m_hWnd);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CString title = m_strTitle;
  CDocument* pDoc = GetActiveDocument();
  if (bAddToTitle && (m_dwFrameStyle & FWS_ADDTOTITLE) && pDoc != nullptr && !pDoc->GetTitle().IsEmpty())
    title = pDoc->GetTitle() + " - " + m_strTitle;
  CString current;
  GetWindowText(current);
  // The caption is set only when it differs, which spares a needless repaint.
  if (current != title) SetWindowText(title);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The first target that handles the command ends the route, so a view's handler takes precedence
  // over one for the same id in the frame or the application.
  if (CView* pView = GetActiveView(); pView != nullptr && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return FALSE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN) return FALSE;
  if (m_hAccelTable == nullptr || !IsWindowEnabled()) return FALSE;
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr || pApp->m_pMainWnd != this) return FALSE;
  // Only keys of windows inside this frame: a dialog or box over it runs
  // its own keys.
  HWND hWnd = pMsg->hwnd;
  while (hWnd != nullptr && hWnd != m_hWnd) {
    // The style is checked before each step up because GetParent returns the owner for a pop-up
    // window. Without the check, keys of a dialog owned by this frame would lead here and be taken
    // as accelerators.
    if (!IsChildWindow(hWnd)) return FALSE;
    hWnd = ::GetParent(hWnd);
  }
  if (hWnd == nullptr) return FALSE;
  return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
}

void CFrameWnd::OnClose() {
  CDocument* pDoc = GetActiveDocument();
  if (pDoc != nullptr && !pDoc->CanCloseFrame(this)) return;
  CWinApp* pApp = AfxGetApp();
  if (pApp != nullptr && pApp->m_pMainWnd == this) {
    if (!pApp->SaveAllModified()) return;
    ShowWindow(SW_HIDE);
    // The handle is copied while the object surely exists. After CloseAllDocuments this frame may
    // already be deleted, so the test below looks up the copy and reads no member.
    HWND hWnd = m_hWnd;
    // Closing the documents destroys their frames, this one among them.
    pApp->CloseAllDocuments(FALSE);
    if (FromHandlePermanent(hWnd) != this) return;
  }
  // Reached by a frame that is not the main window, and by a main frame that survived the closing
  // of the documents.
  DestroyWindow();
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) {
    // Only a control of this frame: a deactivation that finds the focus
    // already gone keeps the place noted before.
    HWND hFocus = ::GetFocus();
    if (IsControlOf(hFocus, m_hWnd)) m_hWndFocusSaved = hFocus;
    return;
  }
  RestoreFocus();
}

BOOL CFrameWnd::RestoreFocus() {
  HWND hWnd = m_hWndFocusSaved;
  // The control may have been destroyed or moved to another window since it was noted, so the
  // handle is checked again and forgotten if it no longer fits.
  if (!::IsWindow(hWnd) || !IsControlOf(hWnd, m_hWnd)) {
    m_hWndFocusSaved = nullptr;
    return FALSE;
  }
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(hWnd, GWL_STYLE));
  // A hidden or disabled control cannot take the focus now, but it stays noted and can get it at a
  // later activation.
  if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return FALSE;
  ::SetFocus(hWnd);
  return TRUE;
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu) {
  CWnd::OnInitMenuPopup(hPopupMenu, nIndex, bSysMenu);
  // The system menu's items are not commands of the route and would all be grayed here.
  if (bSysMenu) return;
  int count = ::GetMenuItemCount(hPopupMenu);
  for (int i = 0; i < count; ++i) {
    UINT nID = ::GetMenuItemID(hPopupMenu, i);
    if (nID == 0 || nID == 0xFFFFFFFF) continue;  // separators and pop-ups
    // Passing a handler-info record makes this a query, as is usual in MFC: the route looks for a
    // handler without running the command.
    AFX_CMDHANDLERINFO info = {};
    BOOL handled = OnCmdMsg(nID, static_cast<int>(CN_COMMAND), nullptr, &info);
    ::EnableMenuItem(hPopupMenu, static_cast<UINT>(i), MF_BYPOSITION | (handled ? MF_ENABLED : MF_GRAYED));
  }
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* pApp = AfxGetApp();
  if (pApp != nullptr && pApp->m_pMainWnd == this) {
    // The application's pointer is cleared before the object goes, so it never points to a deleted
    // frame.
    pApp->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  // The frame must therefore have been created with new, and nothing may touch it after this call.
  delete this;
}
