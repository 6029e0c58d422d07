#include "framework/AfxWinMain.h"

#include <cstdio>

#include "framework/AfxInternal.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/text.h"
#include "winapi/user/shell_dialogs.h"
#include "winapi/user/user.h"

namespace {

// A termination signal ends the program as File > Exit does. With a dialog
// or box up, the handler that opened it still runs beneath it and must not
// lose its windows: the quit message then ends every loop first, and the
// frame goes once ExitInstance has run, as after any run.
void EndRequested() {
  CWinApp* pApp = AfxGetApp();
  if (pApp != nullptr && pApp->m_pMainWnd != nullptr && !::InModalLoop()) {
    AfxFailure failure = AfxRunGuarded([&] { pApp->OnAppExit(); });
    AfxReportFailure(failure, true);
    // Closed: its end has posted the quit message.
    if (pApp->m_pMainWnd == nullptr) return;
  }
  ::PostQuitMessage(0);
}

// The display went away and the process ends right after this: what File >
// Exit would have written is written now, or this run's recent files would
// be lost. No window can be used any more, so nothing else is done.
void DisplayLost() {
  if (CWinApp* pApp = AfxGetApp()) AfxRunGuarded([&] { pApp->SaveStdProfileSettings(); });
}

}  // namespace

int AfxWinMain(int argc, char** argv) {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return 1;  // a program without an application object
  pApp->m_argc = argc;
  pApp->m_argv = argv;
  int nExitAtOnce = 0;
  if (!pApp->InitCommandLine(&nExitAtOnce)) return nExitAtOnce;
  // The window system gets the program's name alone: the words after it are
  // the program's, and a name such as "-reverse" must not change the look.
  if (!::InitWindowSystem(argc > 0 ? 1 : 0, argv)) return 1;
  ::InitDrives();

  // A second run in one process starts from nothing the first one left.
  AfxResetWindowMap();
  AfxResetModalStack();
  pApp->ResetState();
  pApp->InitNames(argc > 0 ? argv[0] : nullptr);
  // Without the Unicode tables every name beyond ASCII would match by its
  // bytes alone, and folders and files would be missed without a word: the
  // program says why and does not start.
  if (const char* problem = pixdeck::CaseFoldProblem()) {
    std::fprintf(stderr, "%s\n", problem);
    ::MessageBoxA(nullptr, problem, pApp->m_pszAppName, MB_OK | MB_ICONSTOP);
    pApp->ResetState();
    ::ShutdownWindowSystem();
    return 1;
  }
  ::SetPreTranslateHook(&AfxPreTranslateHook);
  ::SetEndRequestHook(&EndRequested);

  BOOL bStarted = FALSE;
  AfxFailure failure = AfxRunGuarded([&] { bStarted = pApp->InitApplication() && pApp->InitInstance(); });
  AfxReportFailure(failure, false);

  int nExitCode = 1;
  // Without a main window nothing could ever end the message loop: the
  // program ends here instead of running on unseen.
  if (bStarted && pApp->m_pMainWnd != nullptr) {
    ::SetDisplayLostHook(&DisplayLost);
    pApp->m_nQuitCode = pApp->Run();
    ::SetDisplayLostHook(nullptr);
    nExitCode = pApp->m_nQuitCode;
    failure = AfxRunGuarded([&] { nExitCode = pApp->ExitInstance(); });
    AfxReportFailure(failure, false);
  }

  // Whatever is left goes now, without posting another quit message.
  if (CWnd* pMain = pApp->m_pMainWnd) {
    pApp->m_pMainWnd = nullptr;
    if (pMain->m_hWnd != nullptr) AfxRunGuarded([&] { pMain->DestroyWindow(); });
  }
  pApp->ResetState();
  ::SetPreTranslateHook(nullptr);
  ::SetEndRequestHook(nullptr);
  AfxResetWindowMap();
  AfxResetModalStack();
  ::ShutdownWindowSystem();
  return nExitCode;
}
