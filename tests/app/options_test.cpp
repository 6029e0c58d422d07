// The program's options, from a process of its own with no display at all:
// --help and --version answer on standard output, anything else is a usage
// error on standard error with exit code 2, and no window system is asked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with `args`, without DISPLAY, WAYLAND_DISPLAY or a chosen
// platform: any start of the window system would fail.
Result RunPixDeck(const std::vector<std::string>& args) {
  std::string pattern = (fs::temp_directory_path() / "pixdeck-options-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" PIXDECK_PATH "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
  Result result;
  const int status = std::system(command.c_str());
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadAll(dir / "out");
  result.err = ReadAll(dir / "err");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}

const std::string kUsageStart = "usage: pixdeck [FOLDER | FILE]\n";

TEST(Options, AnswersAndUsageErrorsNeedNoDisplay) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string outStart;  // what standard output begins with
    std::string errStart;  // what standard error begins with
  };
  const Case cases[] = {
      {{"--version"}, 0, std::string("pixdeck ") + PIXDECK_PROJECT_VERSION + "\n", ""},
      {{"--help"}, 0, kUsageStart, ""},
      {{"-h"}, 0, kUsageStart, ""},
      {{"--version", "--help"}, 0, kUsageStart, ""},
      {{"--bogus"}, 2, "", "pixdeck: unknown option '--bogus'\n" + kUsageStart},
      {{"-x", "pic.bmp"}, 2, "", "pixdeck: unknown option '-x'\n" + kUsageStart},
      {{"--help", "--bogus"}, 2, "", "pixdeck: unknown option '--bogus'\n" + kUsageStart},
      {{"one.bmp", "two.bmp"}, 2, "", "pixdeck: one folder or file at most\n" + kUsageStart},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    const Result r = RunPixDeck(c.args);
    EXPECT_EQ(r.code, c.code) << name << r.err;
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << name << r.out;
    if (c.outStart.empty()) {
      EXPECT_EQ(r.out, "") << name;
    }
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << name << r.err;
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "") << name;
    }
  }
}

// The version is all that --version prints; a full output tells it fails.
TEST(Options, TheVersionIsOneLineAndAFullOutputFails) {
  EXPECT_EQ(RunPixDeck({"--version"}).out, std::string("pixdeck ") + PIXDECK_PROJECT_VERSION + "\n");
  const int status = std::system("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" PIXDECK_PATH
                                 "' --version >/dev/full 2>/dev/null");
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
