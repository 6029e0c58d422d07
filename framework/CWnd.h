// The framework's window object: a CWnd is attached to one window of the
// window system. All framework windows share one window procedure, which
// finds the CWnd of the window and calls its WindowProc; an exception that
// escapes a handler is caught there and reported, and the program goes on.
#pragma once

#include "framework/CCmdTarget.h"
#include "framework/CString.h"
#include "winapi/user/user.h"

class CDC;
class CDataExchange;
class CFrameWnd;
struct CCreateContext;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  // A window still attached is detached (and given back its own procedure
  // when it was subclassed) before it is destroyed, so that no message
  // reaches a half-destroyed object.
  ~CWnd() override;

  HWND m_hWnd;
  operator HWND() const { return m_hWnd; }  // NOLINT: implicit as in the framework
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The framework object of a window: the attached one, else a temporary
  // wrapper owned by the framework (valid while the window lives); null for
  // a null handle.
  static CWnd* FromHandle(HWND hWnd);
  // Only the attached object, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);

  BOOL Attach(HWND hWnd);
  HWND Detach();
  // Attaches the object and routes the window's messages through the
  // framework; messages without a handler go on to the window's own procedure.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creates a window of a framework class (lpszClassName null) or of a given
  // class; WM_CREATE already reaches this object.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPARAM lpParam = 0);
  virtual BOOL DestroyWindow();

  // Window relations
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  // The nearest frame window among the ancestors (null when none).
  CFrameWnd* GetParentFrame() const;
  // The top-level window that this window is inside.
  CWnd* GetTopLevelParent() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;

  // Text
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;

  // Geometry and state
  void GetClientRect(RECT* lpRect) const;
  void GetWindowRect(RECT* lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(const RECT* lpRect, BOOL bRepaint = TRUE);
  void ClientToScreen(POINT* lpPoint) const;
  void ScreenToClient(POINT* lpPoint) const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // A device context over the window's pixel surface (null for a window
  // without one); give it back with ReleaseDC, which deletes the wrapper.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // Dialog data exchange: runs DoDataExchange toward the controls (FALSE) or
  // back into the members (TRUE). Notifications that the controls send to
  // this window while it runs are not dispatched, so a value set here does
  // not run the change handlers. FALSE when the exchange failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Offered every key message on the way from the focused window up to its
  // top-level window, before any control sees it; TRUE takes the key.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  // The framework's one window procedure.
  static LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Map entries for window messages; WM_COMMAND goes to OnCommand. TRUE when handled.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A command (lParam 0: menu or accelerator) or a control notification.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // The handling a message gets when no map entry takes it: the subclassed
  // window's own procedure, else the dialog or window default.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being dispatched now.
  LRESULT Default();
  // After the window's last message; frames and views delete themselves here.
  virtual void PostNcDestroy();

  // Handlers of window messages, for the map entries ON_WM_...(); each does
  // the default handling.
  int OnCreate(CREATESTRUCTA* lpCreateStruct);
  void OnDestroy();
  void OnClose();
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);

  DECLARE_MESSAGE_MAP()

  // Runs `create` with this object waiting for the window's first message,
  // so that messages sent during the creation (WM_CREATE, WM_INITDIALOG)
  // already reach it. While it runs, a window destroyed by a failed creation
  // does not delete its object: the creator does.
  template <typename F>
  auto CreateHooked(F create) -> decltype(create());

  WNDPROC m_pfnSuper;    // the window's own procedure when subclassed
  BOOL m_bDialog;        // default handling is the dialog default
  BOOL m_bCreating;      // inside CreateHooked
  int m_nUpdateDataDepth;  // notifications are not dispatched while > 0

  friend class CFrameWnd;
};

// Detaches every framework object and forgets the temporary wrappers: a new
// run of the framework starts with an empty handle map.
void AfxResetWindowMap();

// Installs the hook before the waiting window's creation and clears it after.
void AfxHookWindowCreate(CWnd* pWnd);
void AfxUnhookWindowCreate();

template <typename F>
auto CWnd::CreateHooked(F create) -> decltype(create()) {
  struct Hook {
    CWnd* pWnd;
    explicit Hook(CWnd* w) : pWnd(w) { pWnd->m_bCreating = TRUE; AfxHookWindowCreate(pWnd); }
    ~Hook() { AfxUnhookWindowCreate(); pWnd->m_bCreating = FALSE; }
  } hook(this);
  return create();
}
