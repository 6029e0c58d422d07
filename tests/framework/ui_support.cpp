/*
 * Drives the framework inside the test process and records what it does. The fixture's SetUp makes
 * a temporary settings folder, installs the dialog recorder and resets the shared globals; a test
 * then fills in theTestApp's hooks and calls RunFramework. AfxWinMain leads to InitInstance, which
 * builds the document, frame and view, and then to Run, which plays the script before entering the
 * message loop. Command handlers report through Received(), while dialog results land in globals
 * that the test reads afterwards.
 */
#include "ui_support.h"

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/AfxWinMain.h"
#include "framework/CException.h"
#include "framework/CFileException.h"
#include "framework/CSingleDocTemplate.h"
#include "framework/DDX.h"

namespace fs = std::filesystem;

// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals.
std::vector<std::string>& Received() {
  static std::vector<std::string> received;
  return received;
}

void NoteReceived(const char* who, UINT nID) { Received().push_back(std::string(who) + ":" + std::to_string(nID)); }

Throw g_throw = Throw::nothing;

// Never returns, as its declaration promises. The cases without a break rely on the AfxThrow
// helpers throwing. Both integer and nothing leave the switch and throw the int 42.
void ThrowSelected() {
  switch (g_throw) {
    case Throw::memoryException:
      AfxThrowMemoryException();
    case Throw::badAlloc:
      throw std::bad_alloc();
    case Throw::userException:
      AfxThrowUserException();
    case Throw::fileException:
      AfxThrowFileException(CFileException::hardIO, 5, "x.bmp");
    case Throw::runtimeError:
      throw std::runtime_error("broken");
    case Throw::integer:
    case Throw::nothing:
      break;
  }
  throw 42;
}

// ------------------------------------------------------------ document

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
int CTestDoc::serializeCount = 0;

BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
  ON_COMMAND(ID_TEST_DOC, OnDoc)
  ON_COMMAND(ID_TEST_ALL, OnAll)
  ON_COMMAND(ID_TEST_DOC_FRAME, OnDocFrame)
END_MESSAGE_MAP()

// --------------------------------------------------------------- frame

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_COMMAND(ID_TEST_FRAME, OnFrame)
  ON_COMMAND(ID_TEST_ALL, OnAll)
  ON_COMMAND(ID_TEST_DOC_FRAME, OnDocFrame)
  ON_COMMAND(ID_TEST_FRAME_APP, OnFrameApp)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- view

IMPLEMENT_DYNCREATE(CTestView, CFormView)
int CTestView::initialUpdates = 0;

// The command ID_TEST_THROW and a click on the form's button share OnThrow, so the same exception
// can be raised from either kind of message.
BEGIN_MESSAGE_MAP(CTestView, CFormView)
  // Menu and keys
  ON_COMMAND(ID_TEST_VIEW, OnView)
  ON_COMMAND(ID_TEST_ALL, OnAll)
  ON_COMMAND(ID_TEST_THROW, OnThrow)
  // Form controls
  ON_EN_CHANGE(IDC_TESTFIELD, OnChangeField)
  ON_BN_CLICKED(IDC_TESTBUTTON, OnThrow)
END_MESSAGE_MAP()

void CTestView::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_TESTFRAME, m_wndFrame);
  DDX_Text(pDX, IDC_TESTFIELD, m_strField);
  DDX_LBString(pDX, IDC_TESTLIST, m_strList);
}

// The base call comes first because it moves the member data into the controls. The frame is then
// laid out before it is fitted to the form; with TRUE, the fit may only shrink it.
void CTestView::OnInitialUpdate() {
  ++initialUpdates;
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout(TRUE);
  ResizeParentToFit(TRUE);
}

// -------------------------------------------------------------- dialog

INT_PTR g_dialogResult = 0;
std::string g_dialogValue;
std::function<void(CTestDialog&)> g_insideDialog;

// One call serves both directions: it fills the field when the dialog opens and reads it back on
// OK.
void CTestDialog::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_DIALOGFIELD, m_strValue); }

// --------------------------------------------------------- application

CTestApp theTestApp;

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  // File menu
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  // Test commands
  ON_COMMAND(ID_TEST_APP, OnApp)
  ON_COMMAND(ID_TEST_ALL, OnAll)
  ON_COMMAND(ID_TEST_FRAME_APP, OnFrameApp)
  ON_COMMAND(ID_TEST_DIALOG, OnDialog)
END_MESSAGE_MAP()

BOOL CTestApp::StandardStartUp(const CRuntimeClass* pViewClass, const CRuntimeClass* pFrameClass) {
  // The template must be registered before OnFileNew, which creates the first document through it.
  // The application takes ownership of the template, so it is not deleted here.
  Enable3dControls();
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(IDR_TESTFRAME, RUNTIME_CLASS(CTestDoc), pFrameClass, pViewClass));
  OnFileNew();
  return TRUE;
}

// A test's init replaces the standard start-up entirely, but may itself call StandardStartUp with
// other view or frame classes.
BOOL CTestApp::InitInstance() { return init ? init() : StandardStartUp(); }

int CTestApp::Run() {
  if (script) script();
  // The close is posted, not sent, so it waits in the queue until CWinApp::Run starts pumping. The
  // null check covers a script that has already closed the window.
  if (closeAfterScript && m_pMainWnd != nullptr) m_pMainWnd->PostMessage(WM_CLOSE);
  return CWinApp::Run();
}

void CTestApp::OnDialog() {
  CTestDialog dlg;
  if (g_insideDialog) {
    // The zero timer fires only from an event loop, and DoModal is what runs one here. The lambda
    // refers to the local dlg, so it has to run before DoModal returns.
    QTimer::singleShot(0, [&dlg] { g_insideDialog(dlg); });
  }
  g_dialogResult = dlg.DoModal();
  g_dialogValue = dlg.m_strValue.str();
}

int RunFramework(const char* exeName) {
  // The window system keeps the first run's arguments for the process's
  // lifetime: they must outlive this call.
  static std::string arg0;
  static char* argv[] = {nullptr, nullptr};
  // The file name part decides the settings name: "fwtest" gives "/opt/fw/fwtest" here and
  // "fwtest.INI" in SettingsFile.
  arg0 = std::string("/opt/fw/") + exeName;
  argv[0] = arg0.data();
  return AfxWinMain(1, argv);
}

CTestFrame* MainFrame() { return static_cast<CTestFrame*>(AfxGetMainWnd()); }

// Returns null when there is no main window. The casts are unchecked, so use this only when
// start-up used the test's own frame and view classes.
CTestView* MainView() {
  CTestFrame* pFrame = MainFrame();
  return pFrame ? static_cast<CTestView*>(pFrame->GetActiveView()) : nullptr;
}

CTestDoc* MainDoc() {
  CTestFrame* pFrame = MainFrame();
  return pFrame ? static_cast<CTestDoc*>(pFrame->GetActiveDocument()) : nullptr;
}

// Text beyond 511 characters is cut off to leave room for the terminator.
std::string WindowText(HWND hWnd) {
  char buffer[512] = "";
  GetWindowTextA(hWnd, buffer, sizeof buffer);
  return buffer;
}

// ------------------------------------------------------------ recorder

int RecordingDialogs::MessageBox(const MessageBoxRequest& request) {
  boxes.push_back(request);
  return IDOK;
}

bool RecordingDialogs::GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) {
  openRequests.push_back(request);
  // The request is already recorded at this point, and on cancel drivePath stays as the caller
  // passed it.
  if (openAnswer.empty()) return false;
  drivePath = openAnswer;
  return true;
}

// ------------------------------------------------------------- fixture

void FrameworkTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "fwtest-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  tempDir_ = pattern;
  configDir_ = tempDir_ + "/config";
  fs::create_directories(configDir_);
  setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
  // The framework now points at a member of this fixture, so TearDown must remove it before the
  // fixture is destroyed.
  SetShellDialogs(&dialogs_);
  Received().clear();
  g_throw = Throw::nothing;
  g_insideDialog = nullptr;
  g_dialogResult = 0;
  g_dialogValue.clear();
  CTestView::initialUpdates = 0;
  CTestDoc::serializeCount = 0;
  theTestApp.init = nullptr;
  theTestApp.script = nullptr;
  theTestApp.closeAfterScript = true;
}

// The hooks are cleared because their closures may refer to locals of the finished test, while
// theTestApp lives on.
void FrameworkTest::TearDown() {
  SetShellDialogs(nullptr);
  theTestApp.init = nullptr;
  theTestApp.script = nullptr;
  std::error_code ec;
  fs::remove_all(tempDir_, ec);
}

std::string FrameworkTest::SettingsFile(const char* exeName) const {
  return configDir_ + "/pixdeck/" + exeName + ".INI";
}

// A missing file reads as an empty string, so a test that cares must check for existence
// separately.
std::string FrameworkTest::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the parent folders first, so a test can plant a settings file before the program has
// ever run.
void FrameworkTest::WriteFile(const std::string& path, const std::string& text) const {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}
