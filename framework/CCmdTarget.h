// The root of every class that takes commands: it finds a command in its
// class's message map, and in the maps of its bases, and calls the handler.
#pragma once

#include "framework/CObject.h"
#include "framework/MessageMap.h"

// Filled by a query (OnCmdMsg with a non-null handler info): who would take
// the command, and with which handler. Nothing is called.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  // Looks command nID with notification code nCode up in this object's map
  // chain. With pHandlerInfo null, calls the handler and returns TRUE when
  // there is one. With pHandlerInfo set, only answers whether a handler
  // exists (and fills pHandlerInfo); used to enable menu items exactly when
  // their command would be taken. pExtra is unused and kept for the classes
  // that route further.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The first entry of one table that matches a window message (nMessage
  // other than WM_COMMAND), or a command or notification (WM_COMMAND with
  // nCode and nID); null when the table has none.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT nMessage, UINT nCode,
                                                  UINT nID);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};
