// Message maps: each class that handles commands or window messages carries
// a static table of entries, one per line, and a link to its base class's
// table. A message without an entry in a class's table goes on to the base
// class's table.
//
//   BEGIN_MESSAGE_MAP(CPixDeckView, CFormView)
//     ON_LBN_DBLCLK(IDC_DIRLIST, OnDoubleClickDirList)
//     ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
//   END_MESSAGE_MAP()
//
// A handler is named as a member of the class (OnRefresh) or of one of its
// bases (CWinApp::OnFileNew).
#pragma once

#include "winapi/types.h"
#include "winapi/user/user.h"

class CCmdTarget;
class CWnd;

// Commands are stored as pointers to members of CCmdTarget without
// arguments; the entry's signature says which member of the handler union
// holds the handler, and so how to call it.
using AFX_PMSG = void (CCmdTarget::*)();

union AFX_PMSG_ANY {
  AFX_PMSG pfn;                                    // AfxSig_vv
  void (CCmdTarget::*pfn_w)(UINT);                 // AfxSig_vw
  LRESULT (CCmdTarget::*pfn_lwl)(WPARAM, LPARAM);  // AfxSig_lwl
  int (CWnd::*pfn_is)(CREATESTRUCTA*);             // AfxSig_is
  void (CWnd::*pfn_wv)();                          // AfxSig_wv
  void (CWnd::*pfn_vwii)(UINT, int, int);          // AfxSig_vwii
  void (CWnd::*pfn_vMwb)(HMENU, UINT, BOOL);       // AfxSig_vMwb
  void (CWnd::*pfn_vwWb)(UINT, CWnd*, BOOL);       // AfxSig_vwWb
};

// The notification code of a command from a menu or an accelerator key.
constexpr UINT CN_COMMAND = 0;

enum AfxSig : UINT {
  AfxSig_end = 0,  // end of a table
  AfxSig_vv,       // void ()
  AfxSig_vw,       // void (UINT nID): a command of a range
  AfxSig_lwl,      // LRESULT (WPARAM, LPARAM)
  AfxSig_is,       // int (CREATESTRUCTA*)
  AfxSig_wv,       // void (): a window message without arguments
  AfxSig_vwii,     // void (UINT nType, int cx, int cy)
  AfxSig_vMwb,     // void (HMENU, UINT nIndex, BOOL bSysMenu)
  AfxSig_vwWb,     // void (UINT nState, CWnd* pWndOther, BOOL bMinimized)
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for commands and control notifications
  UINT nCode;     // the notification code, CN_COMMAND for commands
  UINT nID;       // the first command or control id
  UINT nLastID;   // the last one, equal to nID but for ranges
  UINT nSig;      // AfxSig
  AFX_PMSG_ANY pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root class
  const AFX_MSGMAP_ENTRY* lpEntries;     // ends with an AfxSig_end entry
};

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
    using ThisClass [[maybe_unused]] = theClass;                                   \
    using TheBaseClass = baseClass;                                                \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                           \
  {0, 0, 0, 0, AfxSig_end, {nullptr}}};                                               \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
  return &messageMap;                                                               \
  }

// Commands: menus, accelerator keys, and buttons (whose click code is CN_COMMAND too)
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), AfxSig_vv, {.pfn = static_cast<AFX_PMSG>(&ThisClass::memberFxn)}},

#define ON_COMMAND_RANGE(id, idLast, memberFxn)                         \
  {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), AfxSig_vw,           \
   {.pfn_w = static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn)}},

// Control notifications
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, UINT(code), UINT(id), UINT(id), AfxSig_vv, {.pfn = static_cast<AFX_PMSG>(&ThisClass::memberFxn)}},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

// Window messages
#define ON_MESSAGE(message, memberFxn) \
  {UINT(message), 0, 0, 0, AfxSig_lwl, \
   {.pfn_lwl = static_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)}},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AfxSig_is, {.pfn_is = static_cast<int (CWnd::*)(CREATESTRUCTA*)>(&ThisClass::OnCreate)}},
#define ON_WM_DESTROY() \
  {WM_DESTROY, 0, 0, 0, AfxSig_wv, {.pfn_wv = static_cast<void (CWnd::*)()>(&ThisClass::OnDestroy)}},
#define ON_WM_CLOSE() \
  {WM_CLOSE, 0, 0, 0, AfxSig_wv, {.pfn_wv = static_cast<void (CWnd::*)()>(&ThisClass::OnClose)}},
#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, AfxSig_wv, {.pfn_wv = static_cast<void (CWnd::*)()>(&ThisClass::OnPaint)}},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AfxSig_vwii, {.pfn_vwii = static_cast<void (CWnd::*)(UINT, int, int)>(&ThisClass::OnSize)}},
#define ON_WM_INITMENUPOPUP()                  \
  {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb,     \
   {.pfn_vMwb = static_cast<void (CWnd::*)(HMENU, UINT, BOOL)>(&ThisClass::OnInitMenuPopup)}},
#define ON_WM_ACTIVATE()                      \
  {WM_ACTIVATE, 0, 0, 0, AfxSig_vwWb,         \
   {.pfn_vwWb = static_cast<void (CWnd::*)(UINT, CWnd*, BOOL)>(&ThisClass::OnActivate)}},
