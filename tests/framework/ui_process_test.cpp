// The framework's entry point as a whole process: the exit code, and the
// settings file named after the executable's file, with the program copied
// under another name.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


extern char** environ;

namespace fs = std::filesystem;

namespace {

// An exitCode of -1 remains when the program could not be started or was ended by a signal, so it
// cannot be mistaken for a normal exit status.
struct ProcessResult {
  int exitCode = -1;
  std::string output;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "fwproc-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ + "/config");
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the test program copied to the test folder as `exeName`.
  ProcessResult Run(const std::string& exeName, const std::vector<std::string>& settings) {
    const std::string exe = dir_ + "/" + exeName;
    fs::copy_file(FW_EXIT_PROGRAM, exe, fs::copy_options::overwrite_existing);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      // Inherited values are dropped so that only this test's settings reach the child. Calling
      // rfind with position 0 tests for a prefix.
      if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("FW_PROGRAM_", 0) == 0) continue;
      env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + dir_ + "/config");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (const std::string& s : settings) env.push_back(s);
    // The pointers are taken only once env is complete, since a later push_back could move the
    // strings. posix_spawn needs the closing null.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exeArg = exe;
    char* argv[] = {exeArg.data(), nullptr};

    const std::string outPath = dir_ + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 goes to the file; error output stays with the test's own stream.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProcessResult result;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    // Waiting first means the child has finished writing before the output file is read.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::ifstream in(outPath);
    std::ostringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
  }

  std::string Settings(const std::string& name) {
    std::ifstream in(dir_ + "/config/pixdeck/" + name);
    if (!in) return "<none>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
};

TEST_F(ProcessTest, NormalCloseExitsWith0AndWritesTheSettingsFileOfTheExecutablesName) {
  std::string picture = dir_ + "/pic.bmp";
  std::ofstream(picture) << "BM";
  // Builds the DOS form of the host path: /tmp/fwproc-ab/pic.bmp becomes C:\tmp\fwproc-ab\pic.bmp.
  // The same text is expected back in the recent file list.
  std::string drivePath = "C:" + picture;
  for (char& c : drivePath) if (c == '/') c = '\\';
  ProcessResult r = Run("VIEWER.EXE", {"FW_PROGRAM_MODE=open", "FW_PROGRAM_FILE=" + drivePath});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(Settings("VIEWER.INI"), "[Recent File List]\nFile1=" + drivePath + "\n");
  // The program's usual file name must leave no trace, which shows that the settings name follows
  // the copy.
  EXPECT_EQ(Settings("fw_exit_program.INI"), "<none>");
}

TEST_F(ProcessTest, ExitCommandEndsWith0AndWritesNothingWhenNothingChanged) {
  ProcessResult r = Run("fw_exit_program", {"FW_PROGRAM_MODE=exit"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  // Checks for the file itself, so even an empty settings file would fail the test.
  EXPECT_FALSE(fs::exists(dir_ + "/config/pixdeck/fw_exit_program.INI"));
}

TEST_F(ProcessTest, NoDocumentEndsWithExitCode1) {
  ProcessResult r = Run("fw_exit_program", {"FW_PROGRAM_MODE=noview"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "BOX:Failed to create empty document.\n");
}

}  // namespace
