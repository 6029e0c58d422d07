// The application object: one per process, constructed statically. It holds
// the names derived from the executable, the document templates, the
// recent-file list and the main window, runs the message loop, and handles
// the standard File New, File Open and Exit commands.
#pragma once

#include <vector>

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CWnd;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // Registers the object as the process's application (AfxGetApp). Without
  // a name the title is taken from string 57344 at start-up.
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  // Names, set at start-up before InitInstance.
  LPCSTR m_pszAppName;      // the application title: every message box's caption
  LPCSTR m_pszExeName;      // the executable's file name without its directory and
                            // last extension
  LPCSTR m_pszProfileName;  // the settings file: m_pszExeName + ".INI", in the
                            // Windows directory

  CWnd* m_pMainWnd;  // the main window, or null
  int m_nCmdShow;    // the show state of the main window's first showing; -1 once
                     // used

  // The command line as the framework's entry point was given it (argv[0]
  // the program), set before anything else runs.
  int m_argc;
  char** m_argv;
  // Reads the words after the program's name into rCmdInfo; "--" makes every
  // later word a name, also one that starts with "-".
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Runs before the window system starts, so that what needs no window (a
  // usage or version text) needs no display either. FALSE ends the program
  // at once with *pnExitCode. By default the command line is not examined.
  virtual BOOL InitCommandLine(int* pnExitCode);

  virtual BOOL InitApplication();
  virtual BOOL InitInstance();
  // The message loop; returns the quit message's value.
  virtual int Run();
  // Writes the settings file; returns the exit code.
  virtual int ExitInstance();

  // The three-dimensional look of dialogs and controls; the window system
  // draws it itself. Always TRUE.
  BOOL Enable3dControls();
  // A recent-file list of nMaxMRU places (none for 0) read from the settings
  // file, and the preview page count.
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  // Writes them back, as ExitInstance does.
  void SaveStdProfileSettings();
  void AddDocTemplate(CDocTemplate* pTemplate);
  const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templateList; }

  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  virtual void AddToRecentFileList(LPCSTR lpszPathName);
  // Asks every document whether it may close; FALSE when one refuses.
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);

  // The settings file.
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);

  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  // The standard handlers that a program's map names (CWinApp::OnFileNew).
  // With one template a new document comes straight from it.
  void OnFileNew();
  // The open-file dialog; a file that is already the document's file only
  // activates the main window.
  void OnFileOpen();
  // Sends the close request to the main window.
  void OnAppExit();
  // A place of the recent-file list; no menu of this program shows them.
  void OnOpenRecentFile(UINT nID);

  CRecentFileList* m_pRecentFileList;
  int m_nNumPreviewPages;

 protected:
  DECLARE_MESSAGE_MAP()

  std::vector<CDocTemplate*> m_templateList;
  int m_nQuitCode;

 private:
  // Start-up of the framework's entry point: the names from the executable's
  // path (argv[0]) and a clean state (no templates, documents, recent list
  // or main window), so that a second run in one process starts fresh.
  void InitNames(LPCSTR lpszExePath);
  void ResetState();

  CString m_strAppName;
  CString m_strExeName;
  CString m_strProfileName;
  BOOL m_bAppNameGiven;

  friend int AfxWinMain(int argc, char** argv);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
