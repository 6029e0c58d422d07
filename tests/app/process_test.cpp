// The program as a process of its own: every way to close it ends with exit
// code 0 without asking to save, and the settings file named after the
// executable is written by its rules. The child is the tests' scripted
// PixDeck, copied under the executable name a case needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "winapi/kernel/drives.h"

namespace fs = std::filesystem;

namespace {

// Each test starts a real child process in a temporary folder, drives it by steps on its command
// line, and judges it by its exit code, printed output and the settings file it leaves. Start
// forks and hands back a Child with the pid and the read end of a pipe; ReadUntil waits on that
// pipe for a marker line, and Finish drains it and reaps the process. Both append to the same
// Child::seen, so the final result holds the output from the very beginning. The settings helpers
// look into the config folder that the child gets through XDG_CONFIG_HOME.
struct ChildResult {
  int exitCode = -1;
  std::string output;  // its standard output
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pixdeck-process-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and dir_ can take
    // the path only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "config");
    // The same drives as the child sees, to name its files as it does.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    InitDrives();
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  struct Child {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output
    // Everything read so far, which may run past the line that ReadUntil waited for; Finish
    // appends the rest.
    std::string seen;
  };

  // The scripted program under `exeName`, run in the test's folder.
  ChildResult Run(const std::string& exeName, const std::vector<std::string>& steps,
                  const std::vector<std::string>& environment = {}) {
    Child child = Start(exeName, steps, environment);
    return Finish(child);
  }

  // Reads the child's output until a line `line` has come (or its output ends).
  static bool ReadUntil(Child& child, const std::string& line) {
    char buffer[4096];
    for (;;) {
      // Searching comes before reading, because an earlier read may already have brought the line;
      // reading first could then block on a child that prints nothing more.
      const std::size_t at = child.seen.find(line + "\n");
      // A match counts only at the start of a line: "title=ready" does not pass for "ready".
      if (at != std::string::npos && (at == 0 || child.seen[at - 1] == '\n')) return true;
      const ssize_t n = read(child.output, buffer, sizeof buffer);
      if (n <= 0) return false;
      child.seen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Reads the rest of its output and waits for its end.
  static ChildResult Finish(Child& child) {
    ChildResult result;
    char buffer[4096];
    // The pipe is emptied before waitpid. A child that fills the pipe blocks in its write and
    // would never exit if the parent were already waiting for it.
    for (ssize_t n; (n = read(child.output, buffer, sizeof buffer)) > 0;) child.seen.append(buffer, n);
    close(child.output);
    result.output = child.seen;
    int status = 0;
    waitpid(child.pid, &status, 0);
    // Death by a signal is mapped as shells do it: SIGTERM, number 15, gives 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

  // `environment` (NAME=value each) comes on top of the headless platform.
  Child Start(const std::string& exeName, const std::vector<std::string>& steps,
              const std::vector<std::string>& environment = {}) {
    const fs::path program = dir_ / "bin" / exeName;
    fs::create_directories(program.parent_path());
    if (!fs::exists(program)) fs::copy_file(SCRIPTED_PIXDECK, program);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[0]);
      close(pipeFds[1]);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      for (const std::string& entry : environment) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) {
          unsetenv(entry.c_str());
        } else {
          setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
      }
      std::vector<char*> argv;
      std::string arg0 = program.string();
      argv.push_back(arg0.data());
      std::vector<std::string> args = steps;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(arg0.c_str(), argv.data());
      _exit(127);
    }
    close(pipeFds[1]);
    return Child{pid, pipeFds[0], {}};
  }

  fs::path SettingsFile(const std::string& exeName) const { return dir_ / "config" / "pixdeck" / (exeName + ".INI"); }

  // A missing file gives nullopt and an empty one an empty string, so tests can tell the two
  // apart. Binary mode keeps the line ends as written.
  std::optional<std::string> ReadSettings(const std::string& exeName) const {
    std::ifstream in(SettingsFile(exeName), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  void WriteSettings(const std::string& exeName, const std::string& text) const {
    fs::create_directories(SettingsFile(exeName).parent_path());
    std::ofstream(SettingsFile(exeName), std::ios::binary) << text;
  }

  // The file holds just the two signature bytes of a BMP, with no header or pixels behind them.
  fs::path MakePicture(const std::string& name) const {
    std::ofstream(dir_ / name, std::ios::binary) << "BM";
    return dir_ / name;
  }

  fs::path dir_;
};

// ----------------------------------------------------------- closing

struct CloseCase {
  const char* name;
  const char* step;
  // Also selects the expected outcome: with a picture opened the settings file must list it,
  // without one no file may appear.
  bool openFirst;
};

// GoogleTest finds this overload by argument type and shows the case's name in failures instead of
// the struct's raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseTest : public ProcessTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, EndsWithCodeZeroWithoutAskingAndWritesTheSettings) {
  std::vector<std::string> steps;
  const fs::path picture = MakePicture("picture.bmp");
  if (GetParam().openFirst) steps.push_back("open=" + picture.string());
  // The title is asked for before the closing step, while there is still a main window to read it
  // from.
  steps.push_back("title");
  steps.push_back(GetParam().step);

  const ChildResult child = Run("pixdeck", steps);
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.output.find("box="), std::string::npos) << "no question and no message: " << child.output;
  if (GetParam().openFirst) {
    EXPECT_NE(child.output.find("title=picture.bmp - PixDeck\n"), std::string::npos) << child.output;
    // Comparing the optional itself makes a missing file a plain failure rather than an access to
    // an empty value.
    EXPECT_EQ(ReadSettings("pixdeck"), "[Recent File List]\nFile1=" + HostToDrivePath(picture.string()) + "\n");
  } else {
    EXPECT_NE(child.output.find("title=Untitled - PixDeck\n"), std::string::npos) << child.output;
    EXPECT_FALSE(fs::exists(SettingsFile("pixdeck")));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         testing::Values(CloseCase{"Exit", "exit", false}, CloseCase{"CloseBox", "closebox", false},
                                         CloseCase{"AltF4", "altf4", false},
                                         CloseCase{"ExitAfterOpen", "exit", true},
                                         CloseCase{"CloseBoxAfterOpen", "closebox", true},
                                         CloseCase{"AltF4AfterOpen", "altf4", true}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------- settings file

// "{X}" in a text stands for the drive path of the picture that a case opens.
struct SettingsCase {
  const char* name;
  const char* exeName;
  std::optional<std::string> before;  // the file before the run; none: no file
  bool open;                          // Ctrl+O on the picture during the run
  std::optional<std::string> after;   // the file after the run; none: no file
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsTest : public ProcessTest, public testing::WithParamInterface<SettingsCase> {
 protected:
  static std::string Expand(std::string text, const std::string& picture) {
    // Each search starts again at the front, so the loop ends only because the inserted path does
    // not itself contain "{X}".
    for (std::size_t at; (at = text.find("{X}")) != std::string::npos;) text.replace(at, 3, picture);
    return text;
  }
};

TEST_P(SettingsTest, WrittenAtExitByItsRules) {
  const SettingsCase& c = GetParam();
  const fs::path picture = MakePicture("picture.bmp");
  if (c.before) WriteSettings(c.exeName, *c.before);
  std::vector<std::string> steps;
  if (c.open) steps.push_back("open=" + picture.string());
  steps.push_back("exit");

  const ChildResult child = Run(c.exeName, steps);
  ASSERT_EQ(child.exitCode, 0) << child.output;
  const std::optional<std::string> after = ReadSettings(c.exeName);
  if (c.after) {
    EXPECT_EQ(after, Expand(*c.after, HostToDrivePath(picture.string())));
  } else {
    EXPECT_EQ(after, std::nullopt);
    // This holds only for cases without a file before the run, because WriteSettings creates the
    // folder itself.
    EXPECT_FALSE(fs::exists(dir_ / "config" / "pixdeck")) << "nothing is created for nothing to write";
  }
}

// In GapInTheListThenOpen the opened picture takes File1, the old File1, C:\a.bmp, moves into the
// empty File2, and C:\c.bmp keeps File3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTest,
    testing::Values(
        SettingsCase{"NoFileNothingOpened", "pixdeck", std::nullopt, false, std::nullopt},
        SettingsCase{"NoFileThenOpen", "pixdeck", std::nullopt, true, "[Recent File List]\nFile1={X}\n"},
        // File2 empty: only File1 is written, the File3 line stays as it was.
        SettingsCase{"GapInTheList", "pixdeck",
                     "[Recent File List]\nFile1=C:\\a.bmp\nFile2=\nFile3=C:\\c.bmp\n", false,
                     "[Recent File List]\nFile1=C:\\a.bmp\nFile2=\nFile3=C:\\c.bmp\n"},
        SettingsCase{"GapInTheListThenOpen", "pixdeck",
                     "[Recent File List]\nFile1=C:\\a.bmp\nFile2=\nFile3=C:\\c.bmp\n", true,
                     "[Recent File List]\nFile1={X}\nFile2=C:\\a.bmp\nFile3=C:\\c.bmp\n"},
        // A non-zero page count is written back (as plain decimal text).
        SettingsCase{"PreviewPagesKept", "pixdeck", "[Settings]\nPreviewPages=03\n", false,
                     "[Settings]\nPreviewPages=3\n"},
        // Zero is never written: the text stays as it was.
        SettingsCase{"PreviewPagesZero", "pixdeck", "[Settings]\nPreviewPages=00\n", false,
                     "[Settings]\nPreviewPages=00\n"},
        SettingsCase{"OtherExecutableName", "VIEWER", std::nullopt, true, "[Recent File List]\nFile1={X}\n"}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ signals

struct SignalCase {
  const char* name;
  int signalNumber;
  bool aboutUp;  // the About box runs when the signal comes
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public ProcessTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsTheProgramAsExitDoes) {
  const SignalCase& c = GetParam();
  const fs::path picture = MakePicture("picture.bmp");
  // The last step is also the marker line it prints. No step closes the window, so the signal
  // alone has to end the program.
  Child child = Start("pixdeck", {"open=" + picture.string(), c.aboutUp ? "about" : "ready"});
  // Steps run in order, so the marker proves that the picture was opened before the signal is
  // sent; otherwise the settings check would depend on timing.
  ASSERT_TRUE(ReadUntil(child, c.aboutUp ? "about" : "ready")) << child.seen;
  kill(child.pid, c.signalNumber);
  const ChildResult result = Finish(child);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReadSettings("pixdeck"), "[Recent File List]\nFile1=" + HostToDrivePath(picture.string()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         testing::Values(SignalCase{"Term", SIGTERM, false}, SignalCase{"Int", SIGINT, false},
                                         SignalCase{"Hup", SIGHUP, false}, SignalCase{"TermOverAbout", SIGTERM, true},
                                         SignalCase{"IntOverAbout", SIGINT, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, ASecondSignalWhileTheProgramEndsEndsItAtOnce) {
  const fs::path picture = MakePicture("picture.bmp");
  // "stuck" must precede "ready", so that the hook on the window's hiding is in place before the
  // first signal can start the close.
  Child child = Start("pixdeck", {"open=" + picture.string(), "stuck", "ready"});
  ASSERT_TRUE(ReadUntil(child, "ready")) << child.seen;
  kill(child.pid, SIGTERM);
  // Waiting for "ending" shows that the first signal has taken effect. Two SIGTERMs sent back to
  // back could merge into one, since a pending standard signal is not queued twice.
  ASSERT_TRUE(ReadUntil(child, "ending")) << child.seen;
  kill(child.pid, SIGTERM);
  const ChildResult result = Finish(child);
  // 143 comes from Finish's signal branch, whereas an ordinary close would give 0.
  EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.output;
  EXPECT_EQ(ReadSettings("pixdeck"), std::nullopt) << "it never came to writing them";
}

TEST_F(ProcessTest, AnotherExecutableKeepsItsOwnSettingsButStillSaysPixDeck) {
  const fs::path picture = MakePicture("picture.bmp");
  // Opening the missing file provokes a message box, whose caption is then checked up to the "|"
  // that ends it. The second open succeeds and supplies the title and an entry for the settings
  // file.
  const ChildResult child =
      Run("VIEWER", {"open=" + (dir_ / "missing.bmp").string(), "open=" + picture.string(), "title", "exit"});
  ASSERT_EQ(child.exitCode, 0) << child.output;
  EXPECT_NE(child.output.find("box=PixDeck|"), std::string::npos) << child.output;
  EXPECT_NE(child.output.find("title=picture.bmp - PixDeck\n"), std::string::npos) << child.output;
  EXPECT_TRUE(fs::exists(SettingsFile("VIEWER")));
  EXPECT_FALSE(fs::exists(SettingsFile("pixdeck")));
}

// ------------------------------------------------- the display goes away

// A display server of the test's own, killed under the program.
struct Server {
  pid_t pid = -1;
  std::vector<std::string> environment;  // how a client reaches it
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool OnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Xvfb on the first display number from 150 on that it can take: it says
// the number on a pipe once it takes connections, or ends, its number
// taken by another server.
Server StartXvfb() {
  for (int number = 150; number < 160; ++number) {
    int ready[2];
    if (pipe(ready) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string display = ":" + std::to_string(number);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "3840x2160x24", "-nolisten", "tcp", "-noreset", "-displayfd",
             fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The number and its line end come in two writes: the pipe stays open
    // for the second, or Xvfb would fail on it and end.
    std::string said;
    char buffer[16];
    ssize_t n = 0;
    while (said.find('\n') == std::string::npos && (n = read(ready[0], buffer, sizeof buffer)) > 0) said.append(buffer, n);
    close(ready[0]);
    if (said.find('\n') != std::string::npos) {
      return Server{pid, {"DISPLAY=:" + std::to_string(number), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"}};
    }
    waitpid(pid, nullptr, 0);
  }
  return {};
}

// Waits until `entry` is in `folder`, made by the process `pid`, or until
// that process has ended; false for the latter. `watch` is an inotify
// descriptor already watching the folder for new entries.
bool WaitForEntry(int watch, const fs::path& entry, pid_t pid) {
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  while (!fs::exists(entry)) {
    pollfd fds[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    if (poll(fds, ended >= 0 ? 2 : 1, -1) < 0 || (fds[1].revents & POLLIN)) break;
    alignas(inotify_event) char buffer[4096];
    if (read(watch, buffer, sizeof buffer) <= 0) break;
  }
  if (ended >= 0) close(ended);
  return fs::exists(entry);
}

int WatchFolder(const fs::path& folder) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch >= 0 && inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
    close(watch);
    return -1;
  }
  return watch;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// openbox managing the X server of `display`: ready once it has run its
// start-up command, which makes a file in `folder`.
pid_t StartOpenbox(const Server& display, const fs::path& folder) {
  const int watch = WatchFolder(folder);
  if (watch < 0) return -1;
  const fs::path up = folder / "openbox-up";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int log = open((folder / "openbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    for (const std::string& entry : display.environment) {
      if (entry.rfind("DISPLAY=", 0) == 0) setenv("DISPLAY", entry.substr(8).c_str(), 1);
    }
    const std::string startup = "touch '" + up.string() + "'";
    execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool ready = WaitForEntry(watch, up, pid);
  close(watch);
  if (!ready) {
    Stop(pid);
    return -1;
  }
  return pid;
}

// A headless weston on a socket of its own in a runtime folder of its own:
// ready once the socket is there, or failed once weston has ended.
Server StartWeston(const fs::path& runtime) {
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const int watch = WatchFolder(runtime);
  if (watch < 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman", "--no-config", "--width=1280",
           "--height=1024", "--socket=pixdeck-gone", "--idle-time=0", static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool up = WaitForEntry(watch, runtime / "pixdeck-gone", pid);
  close(watch);
  if (!up) {
    Stop(pid);
    return {};
  }
  return Server{pid,
                {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=pixdeck-gone", "QT_QPA_PLATFORM=wayland",
                 "DISPLAY"}};
}

struct DisplayCase {
  const char* name;
  const char* server;  // the program that runs the display
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayGoneTest : public ProcessTest, public testing::WithParamInterface<DisplayCase> {};

// The X server or the compositor killed while a file is open: the program
// ends with code 1, as the window system ends it, and the file is in the
// recent list all the same.
TEST_P(DisplayGoneTest, EndsWithCode1AndTheSettingsWritten) {
  const DisplayCase& c = GetParam();
  if (!OnPath(c.server)) GTEST_SKIP() << c.server << " is not installed";
  const Server server = std::string(c.server) == "Xvfb" ? StartXvfb() : StartWeston(dir_ / "runtime");
  ASSERT_GT(server.pid, 0) << c.server << " did not start";
  const fs::path picture = MakePicture("picture.bmp");
  Child child = Start("pixdeck", {"open=" + picture.string(), "ready"}, server.environment);
  const bool ready = ReadUntil(child, "ready");
  Stop(server.pid);
  const ChildResult result = Finish(child);
  ASSERT_TRUE(ready) << result.output;
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(ReadSettings("pixdeck"), "[Recent File List]\nFile1=" + HostToDrivePath(picture.string()) + "\n");
}

// On a screen scaled by a fraction, a window manager gives window sizes in
// steps of the scale rounded: the frame shrunk to the form must still hold
// all of it, without a scroll bar for a row or column it lacks.
class ManagedScaleTest : public ProcessTest, public testing::WithParamInterface<const char*> {};

TEST_P(ManagedScaleTest, TheFrameHoldsTheWholeForm) {
  if (!OnPath("Xvfb") || !OnPath("openbox")) GTEST_SKIP() << "Xvfb or openbox is not installed";
  const Server server = StartXvfb();
  ASSERT_GT(server.pid, 0) << "Xvfb did not start";
  const pid_t manager = StartOpenbox(server, dir_);
  if (manager < 0) Stop(server.pid);
  ASSERT_GT(manager, 0) << "openbox did not start: " << ReadAll(dir_ / "openbox.log");
  std::vector<std::string> environment = server.environment;
  environment.push_back(std::string("QT_SCALE_FACTOR=") + GetParam());
  const ChildResult result = Run("pixdeck", {"scrollbars", "exit"}, environment);
  Stop(manager);
  Stop(server.pid);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("scrollbars=0\n"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Scales, ManagedScaleTest, testing::Values("1.25", "1.5", "1.75", "2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = std::string("Scale") + info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Servers, DisplayGoneTest,
                         testing::Values(DisplayCase{"X11", "Xvfb"}, DisplayCase{"Wayland", "weston"}),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
