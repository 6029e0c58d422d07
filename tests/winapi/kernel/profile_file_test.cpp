// The profile's file under a hostile environment: special files, sizes,
// permissions, links, and writers killed mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/winapi/kernel/profile_fixture.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/ini.h"
#include "winapi/kernel/profile.h"

namespace {

// Runs `body` in a child process that an alarm ends: a call that blocks
// fails the test instead of hanging it. Returns the child's exit code.
int InChild(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A pipe, a folder or a device as WIN.INI, directly or through a link,
// reads as absent without blocking and is never written or replaced.
TEST_F(ProfileTest, AProfileThatIsNoRegularFileReadsAsAbsentAndIsNeverWritten) {
  namespace fs = std::filesystem;
  tree.MakeDir("elsewhere/folder");
  ASSERT_EQ(::mkfifo(tree.Path("elsewhere/fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::function<void(const std::string& at)> make;
    fs::file_type kind;  // what WIN.INI is, before and after
    bool tryWrite;
  } cases[] = {
      {"a pipe", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); }, fs::file_type::fifo, true},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }, fs::file_type::directory, true},
      {"a link to a pipe", [&](const std::string& at) { fs::create_symlink(tree.Path("elsewhere/fifo"), at); },
       fs::file_type::symlink, true},
      {"a link to a folder", [&](const std::string& at) { fs::create_symlink(tree.Path("elsewhere/folder"), at); },
       fs::file_type::symlink, true},
      // Read only: a device is not something a test should try to replace.
      {"a link to an endless device", [](const std::string& at) { fs::create_symlink("/dev/zero", at); },
       fs::file_type::symlink, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tree.WindowsDir());
    tree.MakeDir("config/pixdeck");
    c.make(Ini("WIN.INI"));
    const bool tryWrite = c.tryWrite;
    EXPECT_EQ(InChild([tryWrite] {
                char area[256];
                bool ok = GetProfileStringA("PixDeck", "Editor", "absent", area, sizeof area) == 6 &&
                          std::string(area) == "absent";
                InitDrives();  // reads the drive map from WIN.INI at start-up
                ok = ok && GetDriveLetters() == std::vector<char>{'C'};
                if (tryWrite) ok = ok && !WriteProfileStringA("PixDeck", "Editor", "/usr/bin/ed");
                return ok;
              }),
              0);
    EXPECT_EQ(fs::symlink_status(Ini("WIN.INI")).type(), c.kind);
    EXPECT_EQ(TempTree::Names(tree.WindowsDir()), std::vector<std::string>{"WIN.INI"});
  }
  EXPECT_EQ(TempTree::Names(tree.Path("elsewhere")), (std::vector<std::string>{"fifo", "folder"}));
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("elsewhere/folder")));
}

TEST_F(ProfileTest, AProfileBeyondTheSizeBoundReadsAsAbsentAndIsNotReplaced) {
  tree.WriteFile("config/pixdeck/BIG.INI", "[PixDeck]\nEditor=/usr/bin/ed\n;");
  ASSERT_EQ(::truncate(Ini("BIG.INI").c_str(), pixdeck::ini::kMaxProfileBytes), 0);
  EXPECT_EQ(Read("PixDeck", "Editor", "absent", 256, "BIG.INI"), "/usr/bin/ed") << "at the bound it is read";
  ASSERT_EQ(::truncate(Ini("BIG.INI").c_str(), pixdeck::ini::kMaxProfileBytes + 1), 0);
  EXPECT_EQ(Read("PixDeck", "Editor", "absent", 256, "BIG.INI"), "absent");
  EXPECT_FALSE(WritePrivateProfileStringA("PixDeck", "Editor", "/opt/ed", "BIG.INI"));
  EXPECT_EQ(std::filesystem::file_size(Ini("BIG.INI")), pixdeck::ini::kMaxProfileBytes + 1);
  std::ifstream in(Ini("BIG.INI"), std::ios::binary);
  std::string head(29, '\0');
  in.read(head.data(), 29);
  EXPECT_EQ(head, "[PixDeck]\nEditor=/usr/bin/ed\n");
  EXPECT_EQ(TempTree::Names(tree.WindowsDir()), std::vector<std::string>{"BIG.INI"});
}

// No write right is the read-only attribute: it holds for every user, the
// one who can change any file included.
TEST_F(ProfileTest, AReadOnlyProfileIsLeftAsItIsAndTheWriteFails) {
  tree.WriteFile("config/pixdeck/APP.INI", "[S]\nk=1\n");
  ASSERT_EQ(::chmod(Ini("APP.INI").c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(::stat(Ini("APP.INI").c_str(), &before), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "2", "APP.INI"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", nullptr, "APP.INI"));
  EXPECT_FALSE(WritePrivateProfileStringA("S", nullptr, nullptr, "APP.INI"));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "1", "APP.INI")) << "even when nothing would change";
  struct stat after {};
  ASSERT_EQ(::stat(Ini("APP.INI").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0444u);
  EXPECT_EQ(tree.ReadFile("config/pixdeck/APP.INI"), "[S]\nk=1\n");
  EXPECT_EQ(Read("S", "k", "d", 256, "APP.INI"), "1");
  EXPECT_EQ(TempTree::Names(tree.WindowsDir()), std::vector<std::string>{"APP.INI"});

  ASSERT_EQ(::chmod(Ini("APP.INI").c_str(), 0644), 0);
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "2", "APP.INI"));
  EXPECT_EQ(tree.ReadFile("config/pixdeck/APP.INI"), "[S]\nk=2\n");
}

// A write through a link changes the regular file at its end and keeps
// every link; a link to a file that is not there yet creates that file.
TEST_F(ProfileTest, WritesGoThroughLinksAndLeaveThemInPlace) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // (link, target as written)
    const char* before;                                     // the file at the end, or null
    std::string end;                                        // the file at the end of the links
    bool written;
  } cases[] = {
      {"a relative chain", {{"config/pixdeck/WIN.INI", "../../dotfiles/step"}, {"dotfiles/step", "win.ini"}},
       "[S]\nk=1\n", "dotfiles/win.ini", true},
      {"a dangling link", {{"config/pixdeck/WIN.INI", tree.Path("dotfiles/new.ini")}}, nullptr, "dotfiles/new.ini",
       true},
      {"a dangling link into no folder", {{"config/pixdeck/WIN.INI", tree.Path("nowhere/new.ini")}}, nullptr,
       "nowhere/new.ini", false},
      {"a loop", {{"config/pixdeck/WIN.INI", "WIN.INI"}}, nullptr, "config/pixdeck/WIN.INI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tree.Path("config"));
    fs::remove_all(tree.Path("dotfiles"));
    tree.MakeDir("config/pixdeck");
    tree.MakeDir("dotfiles");
    if (c.before != nullptr) tree.WriteFile(c.end, c.before);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, tree.Path(link));

    EXPECT_EQ(WriteProfileStringA("S", "k", "2") != FALSE, c.written);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(tree.Path(link))) << link;
      EXPECT_EQ(fs::read_symlink(tree.Path(link)).string(), target);
    }
    if (c.written) {
      EXPECT_EQ(tree.ReadFile(c.end), "[S]\nk=2\n");
      char area[16];
      EXPECT_EQ(GetProfileStringA("S", "k", "", area, sizeof area), 1u);
    } else {
      std::error_code ec;  // a loop has no end to exist
      EXPECT_FALSE(fs::exists(tree.Path(c.end), ec));
    }
    EXPECT_EQ(TempTree::Names(tree.Path("dotfiles")).size(), (c.before != nullptr ? 2u : 0u) + (c.written && !c.before ? 1u : 0u));
  }
}

TEST_F(ProfileTest, ALockFileAndTemporariesLeftByAKilledWriterGoWithTheNextWrite) {
  tree.WriteFile("config/pixdeck/APP.INI", "[S]\nk=1\n");
  tree.WriteFile("config/pixdeck/APP.INI.lock", "");
  tree.WriteFile("config/pixdeck/APP.INI.tmp123.4", "[S]\nk=half");
  tree.WriteFile("config/pixdeck/APP.INI.tmp99999.17", "");
  tree.WriteFile("config/pixdeck/APP.INI.tmpnotes", "not a temporary of ours");
  tree.WriteFile("config/pixdeck/OTHER.INI.tmp1.2", "another profile's, left to its writer");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", "APP.INI"));
  EXPECT_EQ(TempTree::Names(tree.WindowsDir()), (std::vector<std::string>{"APP.INI", "APP.INI.tmpnotes", "OTHER.INI.tmp1.2"}));
  EXPECT_EQ(tree.ReadFile("config/pixdeck/APP.INI"), "[S]\nk=2\n");
}

// A writer killed at any moment: the profile is always whole, the old text
// or the new; what the writer leaves behind is as private as the profile;
// and the next write clears it away.
TEST_F(ProfileTest, AWriterKilledMidWriteNeverTearsNorExposesTheProfile) {
  const std::string filler = ";" + std::string(1 << 20, 'x') + "\n";
  tree.WriteFile("config/pixdeck/APP.INI", "[S]\nk=0\n" + filler);
  ASSERT_EQ(::chmod(Ini("APP.INI").c_str(), 0600), 0);
  const mode_t oldMask = ::umask(0);  // a temporary made with the usual mode would be readable by all
  int leftovers = 0;
  int torn = 0;
  int exposed = 0;
  for (int round = 0; round < 200 && leftovers < 20; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 1;; ++i) WritePrivateProfileStringA("S", "k", std::to_string(i).c_str(), "APP.INI");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 + (round % 10) * 400));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    const std::string text = tree.ReadFile("config/pixdeck/APP.INI");
    const std::size_t eol = text.find('\n', 4);
    if (text.rfind("[S]\nk=", 0) != 0 || eol == std::string::npos || text.substr(eol + 1) != filler) ++torn;
    for (const std::string& name : TempTree::Names(tree.WindowsDir())) {
      if (name.rfind("APP.INI.tmp", 0) != 0) continue;
      ++leftovers;
      struct stat st {};
      if (::lstat(Ini(name).c_str(), &st) == 0 && (st.st_mode & 07777) != 0600) ++exposed;
    }
  }
  ::umask(oldMask);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(exposed, 0);
  EXPECT_GT(leftovers, 0) << "no kill fell inside a write: the check above saw nothing";
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "last", "APP.INI"));
  EXPECT_EQ(TempTree::Names(tree.WindowsDir()), std::vector<std::string>{"APP.INI"});
  EXPECT_EQ(Read("S", "k", "", 256, "APP.INI"), "last");
}

}  // namespace
