// Program start with real child processes: an editor of the tests' own, a
// script that writes down the arguments it was given, one record each.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/exec.h"

namespace fs = std::filesystem;

namespace {

// Writes the file that ran, then its arguments, as NUL-ended records into
// $PIXDECK_TEST_ARGS/PID.args (renamed into place, so a reader never sees
// half of it).
const char kEditorScript[] =
    "#!/bin/sh\n"
    "out=\"$PIXDECK_TEST_ARGS/$$\"\n"
    "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
    "/bin/mv \"$out.part\" \"$out.args\"\n";  // whatever PATH the test set

struct Started {
  pid_t pid = 0;
  std::string program;  // the file that ran
  std::vector<std::string> args;
};

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = std::getenv("PATH")) oldPath = path;
    tree.MakeDir("args");
    // Every record is renamed into place: that is the event a wait waits for.
    notify = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify, 0);
    ASSERT_GE(::inotify_add_watch(notify, tree.Path("args").c_str(), IN_MOVED_TO), 0);
    tree.MakeDir("pics/sub");
    tree.MakeDir("work");
    ::setenv("PIXDECK_TEST_ARGS", tree.Path("args").c_str(), 1);
    tree.WriteFile("config/pixdeck/WIN.INI", "[Drives]\nP=" + tree.Path("pics") + "\n");
    InitDrives();
    // A shell that read the line would run its commands here.
    ASSERT_EQ(::chdir(tree.Path("work").c_str()), 0);
    editor = MakeEditor("bin/editor");
  }

  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    if (notify >= 0) ::close(notify);
  }

  std::string MakeEditor(const std::string& relative, const char* script = kEditorScript) {
    tree.WriteFile(relative, script);
    ::chmod(tree.Path(relative).c_str(), 0755);
    return tree.Path(relative);
  }

  // The editors that have written down their arguments, once there are
  // `count` of them: each record that lands wakes the wait to look again.
  // The minute's limit only keeps a broken start from hanging the suite.
  std::vector<Started> WaitForEditors(std::size_t count) {
    std::vector<Started> found;
    for (;;) {
      found.clear();
      for (const auto& entry : fs::directory_iterator(tree.Path("args"))) {
        if (entry.path().extension() != ".args") continue;
        Started s;
        s.pid = std::stoi(entry.path().stem().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::getline(in, s.program, '\0');
        std::string record;
        while (std::getline(in, record, '\0')) s.args.push_back(record);
        found.push_back(s);
      }
      if (found.size() >= count) return found;
      pollfd ready{notify, POLLIN, 0};
      const int polled = ::poll(&ready, 1, 60'000);
      if (polled == 0 || (polled < 0 && errno != EINTR)) {
        ADD_FAILURE() << "no record of a started program landed";
        return found;
      }
      alignas(inotify_event) char events[4096];
      if (polled > 0 && ::read(notify, events, sizeof events) < 0 && errno != EINTR && errno != EAGAIN) {
        ADD_FAILURE() << "inotify read: " << std::strerror(errno);
        return found;
      }
    }
  }

  // The one program that a start began: what ran, with which arguments.
  Started RunOfOneStart(const std::string& location, const std::optional<std::string>& file) {
    for (const auto& entry : fs::directory_iterator(tree.Path("args"))) fs::remove(entry.path());
    const UINT result = file ? WinExecOnFile(location.c_str(), file->c_str(), 5) : WinExec(location.c_str(), 5);
    EXPECT_GT(result, 31u) << location;
    if (result <= 31) return {0, "(not started)", {}};
    std::vector<Started> started = WaitForEditors(1);
    EXPECT_EQ(started.size(), 1u) << location;
    return started.empty() ? Started{0, "(not started)", {}} : started[0];
  }

  // The arguments of the one program that a start began: of the line
  // alone, or with `file` handed apart.
  std::vector<std::string> ArgsOfOneStart(const std::string& cmdLine,
                                          const std::optional<std::string>& file = std::nullopt) {
    Started run = RunOfOneStart(cmdLine, file);
    return run.pid == 0 ? std::vector<std::string>{"(not started)"} : run.args;
  }

  TempTree tree;
  int notify = -1;
  std::string editor;
  std::string oldPath = "/usr/bin:/bin";
};

// Hostile file names arrive whole, as one argument, and nothing reads them
// as commands; drive paths arrive as the host paths they name.
TEST_F(ExecTest, TheFileArrivesAsOneArgument) {
  for (const char* name : {"a b.bmp", "x.bmp", "A B.bmp"}) tree.WriteFile("pics/" + std::string(name), "BM");
  tree.WriteFile("pics/sub/in sub.bmp", "BM");
  const std::string pics = tree.Path("pics");
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\"));
  const struct {
    std::string tail;
    std::string expected;
  } cases[] = {
      {"P:\\a b.bmp", pics + "/a b.bmp"},
      {"P:\\it's \"one\".bmp", "P:\\it's \"one\".bmp"},  // not a name a drive can hold: passed as it stands
      {"P:\\it's.bmp", pics + "/it's.bmp"},
      {"P:\\a;touch pwned;.bmp", pics + "/a;touch pwned;.bmp"},
      {"P:\\$(touch pwned).bmp", pics + "/$(touch pwned).bmp"},
      {"P:\\`touch pwned` & x.bmp", pics + "/`touch pwned` & x.bmp"},
      {"P:\\x | y > z.bmp", "P:\\x | y > z.bmp"},
      {"P:\\-rf.bmp", pics + "/-rf.bmp"},
      {"P:\\\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5.bmp", pics + "/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5.bmp"},
      {"P:\\\\x.bmp", pics + "/x.bmp"},             // a doubled separator
      {"\\x.bmp", pics + "/x.bmp"},                 // rooted on the current drive
      {"sub\\in sub.bmp", pics + "/sub/in sub.bmp"},  // relative to the current directory
      {"p:\\a B.BMP", pics + "/A B.bmp"},           // names matched as the drive matches them
      {"C:" + tree.Path("pics/x.bmp"), pics + "/x.bmp"},
      {"/host/path with \"quotes\".bmp", "/host/path with \"quotes\".bmp"},
      {"-v", "-v"},
      {" two blanks", " two blanks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(ArgsOfOneStart(editor, c.tail), std::vector<std::string>{c.expected});
  }
  EXPECT_EQ(ArgsOfOneStart(editor), std::vector<std::string>{}) << "no rest, no argument";
  EXPECT_FALSE(tree.Exists("work/pwned"));
  EXPECT_FALSE(tree.Exists("work/z.bmp"));
}

// A host or drive path names its program by the longest run of leading
// words that is one (blanks in its own path); a name on PATH is its first
// word. Each later word is an argument of its own, and the file comes after
// them, whole.
TEST_F(ExecTest, TheProgramIsTheLongestRunOfWordsThatNamesOneAndTheRestAreItsArguments) {
  const std::string spaced = MakeEditor("pics/my editors/ed it");
  MakeEditor("pics/my");  // a shorter prefix that is a program too
  MakeEditor("path dir/pixdeck-test-editor");
  ::setenv("PATH", ("/nonexistent:" + tree.Path("path dir") + ":/usr/bin:/bin").c_str(), 1);
  const std::string x = tree.Path("pics/x.bmp");
  const std::string ab = tree.Path("pics/a b.bmp");
  const struct {
    std::string location;
    std::optional<std::string> file;
    std::vector<std::string> expected;
  } cases[] = {
      {spaced, "P:\\x.bmp", {x}},
      {"P:\\my editors\\ed it", "P:\\x.bmp", {x}},
      {"p:\\MY EDITORS\\ED IT x y", std::nullopt, {"x", "y"}},
      {"P:\\my editors\\ed it", std::nullopt, {}},
      {"P:\\my x y", std::nullopt, {"x", "y"}},
      {"pixdeck-test-editor", "P:\\a b.bmp", {ab}},
      // Options of the editor's own, one argument per word, before the file.
      {editor + " -n", "P:\\x.bmp", {"-n", x}},
      {spaced + " --new-window", "P:\\a b.bmp", {"--new-window", ab}},
      {"pixdeck-test-editor run org.gimp.GIMP", "P:\\a b.bmp", {"run", "org.gimp.GIMP", ab}},
      {editor + " P:\\x.bmp", "P:\\a b.bmp", {"P:\\x.bmp", ab}},  // a word of the location stays as it stands
      // Blanks and tabs part words alike, before the program and after it.
      {"\t " + editor + "\t-n \t --x  ", "P:\\x.bmp", {"-n", "--x", x}},
      {editor + "   -n", std::nullopt, {"-n"}},
      {editor, "", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location + " | " + c.file.value_or("(no file)"));
    EXPECT_EQ(ArgsOfOneStart(c.location, c.file), c.expected);
  }
}

// A bare name is its first word alone, found in PATH's order, as a shell
// would find it; only a location that names its folder runs on over blanks.
// A file named after a whole location ("rec -n"), planted where someone
// else may write, never runs instead of the user's own "rec".
TEST_F(ExecTest, ABareNameIsItsFirstWordFoundInPathOrder) {
  const std::string rec = MakeEditor("home/bin/rec");
  const std::string other = MakeEditor("other/rec");
  const std::string spaced = MakeEditor("opt/My Editor/edit");
  const std::string drive = MakeEditor("pics/my editors/ed it");
  for (const char* planted : {"shared/rec -n", "early/rec -n", "pics/rec -n", "pics/rec", "work/rec -n", "work/rec"})
    MakeEditor(planted);
  tree.WriteFile("data/rec", "not a program");  // no execute right
  tree.MakeDir("dir/rec");
  const std::string pics = "P:\\";
  const std::string work = "C:" + tree.Path("work");
  const std::string x = tree.Path("pics/x.bmp");
  const std::string usr = "/usr/bin:/bin:";
  const struct {
    std::string path;  // PATH
    std::string cwd;   // the folder being browsed, where the process runs
    std::string location;
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {usr + tree.Path("home/bin") + ":" + tree.Path("shared"), pics, "rec -n", rec, {"-n", x}},
      {tree.Path("early") + ":" + usr + tree.Path("home/bin"), pics, "rec -n", rec, {"-n", x}},
      {usr + ".::" + tree.Path("home/bin"), pics, "rec -n", rec, {"-n", x}},
      {usr + ".::" + tree.Path("home/bin"), work, "rec -n", rec, {"-n", x}},
      {usr + ".::" + tree.Path("home/bin"), work, "\t rec\t-n  ", rec, {"-n", x}},
      // The first folder holding an executable file of that name wins; a
      // data file or a folder of that name earlier on is passed over.
      {tree.Path("home/bin") + ":" + tree.Path("other"), pics, "rec -n", rec, {"-n", x}},
      {tree.Path("other") + ":" + tree.Path("home/bin"), pics, "rec -n", other, {"-n", x}},
      {tree.Path("data") + ":" + tree.Path("dir") + ":" + tree.Path("home/bin"), pics, "rec", rec, {x}},
      // A location that names its folder: blanks inside the program's name.
      {usr, pics, spaced + " -n", spaced, {"-n", x}},
      {usr, pics, "P:\\my editors\\ed it -n", drive, {"-n", x}},
      {usr, pics, "p:\\MY EDITORS\\ED IT", drive, {x}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location + " | PATH=" + c.path + " | in " + c.cwd);
    ::setenv("PATH", c.path.c_str(), 1);
    ASSERT_TRUE(SetCurrentDirectoryA(c.cwd.c_str()));
    const Started run = RunOfOneStart(c.location, "P:\\x.bmp");
    EXPECT_EQ(run.program, c.program);
    EXPECT_EQ(run.args, c.args);
  }

  // Where PATH holds no executable "rec", nothing runs, whatever else lies there.
  const struct {
    std::string path;
    UINT expected;
  } failures[] = {
      {tree.Path("shared") + ":" + tree.Path("early"), WINEXEC_FILE_NOT_FOUND},  // only the planted "rec -n"
      {tree.Path("dir"), WINEXEC_FILE_NOT_FOUND},                              // a folder is no program
      {tree.Path("dir") + ":" + tree.Path("data"), WINEXEC_BAD_FORMAT},      // a file that cannot run
      {tree.Path("data") + ":" + tree.Path("shared"), WINEXEC_BAD_FORMAT},
  };
  ASSERT_TRUE(SetCurrentDirectoryA(pics.c_str()));
  for (auto& entry : fs::directory_iterator(tree.Path("args"))) fs::remove(entry.path());
  for (const auto& f : failures) {
    SCOPED_TRACE("PATH=" + f.path);
    ::setenv("PATH", f.path.c_str(), 1);
    EXPECT_EQ(WinExecOnFile("rec -n", "P:\\x.bmp", 5), f.expected);
    EXPECT_EQ(WinExec("rec -n", 5), f.expected);
  }
  EXPECT_TRUE(fs::is_empty(tree.Path("args"))) << "nothing ran";
}

// What the location names is all that can run: no word of the file's path
// joins it, and no form names a file of the folder being browsed (the
// current directory of any drive).
TEST_F(ExecTest, NothingButTheLocationNamesTheProgram) {
  MakeEditor("pics/gimp /a.bmp");  // a program planted in the browsed folder
  MakeEditor("pics/bin/probe");
  MakeEditor("pics/probe");
  MakeEditor("path dir/gimp");
  ::setenv("PATH", (tree.Path("path dir") + ":/usr/bin:/bin").c_str(), 1);
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\"));
  EXPECT_EQ(ArgsOfOneStart("gimp", "\\a.bmp"), std::vector<std::string>{tree.Path("pics/a.bmp")});
  EXPECT_EQ(ArgsOfOneStart("gimp", "P:\\a.bmp"), std::vector<std::string>{tree.Path("pics/a.bmp")});
  for (const char* location : {"bin/probe", "./probe", "bin\\probe", "\\probe", "P:probe", "probe"}) {
    SCOPED_TRACE(location);
    EXPECT_LE(WinExecOnFile(location, "P:\\a.bmp", 5), 31u);
    EXPECT_LE(WinExec(location, 5), 31u);
  }
  // Named in full, the same program is the user's own choice.
  EXPECT_EQ(ArgsOfOneStart("P:\\probe", "P:\\a.bmp"), std::vector<std::string>{tree.Path("pics/a.bmp")});
  EXPECT_EQ(ArgsOfOneStart(tree.Path("pics/bin/probe"), "P:\\a.bmp"),
            std::vector<std::string>{tree.Path("pics/a.bmp")});
}

TEST_F(ExecTest, ALineThatNamesNoProgramStartsNothingAndSaysWhy) {
  tree.WriteFile("pics/data.bmp", "BM not a program");
  tree.WriteFile("pics/runnable data", "\x7F" "ELF but not really");
  ::chmod(tree.Path("pics/runnable data").c_str(), 0755);
  MakeEditor("work/editor");  // in the working folder only
  ::setenv("PATH", (":.:work:" + tree.Path("nothing")).c_str(), 1);
  const struct {
    std::string line;
    UINT expected;
  } cases[] = {
      {tree.Path("pics/nothing") + " x.bmp", WINEXEC_FILE_NOT_FOUND},
      {tree.Path("nofolder/editor") + " x.bmp", WINEXEC_PATH_NOT_FOUND},
      {tree.Path("no folder/editor") + " x.bmp", WINEXEC_FILE_NOT_FOUND},  // the first word's file is missing
      {"P:\\nothing x.bmp", WINEXEC_FILE_NOT_FOUND},
      {"P:\\nofolder\\editor x.bmp", WINEXEC_PATH_NOT_FOUND},
      {"Q:\\editor x.bmp", WINEXEC_PATH_NOT_FOUND},  // a drive that is not configured
      {"P:\\sub x.bmp", WINEXEC_FILE_NOT_FOUND},     // a folder
      {tree.Path("pics") + " x.bmp", WINEXEC_FILE_NOT_FOUND},
      {"P:\\data.bmp P:\\x.bmp", WINEXEC_BAD_FORMAT},  // a data file
      {"P:\\runnable data P:\\x.bmp", WINEXEC_BAD_FORMAT},  // marked runnable, but no program
      {"/dev/null x", WINEXEC_BAD_FORMAT},
      {"editor x.bmp", WINEXEC_FILE_NOT_FOUND},  // PATH's relative folders are not searched
      {"P:\\bad*name x", WINEXEC_FILE_NOT_FOUND},
      // Forms that would name a file of whatever folder is current.
      {"./editor x.bmp", WINEXEC_PATH_NOT_FOUND},
      {"../work/editor", WINEXEC_PATH_NOT_FOUND},
      {"C:editor", WINEXEC_PATH_NOT_FOUND},
      {"", WINEXEC_FILE_NOT_FOUND},
      {"   ", WINEXEC_FILE_NOT_FOUND},
      {" \t\t", WINEXEC_FILE_NOT_FOUND},
  };
  ASSERT_TRUE(SetCurrentDirectoryA(("C:" + tree.Path("work")).c_str()));
  for (const auto& c : cases) {
    EXPECT_EQ(WinExec(c.line.c_str(), 5), c.expected) << c.line;
    EXPECT_EQ(WinExecOnFile(c.line.c_str(), "P:\\x.bmp", 5), c.expected) << c.line;
  }
  EXPECT_EQ(WinExec(nullptr, 5), WINEXEC_FILE_NOT_FOUND);
  EXPECT_EQ(WinExecOnFile(nullptr, "P:\\x.bmp", 5), WINEXEC_FILE_NOT_FOUND);
  // Every start above failed before any program's exec, so none can have
  // begun to write.
  EXPECT_TRUE(fs::is_empty(tree.Path("args"))) << "nothing ran";
}

std::string ProcField(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "(none)";
}

// The editor runs on its own: WinExec returns while it still runs, it is no
// child of ours (so never a zombie of ours), it runs in a session of its
// own, and it inherits neither our blocked or ignored signals nor our open
// files. The program started notes
// its own state before it opens anything, so nothing of its own start-up
// (the loader's, the shell's) can be mistaken for something inherited.
TEST_F(ExecTest, TheProgramRunsDetachedWithACleanStart) {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &block, nullptr), 0);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGRTMIN + 5, SIG_IGN);
  int inherited = ::open(tree.Path("config/pixdeck/WIN.INI").c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(inherited, 0);

  ASSERT_GT(WinExec(START_PROBE " one", 5), 31u);
  ASSERT_GT(WinExec(START_PROBE " two", 5), 31u);
  std::vector<Started> started = WaitForEditors(2);
  ASSERT_EQ(started.size(), 2u) << "two starts, two programs";
  EXPECT_NE(started[0].pid, started[1].pid);
  std::vector<std::string> args{started[0].args.at(0), started[1].args.at(0)};
  std::sort(args.begin(), args.end());
  EXPECT_EQ(args, (std::vector<std::string>{"one", "two"}));

  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "neither the programs nor the middle process are left to us";
  for (const Started& s : started) {
    SCOPED_TRACE(s.pid);
    EXPECT_EQ(s.program, START_PROBE) << "argv[0] is the program itself";
    // Still running after WinExec returned (it stays until killed): nothing waited for it.
    EXPECT_EQ(::kill(s.pid, 0), 0);
    EXPECT_NE(ProcField(s.pid, "status", "PPid:\t"), std::to_string(::getpid()));
    const std::string state = tree.ReadFile("args/" + std::to_string(s.pid) + ".state");
    auto field = [&state](const std::string& key) -> std::string {
      const std::size_t at = state.find(key + "=");
      if (at == std::string::npos) return "(none)";
      const std::size_t from = at + key.size() + 1;
      return state.substr(from, state.find('\n', from) - from);
    };
    EXPECT_EQ(field("fds"), "0 1 2");
    // A session of its own: the terminal's Ctrl+C or hang-up for us does not reach it.
    EXPECT_NE(field("session"), std::to_string(::getsid(0)));
    EXPECT_NE(field("session"), "(none)");
    // Signals 32 and 33 are the C library's own, out of a program's reach
    // (the test runner may leave them ignored); every other one is clean.
    const unsigned long long reserved = (1ULL << 31) | (1ULL << 32);
    EXPECT_EQ(std::stoull(field("blocked"), nullptr, 16) & ~reserved, 0u);
    EXPECT_EQ(std::stoull(field("ignored"), nullptr, 16) & ~reserved, 0u);
    ::kill(s.pid, SIGKILL);
  }
  // The start changed nothing of our own signal state.
  struct sigaction pipeAction {};
  ::sigaction(SIGPIPE, nullptr, &pipeAction);
  EXPECT_EQ(pipeAction.sa_handler, SIG_IGN);
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_TRUE(sigismember(&blocked, SIGTERM));

  ::close(inherited);
  ::sigprocmask(SIG_UNBLOCK, &block, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGRTMIN + 5, SIG_DFL);
}

}  // namespace
