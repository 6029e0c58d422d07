// The application: start-up registers the one document template and opens
// the first document; About, New and Open are its commands.
#pragma once

#include "framework/CWinApp.h"

class CPixDeckApp : public CWinApp {
 public:
  CPixDeckApp();
  ~CPixDeckApp() override;

  BOOL InitInstance() override;

  void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

extern CPixDeckApp theApp;
