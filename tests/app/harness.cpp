#include "tests/app/harness.h"

#include <QListView>
#include <QTimer>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/CPixDeckApp.h"
#include "framework/AfxWinMain.h"
#include "framework/CFrameWnd.h"
#include "framework/CView.h"
#include "res/resource.h"
#include "view/CPixDeckView.h"
#include "winapi/kernel/drives.h"

namespace fs = std::filesystem;

namespace {

// The window system takes the application object that is there, so the
// tests make it and can queue their steps before the program runs.
QApplication& TestApplication() {
  // QApplication keeps references to argc and argv, so both are static; the object is made on the
  // first call, shared by later runs and never deleted.
  static int argc = 1;
  static char arg0[] = "pixdeck";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

HWND MainHandle() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

void RunLater(std::function<void()> step) { QTimer::singleShot(0, &TestApplication(), std::move(step)); }

HWND DialogOverMainWindow() {
  // Looked up by what it is: a dialog window of ours, on screen, owned by
  // the main window or by a dialog over it, and not disabled by one over it
  // in turn. A popup menu or a list's pop-up is a top-level widget too.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->isEnabled()) continue;
    HWND hwnd = WindowFromWidget(widget);
    if (!hwnd || WidgetOf(hwnd) != widget || GetClassNameOf(hwnd) != "#32770") continue;
    // The walk starts at the dialog and climbs its owners: a message box over a dialog over the
    // main window gets there in two steps. It ends at null when the chain does not reach the main
    // window, or there is none.
    HWND owner = hwnd;
    while (owner && owner != MainHandle()) owner = GetParent(owner);
    if (owner) return hwnd;
  }
  return nullptr;
}

}  // namespace

void ProgramTest::SetUp() {
  TestApplication();
  std::string pattern = (fs::temp_directory_path() / "pixdeck-app-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  fs::create_directories(dir_ / "config");
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  // The drive map is the process's own: without this a test would see the
  // drives of the one before it until its program starts, and a drive path
  // it takes beforehand would name a place of that other test.
  InitDrives();
  SetShellDialogs(&dialogs_);
}

// The order matters: the hook is cleared while dialogs_ still exists, and the working directory
// leaves the test's folder before that is deleted. The error code keeps a failed removal from
// throwing.
void ProgramTest::TearDown() {
  SetShellDialogs(nullptr);
  if (!oldCwd_.empty()) fs::current_path(oldCwd_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

int ProgramTest::RunProgram(std::function<void()> script) { return RunProgramWith({}, std::move(script)); }

int ProgramTest::RunProgramWith(const std::vector<std::string>& args, std::function<void()> script) {
  Later([script] {
    script();
    if (MainWindow() && IsWindow(MainWindow())) PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  });
  // A step that failed half-way can leave a modal loop running for ever;
  // rather than hang the whole test run, such a program is ended.
  std::atomic<bool> done = false;
  std::thread watchdog([&done] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fflush(stdout);
      std::fprintf(stderr, "the program did not end: a step left it running\n");
      std::_Exit(3);
    }
  });
  static char arg0[] = "pixdeck";
  std::vector<std::string> words = args;
  std::vector<char*> argv{arg0};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int code = AfxWinMain(static_cast<int>(argv.size() - 1), argv.data());
  if (PendingWatch::FailPending() > 0) ADD_FAILURE() << "a window the steps waited for never came up";
  done = true;
  watchdog.join();
  return code;
}

void ProgramTest::Later(std::function<void()> step) { RunLater(std::move(step)); }

void ProgramTest::WhenDialogUp(std::function<void(HWND dialog)> step, DialogReady ready) {
  new ShownWatch<HWND>(
      [ready] {
        HWND dialog = DialogOverMainWindow();
        if (ready == DialogReady::shown) return dialog;
        return dialog && QApplication::activeWindow() == WidgetOf(dialog) ? dialog : nullptr;
      },
      std::move(step));
}

fs::path ProgramTest::MakeFile(const std::string& name, const std::string& bytes) {
  const fs::path path = dir_ / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ProgramTest::DrivePath(const fs::path& hostPath) { return HostToDrivePath(hostPath.string()); }

HWND ProgramTest::MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

QWidget* ProgramTest::MainWidget() { return Widget(MainWindow()); }

HWND ProgramTest::Form() {
  auto* frame = static_cast<CFrameWnd*>(AfxGetMainWnd());
  CView* view = frame ? frame->GetActiveView() : nullptr;
  return view ? view->m_hWnd : nullptr;
}

HWND ProgramTest::Control(int id) { return GetDlgItem(Form(), id); }

std::uint32_t ProgramTest::FramePixelAt(bool centre) {
  HWND frame = Control(IDC_IMAGEVIEW);
  HDC dc = GetDC(frame);
  const PixelSurface s = GetDCSurface(dc);
  std::uint32_t pixel = 0;
  if (s.pixels) pixel = (centre ? s.pixels[(s.height / 2) * s.stride + s.width / 2] : s.pixels[0]) & 0xFFFFFF;
  ReleaseDC(frame, dc);
  return pixel;
}

std::uint32_t ProgramTest::FrameCentre() { return FramePixelAt(true); }
std::uint32_t ProgramTest::FrameCorner() { return FramePixelAt(false); }

QWidget* ProgramTest::Widget(HWND hwnd) { return static_cast<QWidget*>(WidgetOf(hwnd)); }

std::string ProgramTest::Text(HWND hwnd) {
  char buffer[1024] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

CPixDeckView* ProgramTest::View() {
  auto* frame = static_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? static_cast<CPixDeckView*>(frame->GetActiveView()) : nullptr;
}

HWND ProgramTest::ModalDialog() { return DialogOverMainWindow(); }

void ProgramTest::Settle() { PumpMessages(); }

std::vector<std::string> ProgramTest::Entries(int listId) { return ListBoxEntries(Control(listId)); }

std::string ProgramTest::Selected(int listId) {
  HWND list = Control(listId);
  const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return "";
  std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, row, 0)), '\0');
  // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT also writes; it lands on the string's
  // own closing null.
  SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  return text;
}

namespace {

// Where the user points at an entry: scrolled into view first.
QPoint EntryPoint(QListView* view, const std::vector<std::string>& entries, const std::string& text) {
  const auto found = std::find(entries.begin(), entries.end(), text);
  EXPECT_NE(found, entries.end()) << "no entry " << text;
  const QModelIndex index = view->model()->index(static_cast<int>(found - entries.begin()), 0);
  view->scrollTo(index);
  return view->visualRect(index).center();
}

}  // namespace

void ProgramTest::ClickEntry(int listId, const std::string& text) {
  auto* view = qobject_cast<QListView*>(Widget(Control(listId)));
  ASSERT_NE(view, nullptr);
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, EntryPoint(view, Entries(listId), text));
  Settle();
}

void ProgramTest::DoubleClickEntry(int listId, const std::string& text) {
  auto* view = qobject_cast<QListView*>(Widget(Control(listId)));
  ASSERT_NE(view, nullptr);
  // The double-click's first press selects the entry, as a real one does.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, EntryPoint(view, Entries(listId), text));
  Settle();
}

std::string ProgramTest::CurrentDirectory() { return GetCurrentDirectoryPath(); }

void ProgramTest::StartIn(const fs::path& folder) {
  // Only the first call saves the folder, so a second StartIn cannot replace the test's own
  // directory with an earlier start folder.
  if (oldCwd_.empty()) oldCwd_ = fs::current_path();
  fs::current_path(folder);
}

void ProgramTest::StartInPicturesOnP() {
  fs::create_directories(dir_ / "pics");
  WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n");
  StartIn(dir_ / "pics");
}

void ProgramTest::WriteSystemProfile(const std::string& text) {
  fs::create_directories(dir_ / "config" / "pixdeck");
  std::ofstream(dir_ / "config" / "pixdeck" / "WIN.INI", std::ios::binary) << text;
  InitDrives();  // the map follows the profile, as the program's start takes it up
}
