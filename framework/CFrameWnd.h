// A top-level frame window: menu, accelerator table, icon and base title from
// one resource id, the view inside its client area, the title composed from
// the document's title and the base title, and the route of commands.
#pragma once

#include "framework/CString.h"
#include "framework/FrameworkIds.h"
#include "framework/CWnd.h"

class CDocument;
class CView;
struct CCreateContext;

// Frame styles of the framework's own, given with the window styles to
// LoadFrame and kept by the frame (the window system never sees them).
constexpr DWORD FWS_ADDTOTITLE = 0x00000100;  // the document's title goes into the caption
constexpr DWORD FWS_FRAMESTYLES = FWS_ADDTOTITLE;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Loads menu, accelerators and icon of nIDResource, takes field 0 of
  // string nIDResource as the base title, and creates the window at the
  // window system's default place and size with a sunken client edge; its
  // WM_CREATE creates the view that pContext names.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

  // Creates the view of pContext as the child window nID.
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // The view fills the client area.
  virtual void RecalcLayout(BOOL bNotify = TRUE);

  CView* GetActiveView() const;
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();

  // The active view (the first pane when none is), the view's initial
  // update, then the frame is shown (the first time with the application's
  // show state) and activated, and its title brought up to date.
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  // Shows the frame (restoring it when it is minimised, nCmdShow -1) and
  // brings it to the front.
  virtual void ActivateFrame(int nCmdShow = -1);
  // "<document title> - <base title>" with FWS_ADDTOTITLE, else the base title.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

  const CString& GetTitle() const { return m_strTitle; }
  void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }

  // Commands go to the active view (which tries its document), then the
  // frame, then the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The main frame translates its accelerator keys while the key's window is
  // inside it.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Gives the focus back to the control that had it when the frame was last
  // deactivated; FALSE when there is none (any more) to give it to.
  BOOL RestoreFocus();

  HMENU m_hMenuDefault;
  HACCEL m_hAccelTable;
  UINT m_nIDHelp;  // the resource id the frame was loaded from

 protected:
  virtual BOOL OnCreateClient(CREATESTRUCTA* lpcs, CCreateContext* pContext);

  int OnCreate(CREATESTRUCTA* lpCreateStruct);
  // Asks the document, lets the application close its documents, destroys
  // the frame.
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  // Notes the focused control when the frame loses the activation and gives
  // it the focus again when the frame gets it back.
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  // Each item of the opening pop-up is enabled exactly when its command has
  // a handler on the route, grayed otherwise.
  void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);
  // The main window's end posts the quit message; the frame deletes itself.
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

  CString m_strTitle;     // the base title
  DWORD m_dwFrameStyle;   // FWS_ flags
  CView* m_pViewActive;
  BOOL m_bShownOnce;
  HWND m_hWndFocusSaved;  // the control that had the focus at the last deactivation
};
