// Runs the real program in this process through the framework's entry point,
// with its own settings folder and recording shell dialogs, and drives it
// from callbacks that the message loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/recorder.h"
#include "tests/support/widgets.h"
#include "winapi/user/user.h"

class CPixDeckView;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program and runs `script` from its message loop once the
  // main window is up. The script's last step is expected to end the
  // program; should it return with the main window still open, the window
  // is closed so that the run always ends. Returns the exit code.
  int RunProgram(std::function<void()> script);
  // The same with `args` after the program's name on its command line.
  int RunProgramWith(const std::vector<std::string>& args, std::function<void()> script);

  // Runs `step` from the message loop after what is waiting now, e.g. inside
  // the nested loop of a modal dialog that the current step opens.
  static void Later(std::function<void()> step);
  // Runs `step` with the dialog, from the loop, once one is up over the main
  // window (a menu command arrives as a posted message, so it may come after
  // other windows such as the menu); fails when the program ends without it.
  // Up means ready for the user's keys, shown and active, by default; a
  // compositor without a keyboard (a headless Wayland one) activates no
  // window, and there `shown` is all that a mouse-driven step can wait for.
  enum class DialogReady { active, shown };
  static void WhenDialogUp(std::function<void(HWND dialog)> step, DialogReady ready = DialogReady::active);

  // A file in the test's folder, with `bytes` as its content.
  std::filesystem::path MakeFile(const std::string& name, const std::string& bytes);
  // The drive path under which the program sees a host path.
  static std::string DrivePath(const std::filesystem::path& hostPath);

  // The running program's windows and widgets.
  static HWND MainWindow();
  static QWidget* MainWidget();
  static HWND Form();
  static HWND Control(int id);
  static QWidget* Widget(HWND hwnd);
  static std::string Text(HWND hwnd);
  static CPixDeckView* View();
  // The colour at the preview frame's centre, and at its top left corner,
  // as its surface holds them (0 while it has none).
  static std::uint32_t FrameCentre();
  static std::uint32_t FrameCorner();
  static std::uint32_t FramePixelAt(bool centre);
  // The dialog that runs over the main window, or null.
  static HWND ModalDialog();
  // Delivers what is waiting: posted messages and window-system events.
  static void Settle();

  // The entries of a list box of the form, in the order shown.
  static std::vector<std::string> Entries(int listId);
  // The selected entry of a list box of the form, empty when none is.
  static std::string Selected(int listId);
  // The user clicks or double-clicks the entry `text` of a list of the form.
  static void ClickEntry(int listId, const std::string& text);
  static void DoubleClickEntry(int listId, const std::string& text);
  // The process's current drive and directory.
  static std::string CurrentDirectory();
  // Writes WIN.INI into the test's settings folder and takes up its drive map.
  void WriteSystemProfile(const std::string& text);
  // The program starts in `folder`, as when started there; the test's own
  // working directory comes back at the end.
  void StartIn(const std::filesystem::path& folder);
  // The usual start: the test's folder "pics" (made here), mapped as P: in
  // WIN.INI and the folder the program starts in.
  void StartInPicturesOnP();

  std::filesystem::path dir_;  // the test's own folder
  std::filesystem::path oldCwd_;  // set by StartIn
  RecordingDialogs dialogs_;
};
