/*
 * Runs the program inside the benchmark's process and gives its script the means to find controls,
 * wait for paints and read lists. RunProgram queues the script on a timer, enters AfxWinMain, and
 * the script then runs inside that loop. Form and Control start from the current main window, so
 * they belong in the script. Two pieces of state outlast a run: the message box count and the
 * failure flag, neither of which is reset here.
 */
#include "bench/ui/program.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/CPixDeckApp.h"
#include "framework/AfxWinMain.h"
#include "framework/CFrameWnd.h"
#include "framework/CView.h"
#include "tests/support/widgets.h"
#include "winapi/kernel/drives.h"
#include "winapi/user/shell_dialogs.h"

namespace fs = std::filesystem;

namespace uibench {

namespace {

// The window system takes the application object that is there, so the
// benchmark makes it and can queue its steps before the program runs.
QApplication& Application() {
  // QApplication keeps a reference to argc and uses argv for its whole life, so these are static.
  static int argc = 1;
  static char arg0[] = "pixdeck";
  static char* argv[] = {arg0, nullptr};
  // The 0 keeps a platform already set in the environment. This must precede the constructor,
  // which picks the platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A message box would wait for a user who is not there.
class AnsweringDialogs : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "message box: %s\n", request.text.c_str());
    ++count;
    return IDOK;
  }
  bool GetOpenFileName(const OpenFileRequest&, std::string&) override { return false; }
  int count = 0;
};

AnsweringDialogs dialogs;

}  // namespace

void MapDrives(const fs::path& work, const std::vector<std::pair<char, fs::path>>& drives) {
  const fs::path config = work / "config";
  fs::create_directories(config / "pixdeck");
  // Opening truncates the file, so a second call with the same folder replaces the earlier
  // mapping.
  std::ofstream ini(config / "pixdeck" / "WIN.INI", std::ios::binary);
  ini << "[Drives]\n";
  for (const auto& [letter, folder] : drives) ini << letter << '=' << folder.string() << '\n';
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

int RunProgram(std::function<void()> script) {
  Application();
  SetShellDialogs(&dialogs);
  // A zero timer waits for an event loop, so the script cannot run before AfxWinMain gets that
  // far.
  QTimer::singleShot(0, &Application(), [script] {
    script();
    CWnd* main = AfxGetMainWnd();
    // Posted rather than sent, so the close is handled after this callback has returned. The
    // checks cover a script that has already closed the window.
    if (main && IsWindow(main->m_hWnd)) PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
  });
  static char arg0[] = "pixdeck";
  char* argv[] = {arg0, nullptr};
  const int code = AfxWinMain(1, argv);
  SetShellDialogs(nullptr);
  return code;
}

int MessageBoxes() { return dialogs.count; }

HWND Form() {
  auto* frame = static_cast<CFrameWnd*>(AfxGetMainWnd());
  CView* view = frame ? frame->GetActiveView() : nullptr;
  return view ? view->m_hWnd : nullptr;
}

HWND Control(int id) { return GetDlgItem(Form(), id); }

void* Widget(HWND hwnd) { return WidgetOf(hwnd); }

void Settle() { PumpMessages(); }

namespace {

// Notes the paint events that a widget receives.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    // False lets the event go on to the widget, which still has to paint.
    return false;
  }
  bool painted = false;
};

}  // namespace

bool SettleUntilPainted(const std::vector<HWND>& controls) {
  std::vector<std::unique_ptr<PaintWatch>> watches;
  for (HWND control : controls) {
    auto* widget = static_cast<QWidget*>(Widget(control));
    // A list paints its entries in its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    // Held by pointer so that a watch keeps its address as the vector grows. Destroying a watch
    // also removes it as a filter.
    watches.push_back(std::make_unique<PaintWatch>());
    widget->installEventFilter(watches.back().get());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto allPainted = [&] {
    return std::all_of(watches.begin(), watches.end(), [](const auto& w) { return w->painted; });
  };
  // Settles at least once, even for an empty list, which then counts as painted.
  do {
    Settle();
  } while (!allPainted() && std::chrono::steady_clock::now() < deadline);
  return allPainted();
}

bool ActivateAndFocus(HWND control) {
  auto* widget = static_cast<QWidget*>(Widget(control));
  QWidget* top = widget->window();
  top->raise();
  top->activateWindow();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!top->isActiveWindow() && std::chrono::steady_clock::now() < deadline) Settle();
  // Focus is set even when the wait ran out; the return value tells the two apart.
  SetFocus(control);
  Settle();
  return top->isActiveWindow();
}

int Count(int listId) { return static_cast<int>(SendMessageA(Control(listId), LB_GETCOUNT, 0, 0)); }

// Matches the whole text, case included, and returns the first of duplicates.
int Row(int listId, const std::string& text) {
  HWND list = Control(listId);
  const int count = Count(listId);
  std::string entry;
  for (int i = 0; i < count; ++i) {
    // The length leaves out the terminating null, which lands in the string's own terminator slot.
    entry.assign(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
    if (entry == text) return i;
  }
  return -1;
}

std::string CurrentDirectory() { return GetCurrentDirectoryPath(); }

namespace {
bool failed = false;
}  // namespace

void Check(bool ok, const std::string& what) {
  if (!ok && !failed) std::fprintf(stderr, "%s\n", what.c_str());
  failed = failed || !ok;
}

bool Failed() { return failed; }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

double TimeMs(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, {5, 1, 3} gives 3, and no samples give
// 0.
double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

std::size_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    // The colon test demands the whole key, so "Vm" does not match "VmRSS:". A line "VmRSS: 2048
    // kB" yields 2048 * 1024 = 2097152.
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
      return static_cast<std::size_t>(std::strtoull(line.c_str() + length + 1, nullptr, 10)) * 1024;
  }
  return 0;
}

bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  // Without the flush, a refused write would surface only in the destructor, after the result was
  // taken.
  refs.flush();
  return static_cast<bool>(refs);
}

}  // namespace uibench
