// Shared by the framework's window-class tests: the tests' own resource
// module, a document, frame and form view that note which of them took each
// command, an application object whose start-up each test sets, a message-box
// recorder and a settings folder of each test's own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CDialog.h"
#include "framework/CDocument.h"
#include "framework/CFormView.h"
#include "framework/CFrameWnd.h"
#include "framework/CStatic.h"
#include "framework/CWinApp.h"
#include "framework/FrameworkIds.h"
#include "winapi/user/shell_dialogs.h"

// Resources of the test module (ui_resources.cpp).
constexpr UINT IDR_TESTFRAME = 128;
constexpr UINT IDD_TESTFORM = 101;
constexpr UINT IDD_TESTDIALOG = 102;

// Controls of the test form.
constexpr int IDC_TESTFIELD = 1009;
constexpr int IDC_TESTLIST = 1005;
constexpr int IDC_TESTFRAME = 1007;
constexpr int IDC_TESTBUTTON = 1011;
// Control of the test dialog.
constexpr int IDC_DIALOGFIELD = 1020;

// Commands: each named for the objects whose maps take it.
constexpr UINT ID_TEST_VIEW = 32800;
constexpr UINT ID_TEST_DOC = 32801;
constexpr UINT ID_TEST_FRAME = 32802;
constexpr UINT ID_TEST_APP = 32803;
constexpr UINT ID_TEST_ALL = 32804;        // view, document, frame and application
constexpr UINT ID_TEST_DOC_FRAME = 32805;  // document and frame
constexpr UINT ID_TEST_FRAME_APP = 32806;  // frame and application
constexpr UINT ID_TEST_NOBODY = 32807;     // no map
constexpr UINT ID_TEST_THROW = 32808;      // the view's throwing handler
constexpr UINT ID_TEST_DIALOG = 32809;     // the application runs the test dialog

// Who took which command, as "view:32800".
std::vector<std::string>& Received();
void NoteReceived(const char* who, UINT nID);

// What the throwing handlers throw.
enum class Throw { nothing, memoryException, badAlloc, userException, fileException, runtimeError, integer };
extern Throw g_throw;
[[noreturn]] void ThrowSelected();

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
 public:
  CTestDoc() = default;
  void Serialize(CArchive& ar) override { ++serializeCount; }
  static int serializeCount;

 protected:
  void OnDoc() { NoteReceived("doc", ID_TEST_DOC); }
  void OnAll() { NoteReceived("doc", ID_TEST_ALL); }
  void OnDocFrame() { NoteReceived("doc", ID_TEST_DOC_FRAME); }
  DECLARE_MESSAGE_MAP()
};

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)
 public:
  CTestFrame() = default;

 protected:
  void OnFrame() { NoteReceived("frame", ID_TEST_FRAME); }
  void OnAll() { NoteReceived("frame", ID_TEST_ALL); }
  void OnDocFrame() { NoteReceived("frame", ID_TEST_DOC_FRAME); }
  void OnFrameApp() { NoteReceived("frame", ID_TEST_FRAME_APP); }
  DECLARE_MESSAGE_MAP()
};

class CTestView : public CFormView {
  DECLARE_DYNCREATE(CTestView)
 public:
  CTestView() : CFormView(IDD_TESTFORM) {}
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;

  CStatic m_wndFrame;
  CString m_strField;
  CString m_strList;
  int m_nChanges = 0;  // field change notifications that reached the view
  static int initialUpdates;

 protected:
  void OnView() { NoteReceived("view", ID_TEST_VIEW); }
  void OnAll() { NoteReceived("view", ID_TEST_ALL); }
  void OnChangeField() { ++m_nChanges; }
  void OnThrow() { ThrowSelected(); }
  DECLARE_MESSAGE_MAP()
};

// The test dialog: one field exchanged with m_strValue.
class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(IDD_TESTDIALOG) {}
  void DoDataExchange(CDataExchange* pDX) override;
  CString m_strValue = "start";
};

// What the last run of the test dialog ended with.
extern INT_PTR g_dialogResult;
extern std::string g_dialogValue;
// Runs inside the test dialog once it is up (from a queued callback).
extern std::function<void(CTestDialog&)> g_insideDialog;

// The application object of the test binary. Each run of AfxWinMain uses
// the start-up that the test put in `init` (by default the standard
// single-document start-up) and then runs `script` before the message loop;
// unless the script closed the program itself, a close request is posted so
// that the loop ends.
class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int Run() override;
  BOOL StandardStartUp(const CRuntimeClass* pViewClass = RUNTIME_CLASS(CTestView),
                       const CRuntimeClass* pFrameClass = RUNTIME_CLASS(CTestFrame));

  std::function<BOOL()> init;
  std::function<void()> script;
  bool closeAfterScript = true;

 protected:
  void OnApp() { NoteReceived("app", ID_TEST_APP); }
  void OnAll() { NoteReceived("app", ID_TEST_ALL); }
  void OnFrameApp() { NoteReceived("app", ID_TEST_FRAME_APP); }
  void OnDialog();
  DECLARE_MESSAGE_MAP()
};

extern CTestApp theTestApp;

// Runs the framework's entry point as an executable called `exeName`.
int RunFramework(const char* exeName = "fwtest");

CTestFrame* MainFrame();
CTestView* MainView();
CTestDoc* MainDoc();
std::string WindowText(HWND hWnd);

// Notes every box and answers OK; the open-file dialog answers `openAnswer`
// (cancelled when empty).
class RecordingDialogs : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override;
  bool GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) override;

  std::vector<MessageBoxRequest> boxes;
  std::vector<OpenFileRequest> openRequests;
  std::string openAnswer;
};

// A fresh settings folder per test, the recorder installed and the test
// application reset; the folder goes when the test ends.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path of the settings file of executable `exeName`.
  std::string SettingsFile(const char* exeName = "fwtest") const;
  std::string ReadFile(const std::string& path) const;
  void WriteFile(const std::string& path, const std::string& text) const;

  std::string configDir_;
  std::string tempDir_;
  RecordingDialogs dialogs_;
};
