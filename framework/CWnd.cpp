/*
 * Ties C++ window objects to window handles and turns messages into calls of their handlers. One
 * map holds attached objects, another the wrappers that FromHandle makes for other windows. During
 * creation a global names the waiting object, and AfxWndProc attaches it at the first message.
 * From there a message goes through WindowProc to OnWndMsg, commands go on through OnCommand to
 * OnCmdMsg, and what no handler takes ends in DefWindowProc. WM_NCDESTROY cuts the tie and,
 * outside a failed creation, calls PostNcDestroy, where a derived class may delete itself.
 */
#include "framework/CWnd.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "framework/AfxInternal.h"
#include "framework/CDC.h"
#include "framework/CDataExchange.h"
#include "framework/CFrameWnd.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// Every attached window object, by its window.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Wrappers of windows that no object is attached to, made by FromHandle.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

// The object waiting for the first message of the window being created.
CWnd* g_pWndInit = nullptr;

// The message being dispatched now, for Default().
struct CurrentMessage {
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
CurrentMessage g_current;

void ForgetTemporary(HWND hWnd) {
  auto& temps = TemporaryMap();
  auto it = temps.find(hWnd);
  if (it == temps.end()) return;
  it->second->m_hWnd = nullptr;  // a wrapper never destroys the window it wraps
  temps.erase(it);
}

// Frees the wrappers of windows that no longer exist. FromHandle runs it before it adds a wrapper,
// which keeps dead entries from piling up.
void SweepTemporaries() {
  auto& temps = TemporaryMap();
  for (auto it = temps.begin(); it != temps.end();) {
    if (!::IsWindow(it->first)) {
      it->second->m_hWnd = nullptr;
      it = temps.erase(it);
    } else {
      ++it;
    }
  }
}

// GetParent answers the owner for an owned top-level window, so the style is what tells a real
// parent link from an owner link.
bool IsChildWindow(HWND hWnd) { return (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace

void AfxHookWindowCreate(CWnd* pWnd) { g_pWndInit = pWnd; }
void AfxUnhookWindowCreate() { g_pWndInit = nullptr; }

// Cuts objects and windows apart without destroying a window. Attached objects live on with a null
// handle, still their owners' to delete; the wrappers are freed here.
void AfxResetWindowMap() {
  for (auto& [hWnd, pWnd] : PermanentMap()) {
    pWnd->m_hWnd = nullptr;
  }
  PermanentMap().clear();
  for (auto& [hWnd, pWnd] : TemporaryMap()) pWnd->m_hWnd = nullptr;
  TemporaryMap().clear();
  g_pWndInit = nullptr;
  g_current = CurrentMessage{};
}

LPCSTR AfxRegisterFrameworkClass(int nIconId) {
  // The names stay alive for the whole process: the window system may keep
  // the pointer it was given.
  static std::set<std::string> names;
  std::string name = nIconId == 0 ? "AfxWnd" : "AfxFrame:" + std::to_string(nIconId);
  const std::string& stored = *names.insert(name).first;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &CWnd::AfxWndProc;
  wc.hIcon = nIconId == 0 ? nullptr : ::LoadIconA(nIconId);
  wc.lpszClassName = stored.c_str();
  // A class registered earlier in this run answers FALSE; it is the same class.
  ::RegisterClassA(&wc);
  return stored.c_str();
}

// Offers the message to the attached objects from its target window upwards until one takes it. A
// failure also answers TRUE, so the message counts as taken once it has been reported.
BOOL AfxPreTranslateHook(MSG* pMsg) {
  BOOL taken = FALSE;
  AfxFailure failure = AfxRunGuarded([&] {
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
      CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
      if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) {
        taken = TRUE;
        return;
      }
      // A top-level window's parent is its owner: the walk ends here, so
      // that a dialog's keys never reach the window that owns it.
      if (!IsChildWindow(hWnd)) return;
    }
  });
  if (failure != AfxFailure::none) {
    AfxReportFailure(failure, false);
    return TRUE;
  }
  return taken;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_bDialog(FALSE), m_bCreating(FALSE), m_nUpdateDataDepth(0) {}

// Three cases: a wrapper leaves its window alone; a window with a replaced procedure gets the old
// one back and lives on; any other attached window is destroyed with its object.
CWnd::~CWnd() {
  if (m_hWnd == nullptr) return;
  if (FromHandlePermanent(m_hWnd) != this) {
    m_hWnd = nullptr;
    return;
  }
  if (m_pfnSuper != nullptr) {
    UnsubclassWindow();
    return;
  }
  // Detached first, because the derived parts of this object are already gone: AfxWndProc then
  // finds no object for the messages of the destruction and hands them to DefWindowProcA.
  HWND hWnd = Detach();
  ::DestroyWindow(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  auto& map = PermanentMap();
  auto it = map.find(hWnd);
  return it == map.end() ? nullptr : it->second;
}

// Answers null only for a null handle. The map owns a wrapper, so callers must neither delete it
// nor keep it: it goes when an object is attached to the window, or in a sweep after the window's
// end.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (CWnd* pWnd = FromHandlePermanent(hWnd)) return pWnd;
  auto& temps = TemporaryMap();
  auto it = temps.find(hWnd);
  if (it != temps.end()) return it->second.get();
  SweepTemporaries();
  auto wrapper = std::make_unique<CWnd>();
  wrapper->m_hWnd = hWnd;
  CWnd* pWnd = wrapper.get();
  temps.emplace(hWnd, std::move(wrapper));
  return pWnd;
}

// Keeps one object to one window: it refuses a null handle, an object that has a window and a
// window that has an object. An earlier wrapper is deleted, so pointers to it end here.
BOOL CWnd::Attach(HWND hWnd) {
  if (hWnd == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWnd) != nullptr) return FALSE;
  ForgetTemporary(hWnd);
  m_hWnd = hWnd;
  PermanentMap()[hWnd] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    auto& map = PermanentMap();
    auto it = map.find(hWnd);
    if (it != map.end() && it->second == this) map.erase(it);
  }
  m_hWnd = nullptr;
  return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  // The object is attached before the procedure is swapped, so AfxWndProc finds it from the first
  // message on.
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  // With AfxWndProc itself stored as the old procedure, DefWindowProc would call back into it
  // without end.
  if (old != &CWnd::AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (pParent == nullptr) return FALSE;
  return SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

// The old procedure goes back before Detach, which clears the m_hWnd that the call needs. The
// window stays alive and is returned.
HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (m_pfnSuper != nullptr) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  return Detach();
}

// Turns edges into a size: left 10 and right 110 give a width of 100. For a child window the menu
// argument carries the control id, and the context travels as the creation parameter.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), reinterpret_cast<LPARAM>(pContext));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPARAM lpParam) {
  if (m_hWnd != nullptr) return FALSE;
  if (lpszClassName == nullptr) lpszClassName = AfxRegisterFrameworkClass(0);
  HWND hWnd = CreateHooked([&] {
    return ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                             nIDorHMenu, lpParam);
  });
  if (hWnd == nullptr) return FALSE;
  // A window of a class of the window system's own got no message through
  // the framework during its creation: route its messages through us now.
  if (FromHandlePermanent(hWnd) != this && !SubclassWindow(hWnd)) return FALSE;
  return TRUE;
}

// The object may be gone when this returns, since WM_NCDESTROY leads to PostNcDestroy, where CView
// deletes itself. Callers must not touch such an object afterwards.
BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

// Starts at the parent, so a frame never answers itself. The first window that is not a child is
// still tested; going on from it would lead to its owner.
CFrameWnd* CWnd::GetParentFrame() const {
  if (m_hWnd == nullptr || !IsChildWindow(m_hWnd)) return nullptr;
  for (HWND hWnd = ::GetParent(m_hWnd); hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(pWnd);
    if (!IsChildWindow(hWnd)) break;
  }
  return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND hWnd = m_hWnd;
  while (hWnd != nullptr && IsChildWindow(hWnd)) hWnd = ::GetParent(hWnd);
  return FromHandle(hWnd);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }

void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

// The size passed to GetWindowTextA counts the terminator: a text of 5 characters needs 6.
void CWnd::GetWindowText(CString& rString) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  char* buffer = rString.GetBuffer(length);
  ::GetWindowTextA(m_hWnd, buffer, length + 1);
  rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  HWND hCtrl = ::GetDlgItem(m_hWnd, nID);
  if (hCtrl == nullptr) return 0;
  FromHandle(hCtrl)->GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::GetClientRect(RECT* lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(RECT* lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(const RECT* lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::ClientToScreen(POINT* lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(POINT* lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// The caller holds the new CDC until it passes it to ReleaseDC, which releases the handle and
// deletes the object.
CDC* CWnd::GetDC() {
  HDC hDC = ::GetDC(m_hWnd);
  if (hDC == nullptr) return nullptr;
  return new CDC(hDC);
}

int CWnd::ReleaseDC(CDC* pDC) {
  if (pDC == nullptr) return 0;
  int result = ::ReleaseDC(m_hWnd, pDC->Detach());
  delete pDC;
  return result;
}

// While the depth is above 0, OnCommand drops control notifications. It is a count and not a flag,
// so an inner UpdateData cannot end the outer one's lock-out. Only a CUserException becomes FALSE
// here; other exceptions pass to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // The lock-out ends however the exchange ends.
  struct Lockout {
    int& depth;
    explicit Lockout(int& d) : depth(d) { ++depth; }
    ~Lockout() { --depth; }
  } lockout(m_nUpdateDataDepth);
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* pDX) {}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) { return FALSE; }

LRESULT CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = FromHandlePermanent(hWnd);
  if (pWnd == nullptr && g_pWndInit != nullptr) {
    pWnd = g_pWndInit;
    // Cleared before the object handles anything, so that a window created from its handlers is
    // not attached to it.
    g_pWndInit = nullptr;
    pWnd->Attach(hWnd);
  }
  if (pWnd == nullptr) return ::DefWindowProcA(hWnd, message, wParam, lParam);

  // A handler that sends a message re-enters this function before it is done. Restoring the saved
  // message lets its later call of Default() pass on the right one.
  CurrentMessage saved = g_current;
  g_current = CurrentMessage{message, wParam, lParam};
  LRESULT result = 0;
  // Nothing may escape into the window system: an exception from a handler
  // is reported here, and the program goes on.
  AfxFailure failure = AfxRunGuarded([&] { result = pWnd->WindowProc(message, wParam, lParam); });
  g_current = saved;
  if (failure == AfxFailure::none) return result;
  if (message == WM_CREATE) return -1;  // the creation fails, quietly
  if (message == WM_PAINT) return 0;    // the window counts as painted
  AfxReportFailure(failure, message == WM_COMMAND && lParam == 0);
  return 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    // Runs before the cleanup because it needs m_hWnd and m_pfnSuper, which are cleared below.
    LRESULT result = DefWindowProc(message, wParam, lParam);
    BOOL creating = m_bCreating;
    Detach();
    m_pfnSuper = nullptr;
    // During a failed creation the creator still holds the object and
    // deletes it; deleting it here as well would free it twice.
    if (!creating) PostNcDestroy();
    // PostNcDestroy may have deleted the object, so only locals may be used from here on.
    return result;
  }
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Searches the maps from the most derived class to its bases and runs the first entry found, whose
// signature decides how wParam and lParam are unpacked. TRUE means handled, with the answer in
// pResult; FALSE, also for an unknown signature, leads to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  *pResult = 0;
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map->lpEntries, message, 0, 0);
    if (e == nullptr) continue;
    switch (e->nSig) {
      case AfxSig_vv:
        (this->*e->pfn.pfn)();
        return TRUE;
      case AfxSig_lwl:
        *pResult = (this->*e->pfn.pfn_lwl)(wParam, lParam);
        return TRUE;
      case AfxSig_is:
        *pResult = (this->*e->pfn.pfn_is)(reinterpret_cast<CREATESTRUCTA*>(lParam));
        return TRUE;
      case AfxSig_wv:
        (this->*e->pfn.pfn_wv)();
        return TRUE;
      // The casts to short keep the sign: an lParam of 0x0064FFFE gives -2 and 100, not 65534 and
      // 100.
      case AfxSig_vwii:
        (this->*e->pfn.pfn_vwii)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
        return TRUE;
      case AfxSig_vMwb:
        (this->*e->pfn.pfn_vMwb)(reinterpret_cast<HMENU>(wParam), LOWORD(static_cast<DWORD>(lParam)),
                                 HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
      case AfxSig_vwWb:
        (this->*e->pfn.pfn_vwWb)(LOWORD(static_cast<DWORD>(wParam)),
                                 FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(static_cast<DWORD>(wParam)));
        return TRUE;
      default:
        return FALSE;
    }
  }
  return FALSE;
}

// The low word of wParam is the id, the high word the notification code: 0x00010065 from a control
// means code 1 of control 101. An lParam of 0 means that no control sent it, and the code is then
// replaced.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(static_cast<DWORD>(wParam));
  UINT nCode = HIWORD(static_cast<DWORD>(wParam));
  if (lParam == 0) {
    // Menus and accelerator keys both carry plain commands.
    nCode = CN_COMMAND;
  } else if (m_nUpdateDataDepth > 0) {
    // A control changed by the data exchange: its notification is not a
    // user's action and must not run the handlers.
    return TRUE;
  }
  return OnCmdMsg(nID, static_cast<int>(nCode), nullptr, nullptr);
}

// A replaced procedure comes first, even for a dialog, so that a subclassed window keeps its
// former behaviour.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  if (m_bDialog) return ::DefDlgProcA(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Meant for use inside a handler: it passes on the message that AfxWndProc is dispatching, and
// WM_NULL when there is none.
LRESULT CWnd::Default() { return DefWindowProc(g_current.message, g_current.wParam, g_current.lParam); }

void CWnd::PostNcDestroy() {}

// These base handlers pass on the message as it arrived, so calling them with changed arguments
// does not alter what the default procedure sees. An answer of -1 from OnCreate makes the creation
// fail.
int CWnd::OnCreate(CREATESTRUCTA* lpCreateStruct) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT nType, int cx, int cy) { Default(); }
void CWnd::OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu) { Default(); }
void CWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { Default(); }
