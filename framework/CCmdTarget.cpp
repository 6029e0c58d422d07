/*
 * Finds the handler of a command by walking message maps, then calls it or only reports it.
 * OnCmdMsg starts at the map that the virtual GetMessageMap returns and follows the links to the
 * base maps, with FindMessageEntry searching one table at a time. The first match ends the walk,
 * so a derived class's entry hides one in its bases.
 */
#include "framework/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY messageEntries[] = {
      {0, 0, 0, 0, AfxSig_end, {nullptr}},
  };
  // The end of the chain: no base map and an empty table.
  static const AFX_MSGMAP messageMap = {nullptr, messageEntries};
  return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT nMessage, UINT nCode,
                                                     UINT nID) {
  // The AfxSig_end entry is the only bound, so a table must close with one.
  for (const AFX_MSGMAP_ENTRY* e = entries; e->nSig != AfxSig_end; ++e) {
    if (e->nMessage != nMessage) continue;
    if (nMessage != WM_COMMAND) return e;
    // An entry covers a range of IDs, both ends included: 100 to 105 takes six commands.
    if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map->lpEntries, WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (e == nullptr) continue;
    if (pHandlerInfo != nullptr) {
      pHandlerInfo->pTarget = this;
      // A handler that takes the ID has another pointer type: pmf stays null for it, yet the
      // answer is TRUE.
      pHandlerInfo->pmf = e->nSig == AfxSig_vv ? e->pfn.pfn : nullptr;
      return TRUE;
    }
    switch (e->nSig) {
      case AfxSig_vv:
        (this->*e->pfn.pfn)();
        return TRUE;
      case AfxSig_vw:
        (this->*e->pfn.pfn_w)(nID);
        return TRUE;
      default:
        // A command entry of another signature is a table fault; taking the
        // command unanswered is safer than calling through the wrong type.
        return FALSE;
    }
  }
  return FALSE;
}
