// The application: start-up registers the one document template and opens
// the first document; About, New and Open are its commands.
#pragma once

#include "framework/CCommandLineInfo.h"
#include "framework/CWinApp.h"

class CPixDeckApp : public CWinApp {
 public:
  CPixDeckApp();
  ~CPixDeckApp() override;

  // One folder or file to start at, or --help or --version answered here,
  // before any window.
  BOOL InitCommandLine(int* pnExitCode) override;
  BOOL InitInstance() override;

  void OnAppAbout();

  DECLARE_MESSAGE_MAP()

 private:
  CCommandLineInfo m_cmdInfo;
};

extern CPixDeckApp theApp;
