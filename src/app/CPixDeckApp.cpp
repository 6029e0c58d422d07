#include "app/CPixDeckApp.h"

#include <cstdio>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CPixDeckDoc.h"
#include "framework/AfxMessageBox.h"
#include "framework/CFileException.h"
#include "framework/CFrameWnd.h"
#include "framework/CSingleDocTemplate.h"
#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "res/tables.h"
#include "view/CPixDeckView.h"
#include "winapi/kernel/drives.h"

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

namespace {

const char kUsage[] =
    "usage: pixdeck [FOLDER | FILE]\n"
    "       pixdeck --help | --version\n"
    "Browses the Windows bitmap (.bmp) files of a folder: of FOLDER, or of "
    "the\n"
    "folder of FILE with FILE shown, or else of the current folder.\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
    "  --          every later word is a name, also one that starts with '-'\n";

// What went to standard output must have arrived (a full disk, a closed
// pipe): else the answer is a failure.
int Answered() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

}  // namespace

BOOL CPixDeckApp::InitCommandLine(int* pnExitCode) {
  m_cmdInfo = CCommandLineInfo();
  ParseCommandLine(m_cmdInfo);
  switch (m_cmdInfo.m_nShellCommand) {
    case CCommandLineInfo::AppHelp:
      std::fputs(kUsage, stdout);
      *pnExitCode = Answered();
      return FALSE;
    case CCommandLineInfo::AppVersion: {
      const WORD* v = kVersionBlock.fileVersion;
      std::printf("pixdeck %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
      *pnExitCode = Answered();
      return FALSE;
    }
    case CCommandLineInfo::AppBadUsage:
      std::fprintf(stderr, "pixdeck: %s\n%s", m_cmdInfo.m_strError.GetString(), kUsage);
      *pnExitCode = 2;
      return FALSE;
    default:
      return TRUE;
  }
}

BOOL CPixDeckApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  auto* pDocTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPixDeckDoc), RUNTIME_CLASS(CMainFrame),
                                              RUNTIME_CLASS(CPixDeckView));
  AddDocTemplate(pDocTemplate);

  // A name from the command line is looked up before the first listing, as
  // the working folder it is relative to may change with it.
  OutsideName start;
  const bool bStartAt = m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen;
  if (bStartAt) start = ResolveOutsideName(m_cmdInfo.m_strFileName.str());

  OnFileNew();

  if (bStartAt) {
    auto* pFrame = static_cast<CFrameWnd*>(m_pMainWnd);
    auto* pView = pFrame != nullptr ? dynamic_cast<CPixDeckView*>(pFrame->GetActiveView()) : nullptr;
    if (start.error != 0) {
      // The framework's own words for a file that cannot be opened, with the
      // name as the user gave it; the window stays as without arguments.
      CString message;
      AfxFormatString1(message, AfxFileErrorMessage(CFileException::OsErrorToException(start.error)),
                       m_cmdInfo.m_strFileName);
      AfxMessageBox(message);
    } else if (pView != nullptr) {
      pView->StartAt(start.drivePath.c_str(), start.folder);
    }
  }
  return TRUE;
}

void CPixDeckApp::OnAppAbout() {
  // DoModal returns once the box is closed, so a local object lives long enough.
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
