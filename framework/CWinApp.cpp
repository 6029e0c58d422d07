/*
 * Runs the application object from start-up to exit. InitNames derives the title, program name and
 * settings file name, and the profile methods depend on that last name, so it has to run before
 * them. Document requests from the menu or the recent list end in OpenDocumentFile, which hands
 * them to the first template. The recent list and preview page count are loaded by
 * LoadStdProfileSettings and written back through ExitInstance. ResetState deletes the templates
 * and the recent list, both owned here, and also serves the destructor.
 */
#include "framework/CWinApp.h"

#include <cstdio>
#include <string>

#include "framework/AfxMessageBox.h"
#include "framework/CCommandLineInfo.h"
#include "framework/CDocTemplate.h"
#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"
#include "framework/CRecentFileList.h"
#include "framework/FrameworkIds.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/profile.h"
#include "winapi/user/shell_dialogs.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  // File menu
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  // Recent files
  ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {

CWinApp* g_pApp = nullptr;

// Paths too long for the file dialog's answer are refused by the dialog;
// this leaves room for any path the drives can give.
constexpr DWORD kOpenFileBuffer = 4096;

}  // namespace

CWinApp* AfxGetApp() { return g_pApp; }

// Asks through the virtual GetMainWnd, so an override decides which window counts as the main one.
CWnd* AfxGetMainWnd() { return g_pApp != nullptr ? g_pApp->GetMainWnd() : nullptr; }

LPCSTR AfxGetAppName() { return g_pApp != nullptr ? g_pApp->m_pszAppName : nullptr; }

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_pszProfileName(nullptr),
      m_pMainWnd(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_argc(0),
      m_argv(nullptr),
      m_pRecentFileList(nullptr),
      m_nNumPreviewPages(0),
      m_nQuitCode(0),
      m_bAppNameGiven(lpszAppName != nullptr) {
  // The name is copied, so the caller's text need not outlive the call, and the title is usable
  // before InitNames runs.
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
  g_pApp = this;
}

CWinApp::~CWinApp() {
  ResetState();
  // A later CWinApp may have registered itself meanwhile; its registration is left alone.
  if (g_pApp == this) g_pApp = nullptr;
}

// For "C:\Tools\demo.old.exe" the name becomes "demo.old" and the settings file "demo.old.INI";
// ".tool" keeps its dot and stays whole. Title and program name stand in for each other when one
// is empty.
void CWinApp::InitNames(LPCSTR lpszExePath) {
  std::string name = lpszExePath != nullptr ? lpszExePath : "";
  std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // A leading dot starts a name, not an extension.
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);

  if (!m_bAppNameGiven) m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
  if (m_strAppName.IsEmpty()) m_strAppName = CString(name);
  if (name.empty()) name = m_strAppName.str();
  m_strExeName = CString(name);
  m_strProfileName = m_strExeName + ".INI";
  // These point into the CString members' own buffers, so they are taken only after the last
  // assignment. Changing one of those strings later requires setting its pointer again.
  m_pszAppName = m_strAppName;
  m_pszExeName = m_strExeName;
  m_pszProfileName = m_strProfileName;
}

void CWinApp::ResetState() {
  for (CDocTemplate* pTemplate : m_templateList) delete pTemplate;
  m_templateList.clear();
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  m_nNumPreviewPages = 0;
  m_pMainWnd = nullptr;
  m_nCmdShow = SW_SHOWNORMAL;
  m_nQuitCode = 0;
}

// With the words "-a -- -b", "-a" arrives as a flag, "--" is swallowed, and "-b" arrives as a name
// marked last. A second "--" is passed on as a name.
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  bool bOptions = true;
  for (int i = 1; i < m_argc && m_argv != nullptr && m_argv[i] != nullptr; ++i) {
    const char* pszParam = m_argv[i];
    const bool bLast = i + 1 == m_argc;
    if (bOptions && std::string(pszParam) == "--") {
      bOptions = false;
      continue;
    }
    // "-" alone is a name.
    const BOOL bFlag = bOptions && pszParam[0] == '-' && pszParam[1] != '\0';
    rCmdInfo.ParseParam(pszParam, bFlag, bLast);
  }
}

BOOL CWinApp::InitCommandLine(int* pnExitCode) { return TRUE; }

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return ::RunMessageLoop(); }

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return m_nQuitCode;
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->WriteList(m_pszProfileName);
  if (m_nNumPreviewPages != 0) WriteProfileInt("Settings", "PreviewPages", m_nNumPreviewPages);
}

BOOL CWinApp::Enable3dControls() { return TRUE; }

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // Dropping the old list first lets this be called again. With nMaxMRU 0 the pointer stays null,
  // which the other users of the list check for.
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  if (nMaxMRU != 0) {
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList(m_pszProfileName);
  }
  m_nNumPreviewPages = static_cast<int>(GetProfileInt("Settings", "PreviewPages", 0));
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  // The application takes ownership: ResetState deletes each entry, so a template must come from
  // new and be added only once.
  if (pTemplate != nullptr) m_templateList.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  if (m_templateList.empty()) return nullptr;
  return m_templateList.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->Add(lpszPathName);
}

// Stops at the first refusal, so documents of later templates are then not asked. Templates
// without an open document are passed over.
BOOL CWinApp::SaveAllModified() {
  for (CDocTemplate* pTemplate : m_templateList) {
    CDocument* pDoc = pTemplate->GetOpenDocument();
    if (pDoc != nullptr && !pDoc->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* pTemplate : m_templateList) pTemplate->CloseAllDocuments(bEndSession);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  // The call returns the length without the terminator, so a value can have at most 4095 bytes
  // here; a longer one is cut.
  std::string buffer(4096, '\0');
  DWORD length = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), m_pszProfileName);
  return CString(buffer.data(), static_cast<int>(length));
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  // Room enough for the longest int, "-2147483648", which takes 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", nValue);
  return WriteProfileString(lpszSection, lpszEntry, text);
}

void CWinApp::OnFileNew() {
  // FIXME: with several templates the user should choose one; the first is
  // taken.
  if (m_templateList.empty()) return;
  m_templateList.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString title = AfxLoadString(AFX_IDS_OPENFILE);
  std::string filter = AfxLoadString(AFX_IDS_ALLFILTER).str();
  // The dialog expects pairs of label and pattern, each ended by a null, with one more null
  // closing the list. The nulls are appended as single characters because appending them as text
  // would add nothing.
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  std::string file(kOpenFileBuffer, '\0');

  OPENFILENAMEA ofn = {};
  ofn.hwndOwner = AfxGetModalOwner();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kOpenFileBuffer;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  if (!::GetOpenFileNameA(&ofn)) return;
  // The buffer is still 4096 bytes long; this cuts it to the path before its first null.
  file.resize(std::char_traits<char>::length(file.c_str()));
  if (file.empty()) return;

  // The full path serves only the comparison with open documents; when none can be made, the
  // dialog's answer is compared as it is.
  std::string full = ::GetFullDrivePath(file);
  if (full.empty()) full = file;
  for (CDocTemplate* pTemplate : m_templateList) {
    CDocument* pDoc = pTemplate->GetOpenDocument();
    if (pDoc != nullptr && !pDoc->GetPathName().IsEmpty() && pDoc->GetPathName().CompareNoCase(full.c_str()) == 0) {
      // Already the document's file: nothing is read again.
      if (m_pMainWnd != nullptr && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        static_cast<CFrameWnd*>(m_pMainWnd)->ActivateFrame();
      return;
    }
  }
  OpenDocumentFile(file.c_str());
}

void CWinApp::OnAppExit() {
  // SendMessage returns only after the window has handled the close request.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT nID) {
  // The lower bound is checked before subtracting, since the ids are unsigned and a smaller one
  // would wrap. ID_FILE_MRU_FILE1 + 2 gives index 2, the place stored as File3.
  if (m_pRecentFileList == nullptr || nID < ID_FILE_MRU_FILE1) return;
  int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  if (index >= m_pRecentFileList->GetSize()) return;
  // A copy, because the list's operator returns a reference to its own entry, and the path must
  // stay whole if the list changes during opening.
  CString path = (*m_pRecentFileList)[index];
  if (path.IsEmpty()) return;
  // A file that no longer opens leaves the list.
  if (OpenDocumentFile(path) == nullptr) m_pRecentFileList->Remove(index);
}
