// PixDeck, driven through the steps that its command line names, for the
// tests that need a process of its own: its exit code, and the settings file
// named after its executable's file.
//
//   scripted_pixdeck STEP...
//     open=HOSTPATH   Ctrl+O, the open-file dialog answering with HOSTPATH
//     title           prints "title=<the main window's title>"
//     exit            File > Exit, from the menu
//     closebox        the main window's close box
//     altf4           the close event the desktop sends for Alt+F4
//     about           opens the About box; prints "about" once it is up
//     ready           prints "ready"
//     scrollbars      once the main window is active (so placed by any
//                     window manager), prints "scrollbars=N", the number of
//                     the form's scroll bars that show
//     stuck           the main window's hiding (the start of its close)
//                     prints "ending" and then never returns
//
// Every message box is printed as "box=<caption>|<text>" and answered OK.
// The steps run once the main window is up; the program then runs on until
// a step has closed it.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/AfxWinMain.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/FrameworkIds.h"
#include "winapi/kernel/drives.h"
#include "tests/support/widgets.h"
#include "winapi/user/shell_dialogs.h"
#include "winapi/user/user.h"

namespace {

class PrintingDialogs : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    std::printf("box=%s|%s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stdout);
    return IDOK;
  }
  bool GetOpenFileName(const OpenFileRequest&, std::string& drivePath) override {
    if (answer.empty()) return false;
    drivePath = answer;
    answer.clear();
    return true;
  }
  std::string answer;
};

PrintingDialogs g_dialogs;

void Print(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Holds the program at the start of its close, so that what comes while it
// ends can be tried.
class Stuck : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      Print("ending");
      for (;;) pause();
    }
    return false;
  }
};

// Prints "about" once a dialog of ours is up over the main window, looked up
// by what it is rather than taking any window that shows.
void PrintWhenABoxIsUp(QWidget* main) {
  new ShownWatch<HWND>(
      [main]() -> HWND {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (widget == main || !widget->isVisible()) continue;
          HWND hwnd = WindowFromWidget(widget);
          if (hwnd && WidgetOf(hwnd) == widget && GetClassNameOf(hwnd) == "#32770") return hwnd;
        }
        return nullptr;
      },
      [](HWND) { Print("about"); });
}

QWidget* MainWidget() {
  CWnd* main = AfxGetMainWnd();
  return main ? static_cast<QWidget*>(WidgetOf(main->m_hWnd)) : nullptr;
}

void RunStep(const std::string& step) {
  QWidget* main = MainWidget();
  if (!main) return;
  if (step.rfind("open=", 0) == 0) {
    g_dialogs.answer = HostToDrivePath(step.substr(5));
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
  } else if (step == "title") {
    std::printf("title=%s\n", main->windowTitle().toUtf8().constData());
    std::fflush(stdout);
  } else if (step == "exit") {
    QMenu* file = main->findChild<QMenuBar*>()->actions().at(0)->menu();
    file->popup(QPoint(0, 0));
    QAction* exitItem = file->actions().at(2);
    file->hide();
    exitItem->trigger();
  } else if (step == "closebox") {
    main->close();
  } else if (step == "altf4") {
    QCloseEvent event;
    QCoreApplication::sendEvent(main->windowHandle(), &event);
  } else if (step == "about") {
    PostMessageA(AfxGetMainWnd()->m_hWnd, WM_COMMAND, MAKELONG(ID_APP_ABOUT, 0), 0);
    PrintWhenABoxIsUp(main);
  } else if (step == "ready") {
    Print("ready");
  } else if (step == "scrollbars") {
    if (!QTest::qWaitForWindowActive(main->windowHandle())) Print("never active");
    QCoreApplication::processEvents();
    int shown = 0;
    for (QScrollArea* area : main->findChildren<QScrollArea*>()) {
      shown += area->horizontalScrollBar()->isVisible() ? 1 : 0;
      shown += area->verticalScrollBar()->isVisible() ? 1 : 0;
    }
    std::printf("scrollbars=%d\n", shown);
    std::fflush(stdout);
  } else if (step == "stuck") {
    main->installEventFilter(new Stuck);
  } else {
    std::fprintf(stderr, "scripted_pixdeck: unknown step %s\n", step.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The window system takes this application object, so that the steps can
  // be queued before the program runs.
  QApplication app(argc, argv);
  SetShellDialogs(&g_dialogs);
  std::vector<std::string> steps(argv + 1, argv + argc);
  QTimer::singleShot(0, &app, [steps] {
    for (const std::string& step : steps) RunStep(step);
  });
  // A step that did not close the window would leave the test waiting for
  // ever; such a run ends with a code of its own instead.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::fprintf(stderr, "scripted_pixdeck: the steps did not end the program\n");
    std::_Exit(3);
  }).detach();
  char* programArgv[] = {argv[0], nullptr};
  return AfxWinMain(1, programArgv);
}
