// The main frame: menu, accelerators, icon and title from resource id 128,
// and the form view as its only content.
#pragma once

#include "framework/CFrameWnd.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

  DECLARE_MESSAGE_MAP()
};
