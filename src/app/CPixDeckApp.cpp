/*
 * Sets the program up: theApp is constructed before main runs, and InitInstance then ties the
 * document, frame and view classes together in a template, from which OnFileNew opens the first
 * window.
 */
#include "app/CPixDeckApp.h"

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CPixDeckDoc.h"
#include "framework/CSingleDocTemplate.h"
#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "view/CPixDeckView.h"

BEGIN_MESSAGE_MAP(CPixDeckApp, CWinApp)
  // Help menu
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  // The framework's standard file commands
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

// The one application object; the framework's entry point finds it.
CPixDeckApp theApp;

CPixDeckApp::CPixDeckApp() = default;

CPixDeckApp::~CPixDeckApp() = default;

BOOL CPixDeckApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  auto* pDocTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPixDeckDoc), RUNTIME_CLASS(CMainFrame),
                                              RUNTIME_CLASS(CPixDeckView));
  AddDocTemplate(pDocTemplate);

  // Works from the registered template, so it must follow AddDocTemplate.
  OnFileNew();
  return TRUE;
}

void CPixDeckApp::OnAppAbout() {
  // DoModal returns once the box is closed, so a local object lives long enough.
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
