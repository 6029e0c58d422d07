// A small program of the framework tests' own, run as a child process where
// the process matters: its exit code and the settings file named after its
// executable. FW_PROGRAM_MODE says what it does:
//   open   opens FW_PROGRAM_FILE (a drive path), then closes its window
//   exit   sends the Exit command
//   noview uses a view class that cannot be created
// Message boxes are written to standard output as "BOX:<text>" and answered OK.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/CDocument.h"
#include "framework/CFormView.h"
#include "framework/CFrameWnd.h"
#include "framework/CSingleDocTemplate.h"
#include "framework/CWinApp.h"
#include "framework/FrameworkIds.h"
#include "winapi/user/resources.h"
#include "winapi/user/shell_dialogs.h"

namespace {

constexpr UINT IDR_FRAME = 128;
constexpr UINT IDD_FORM = 101;

class PrintingDialogs : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    std::printf("BOX:%s\n", request.text.c_str());
    std::fflush(stdout);
    return IDOK;
  }
  bool GetOpenFileName(const OpenFileRequest&, std::string&) override { return false; }
};

PrintingDialogs g_dialogs;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

class CProgramDoc : public CDocument {
  DECLARE_DYNCREATE(CProgramDoc)
};
IMPLEMENT_DYNCREATE(CProgramDoc, CDocument)

class CProgramFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CProgramFrame)
};
IMPLEMENT_DYNCREATE(CProgramFrame, CFrameWnd)

class CProgramView : public CFormView {
  DECLARE_DYNCREATE(CProgramView)
 public:
  CProgramView() : CFormView(IDD_FORM) {}
};
IMPLEMENT_DYNCREATE(CProgramView, CFormView)

// Has a run-time class, but no way to be created by it.
class CNoView : public CFormView {
  DECLARE_DYNAMIC(CNoView)
 public:
  CNoView() : CFormView(IDD_FORM) {}
};
IMPLEMENT_DYNAMIC(CNoView, CFormView)

class CProgramApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SetShellDialogs(&g_dialogs);
    const std::string mode = Env("FW_PROGRAM_MODE");
    LoadStdProfileSettings(4);
    const CRuntimeClass* view = mode == "noview" ? RUNTIME_CLASS(CNoView) : RUNTIME_CLASS(CProgramView);
    AddDocTemplate(new CSingleDocTemplate(IDR_FRAME, RUNTIME_CLASS(CProgramDoc), RUNTIME_CLASS(CProgramFrame), view));
    OnFileNew();
    if (m_pMainWnd == nullptr) return TRUE;
    if (mode == "open") {
      OpenDocumentFile(Env("FW_PROGRAM_FILE").c_str());
      m_pMainWnd->PostMessage(WM_CLOSE);
    } else if (mode == "exit") {
      m_pMainWnd->PostMessage(WM_COMMAND, MAKELONG(ID_APP_EXIT, CMD_FROM_MENU), 0);
    }
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProgramApp, CWinApp)
END_MESSAGE_MAP()

CProgramApp theProgramApp;

namespace {

const DialogTemplate kForm = {
    .style = WS_CHILD | DS_SETFONT, .exStyle = 0, .x = 0, .y = 0, .cx = 100, .cy = 50,
    .caption = "", .fontName = "MS Sans Serif", .pointSize = 8, .items = {},
};

const ResourceEntry<DialogTemplate> kDialogs[] = {
    {IDD_FORM, &kForm},
};

const StringTemplate kStrings[] = {
    {IDR_FRAME, "Program\n\n\n\n\n\n\n"},
    {AFX_IDS_APP_TITLE, "Program"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
};

const ResourceModule kModule = {
    .dialogs = kDialogs,
    .menus = {},
    .accelerators = {},
    .strings = kStrings,
    .icons = {},
    .version = nullptr,
};

}  // namespace

const ResourceModule& ProgramResources() { return kModule; }
