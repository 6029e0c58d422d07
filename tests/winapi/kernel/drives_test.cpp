#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_paths.h"

namespace {

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// The host folder behind a drive, as the drive path of its root maps;
// empty for a letter that is not configured.
std::string DriveRoot(char letter) { return DriveToHostPath(std::string(1, letter) + ":\\").hostPath; }

std::string CurrentDirectory() {
  char buffer[256];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return n < sizeof buffer ? std::string(buffer, n) : "(too long)";
}

// Drives over a small tree of pictures:
//   P: pics/            Holiday/{b.BMP, B.bmp, sea.bmp, Über.bmp, Deep/}, notes.txt
//   N: pics/nested/     (a drive inside another: back-mapping takes the longer root)
//   O: other/
//   M: a folder that does not exist
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("pics/Holiday/Deep");
    tree.MakeDir("pics/nested/sub");
    tree.MakeDir("pics/picsX");
    tree.MakeDir("other");
    for (const char* name : {"b.BMP", "B.bmp", "sea.bmp", "Über.bmp", "Caf\xE9.bmp"}) tree.WriteFile(std::string("pics/Holiday/") + name, "x");
    tree.WriteFile("pics/notes.txt", "x");
    tree.WriteFile("config/pixdeck/WIN.INI",
                   "[Windows]\r\n"
                   "load=\r\n"
                   "[Drives]\r\n"
                   "P=" + tree.Path("pics") + "/\r\n"
                   "n = " + tree.Path("pics/nested") + "\r\n"
                   "O=" + tree.Path("other") + "\r\n"
                   "M=" + tree.Path("missing") + "\r\n"
                   "P=" + tree.Path("other") + "\r\n"  // a second P: the first one counts
                   "PP=/\r\n"
                   "1=/\r\n"
                   "Q=relative/folder\r\n"
                   "R=\r\n"
                   "S=" + tree.Path("pics/../other") + "\r\n");
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    InitDrives();
  }
  void TearDown() override {
    // Leave the next test a drive table of its own profile, not of this tree.
    ASSERT_EQ(::chdir("/"), 0);
  }

  TempTree tree;
};

TEST_F(DrivesTest, OnlyValidProfileEntriesBecomeDrives) {
  EXPECT_EQ(GetDriveLetters(), (std::vector<char>{'C', 'M', 'N', 'O', 'P'}));
  EXPECT_EQ(DriveRoot('C'), "/");
  EXPECT_EQ(DriveRoot('p'), tree.Path("pics"));
  EXPECT_EQ(DriveRoot('N'), tree.Path("pics/nested"));
  EXPECT_EQ(DriveRoot('M'), tree.Path("missing"));
  for (char letter : {'Q', 'R', 'S', 'Z'}) EXPECT_EQ(DriveRoot(letter), "") << letter;
}

struct MapCase {
  const char* drivePath;
  const char* host;  // below the tree, or nullptr when an error is expected
  int error;
};

TEST_F(DrivesTest, DrivePathsMapToHostNames) {
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\Holiday"));
  const MapCase cases[] = {
      // exact names win; otherwise the first match in byte order ("B.bmp" < "b.BMP")
      {"P:\\Holiday\\b.BMP", "pics/Holiday/b.BMP", 0},
      {"P:\\Holiday\\B.bmp", "pics/Holiday/B.bmp", 0},
      {"p:/HOLIDAY/b.bmp", "pics/Holiday/B.bmp", 0},
      {"P:\\holiday\\SEA.BMP", "pics/Holiday/sea.bmp", 0},
      {"P:\\HOLIDAY\\ÜBER.BMP", "pics/Holiday/Über.bmp", 0},
      {"P:\\holiday\\über.bmp", "pics/Holiday/Über.bmp", 0},
      // relative, drive-relative and rooted forms
      {"sea.bmp", "pics/Holiday/sea.bmp", 0},
      {"deep", "pics/Holiday/Deep", 0},
      {"Deep\\..\\SEA.bmp", "pics/Holiday/sea.bmp", 0},
      {"P:sea.bmp", "pics/Holiday/sea.bmp", 0},
      {"\\notes.txt", "pics/notes.txt", 0},
      {".", "pics/Holiday", 0},
      {"..", "pics", 0},
      {"O:", "other", 0},
      {"N:\\", "pics/nested", 0},
      // ".." stops at the drive's root
      {"P:\\..\\..\\notes.txt", "pics/notes.txt", 0},
      {"..\\..\\..", "pics", 0},
      // a new last name keeps its spelling; a drive over a missing folder still maps
      {"P:\\Holiday\\New Picture.bmp", "pics/Holiday/New Picture.bmp", 0},
      {"M:\\", "missing", 0},
      // what cannot be mapped
      {"P:\\Missing\\x.bmp", nullptr, ENOENT},
      {"M:\\x.bmp", nullptr, ENOENT},
      {"Q:\\x.bmp", nullptr, ENOENT},
      {"", nullptr, ENOENT},
      {"P:\\notes.txt\\x", nullptr, ENOTDIR},
      {"P:\\a*b", nullptr, EINVAL},
      {"a?b", nullptr, EINVAL},
      {"a\"b", nullptr, EINVAL},
      {"a<b", nullptr, EINVAL},
      {"a>b", nullptr, EINVAL},
      {"a|b", nullptr, EINVAL},
      {"P:\\x:y", nullptr, EINVAL},
      {"1:\\x", nullptr, EINVAL},
      {"a\x01" "b", nullptr, EINVAL},
      // a name in a legacy code page keeps its bytes
      {"P:\\holiday\\CAF\xE9.BMP", "pics/Holiday/Caf\xE9.bmp", 0},
      {"bad\xC3", "pics/Holiday/bad\xC3", 0},
  };
  for (const MapCase& c : cases) {
    HostPathResult result = DriveToHostPath(c.drivePath);
    if (c.host != nullptr) {
      EXPECT_EQ(result.error, 0) << c.drivePath;
      EXPECT_EQ(result.hostPath, tree.Path(c.host)) << c.drivePath;
    } else {
      EXPECT_EQ(result.error, c.error) << c.drivePath;
      EXPECT_EQ(result.hostPath, "") << c.drivePath;
    }
  }
}

// What the translation saw of the host path stands in for the open's own
// look, so it must be what is there: said only when the whole path was
// found as given, and then as the name's kind with links followed.
TEST_F(DrivesTest, TheLookAtAWholePathIsToldAsWhatIsThere) {
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\Holiday"));
  std::filesystem::create_symlink(tree.Path("pics/Holiday/sea.bmp"), tree.Path("pics/Holiday/to-sea.bmp"));
  std::filesystem::create_symlink(tree.Path("pics/Holiday/gone.bmp"), tree.Path("pics/Holiday/dangling.bmp"));
  ASSERT_EQ(::mkfifo(tree.Path("pics/Holiday/pipe.bmp").c_str(), 0600), 0);
  using pixdeck::host::Kind;
  struct LookCase {
    const char* drivePath;
    const char* host;
    bool looked;
    Kind kind;
  };
  const LookCase cases[] = {
      {"sea.bmp", "pics/Holiday/sea.bmp", true, Kind::regular},
      {"P:\\Holiday\\Deep", "pics/Holiday/Deep", true, Kind::folder},
      {"to-sea.bmp", "pics/Holiday/to-sea.bmp", true, Kind::regular},
      {"pipe.bmp", "pics/Holiday/pipe.bmp", true, Kind::other},
      // found by the walk, one name at a time: nothing told
      {"SEA.BMP", "pics/Holiday/sea.bmp", false, Kind::missing},
      {"dangling.bmp", "pics/Holiday/dangling.bmp", false, Kind::missing},
      {"New Picture.bmp", "pics/Holiday/New Picture.bmp", false, Kind::missing},
  };
  for (const LookCase& c : cases) {
    const HostPathResult result = DriveToHostPath(c.drivePath);
    EXPECT_EQ(result.error, 0) << c.drivePath;
    EXPECT_EQ(result.hostPath, tree.Path(c.host)) << c.drivePath;
    EXPECT_EQ(result.looked, c.looked) << c.drivePath;
    if (c.looked) {
      EXPECT_EQ(result.status.kind, c.kind) << c.drivePath;
    }
  }
}

TEST_F(DrivesTest, CDriveIsTheHostRoot) {
  EXPECT_EQ(DriveToHostPath("C:\\").hostPath, "/");
  EXPECT_EQ(HostToDrivePath("/"), "C:\\");
  // A folder under another drive's root is still reachable through C:.
  std::string throughC = "C:" + tree.Path("other");
  std::replace(throughC.begin(), throughC.end(), '/', '\\');
  EXPECT_EQ(DriveToHostPath(throughC).hostPath, tree.Path("other"));
  EXPECT_EQ(HostToDrivePath(tree.Path("other")), "O:\\");
}

TEST_F(DrivesTest, HostPathsMapBackByTheLongestRoot) {
  struct Case {
    std::string host;
    std::string drive;
  } cases[] = {
      {tree.Path("pics"), "P:\\"},
      {tree.Path("pics/"), "P:\\"},
      {tree.Path("pics/Holiday/sea.bmp"), "P:\\Holiday\\sea.bmp"},
      {tree.Path("pics/./Holiday//Deep"), "P:\\Holiday\\Deep"},
      {tree.Path("pics/nested"), "N:\\"},
      {tree.Path("pics/nested/sub"), "N:\\sub"},
      {tree.Path("other/../pics/Holiday"), "P:\\Holiday"},
      // a longer name that merely starts like a root is not inside it
      {tree.Path("pics/picsX"), "P:\\picsX"},
      {tree.Path("otherX"), HostToDrivePath(tree.Root()) + "\\otherX"},
      {"relative/name", ""},
      {tree.Path("pics/a\\b"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostToDrivePath(c.host), c.drive) << c.host;
  EXPECT_EQ(HostToDrivePath(tree.Root()).substr(0, 3), "C:\\");
}

TEST_F(DrivesTest, FullDrivePathsAreFoldedWithoutTheHost) {
  ASSERT_TRUE(SetCurrentDirectoryA("p:\\holiday"));
  const std::pair<const char*, const char*> cases[] = {
      {"p:sea.bmp", "P:\\Holiday\\sea.bmp"},
      {"nothing\\here", "P:\\Holiday\\nothing\\here"},
      {"P:\\", "P:\\"},
      {"P:", "P:\\Holiday"},
      {"o:", "O:\\"},
      {"\\", "P:\\"},
      {"P:/a//b/", "P:\\a\\b"},
      {"P:\\a\\..\\..\\..", "P:\\"},
      {"Q:x", ""},
      {"P:\\a*", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(GetFullDrivePath(in), out) << in;
}

TEST_F(DrivesTest, EachDriveKeepsItsCurrentDirectoryAndTheProcessFollows) {
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\HOLIDAY"));
  EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");  // the host's spelling
  EXPECT_EQ(WorkingDirectory(), tree.Path("pics/Holiday"));

  ASSERT_TRUE(SetCurrentDirectoryA("deep"));
  EXPECT_EQ(CurrentDirectory(), "P:\\Holiday\\Deep");

  ASSERT_TRUE(SetCurrentDirectoryA("O:\\"));
  EXPECT_EQ(CurrentDirectory(), "O:\\");
  EXPECT_EQ(WorkingDirectory(), tree.Path("other"));
  EXPECT_EQ(GetDriveCurrentDirectory('p'), "P:\\Holiday\\Deep");

  // A bare drive returns to where that drive was left.
  ASSERT_TRUE(SetCurrentDirectoryA("P:"));
  EXPECT_EQ(CurrentDirectory(), "P:\\Holiday\\Deep");
  EXPECT_EQ(WorkingDirectory(), tree.Path("pics/Holiday/Deep"));
  EXPECT_EQ(GetDriveCurrentDirectory('O'), "O:\\");

  ASSERT_TRUE(SetCurrentDirectoryA(".."));
  EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
  EXPECT_EQ(GetDriveCurrentDirectory('Q'), "");
}

TEST_F(DrivesTest, AFailedChangeOfDirectoryChangesNothing) {
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\Holiday"));
  for (const char* path : {"P:\\notes.txt", "P:\\Missing", "P:\\Missing\\Deeper", "sea.bmp", "M:\\", "Q:\\",
                           "P:\\a*b", ""}) {
    EXPECT_FALSE(SetCurrentDirectoryA(path)) << path;
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday") << path;
    EXPECT_EQ(WorkingDirectory(), tree.Path("pics/Holiday")) << path;
    EXPECT_EQ(GetDriveCurrentDirectory('M'), "M:\\") << path;
  }
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
}

TEST_F(DrivesTest, CurrentDirectoryAreaTooSmallGivesTheSizeNeeded) {
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\Holiday"));  // "P:\Holiday": 10 bytes
  char buffer[16] = "untouched";
  EXPECT_EQ(GetCurrentDirectoryA(10, buffer), 11u);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 11u);
  EXPECT_EQ(GetCurrentDirectoryA(11, buffer), 10u);
  EXPECT_STREQ(buffer, "P:\\Holiday");
  EXPECT_EQ(GetCurrentDirectoryPath(), "P:\\Holiday");
}

// Whole, however long, for callers without an area of their own; a root
// keeps its separator.
TEST_F(DrivesTest, TheCurrentDirectoryPathComesWhole) {
  std::string deep = "pics";
  std::string expected = "P:";
  for (int i = 0; i < 12; ++i) {
    const std::string part = "folder with a long name " + std::to_string(i);
    deep += "/" + part;
    expected += "\\" + part;
  }
  tree.MakeDir(deep);
  ASSERT_GT(expected.size(), 255u);
  ASSERT_TRUE(SetCurrentDirectoryA(expected.c_str()));
  EXPECT_EQ(GetCurrentDirectoryPath(), expected);
  std::string area(GetCurrentDirectoryA(0, nullptr), '\0');
  EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(area.size()), area.data()), expected.size());
  EXPECT_STREQ(area.c_str(), expected.c_str());
  ASSERT_TRUE(SetCurrentDirectoryA("P:\\"));
  EXPECT_EQ(GetCurrentDirectoryPath(), "P:\\");
}

TEST_F(DrivesTest, StartUpTakesTheWorkingDirectoryMappedBack) {
  ASSERT_TRUE(SetCurrentDirectoryA("O:\\"));
  ASSERT_EQ(::chdir(tree.Path("pics/nested/sub").c_str()), 0);
  InitDrives();
  EXPECT_EQ(CurrentDirectory(), "N:\\sub");
  EXPECT_EQ(GetDriveCurrentDirectory('P'), "P:\\");
  EXPECT_EQ(GetDriveCurrentDirectory('O'), "O:\\");
  EXPECT_EQ(DriveToHostPath("..").hostPath, tree.Path("pics/nested"));
}

TEST(DrivesStartUp, AWorkingDirectoryNoDriveCoversLeavesTheProcessWhereItIs) {
  TempTree tree;
  tree.MakeDir("mapped");
  tree.MakeDir("elsewhere");
  tree.WriteFile("config/pixdeck/win.ini", "[drives]\nc=" + tree.Path("mapped") + "\n");
  ASSERT_EQ(::chdir(tree.Path("elsewhere").c_str()), 0);
  InitDrives();
  EXPECT_EQ(DriveRoot('C'), tree.Path("mapped"));  // the lower-case profile name is found too
  EXPECT_EQ(CurrentDirectory(), "C:\\");
  EXPECT_EQ(WorkingDirectory(), tree.Path("elsewhere"));
  EXPECT_EQ(HostToDrivePath(tree.Path("elsewhere")), "");
  EXPECT_EQ(HostToDrivePath("/"), "");
  ASSERT_EQ(::chdir("/"), 0);
  InitDrives();
}

TEST(DrivesStartUp, ADriveRootBehindALinkStillMapsBack) {
  TempTree tree;
  tree.MakeDir("real/inner");
  std::filesystem::create_directory_symlink(tree.Path("real"), tree.Path("link"));
  tree.WriteFile("config/pixdeck/WIN.INI", "[Drives]\nL=" + tree.Path("link") + "\nC=" + tree.Path("config") + "\n");
  ASSERT_EQ(::chdir(tree.Path("link/inner").c_str()), 0);  // getcwd reports .../real/inner
  InitDrives();
  EXPECT_EQ(CurrentDirectory(), "L:\\inner");
  EXPECT_EQ(DriveToHostPath("L:\\INNER").hostPath, tree.Path("link/inner"));
  ASSERT_EQ(::chdir("/"), 0);
  InitDrives();
}

TEST(DrivesWithoutProfile, OnlyCExists) {
  TempTree tree;
  ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
  InitDrives();
  EXPECT_EQ(GetDriveLetters(), std::vector<char>{'C'});
  EXPECT_EQ(CurrentDirectory(), HostToDrivePath(tree.Root()));
  EXPECT_EQ(DriveToHostPath("x.bmp").hostPath, tree.Path("x.bmp"));
  ASSERT_EQ(::chdir("/"), 0);
}

// Bytes that are not UTF-8 are a name's own (a legacy code page); only the
// characters that Windows reserves, and control characters, make no name.
TEST(WindowsNames, HoldNoReservedOrControlCharacters) {
  const std::pair<const char*, bool> cases[] = {
      {"sea.bmp", true},
      {"New Picture (2).bmp", true},
      {"Über.bmp", true},
      {"日本.bmp", true},
      {"\xF0\x9F\x98\x80", true},  // U+1F600
      {"..", true},
      {"", false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a*", false},
      {"a?", false},
      {"a\"", false},
      {"a<", false},
      {"a>", false},
      {"a|", false},
      {"tab\there", false},
      {"\x1F", false},
      {"del\x7F", false},
      {"\xC0\xAF", true},          // overlong "/"
      {"\xE0\x80\xAF", true},      // overlong "/" in three bytes
      {"\xF0\x80\x80\xAF", true},  // overlong in four bytes
      {"\xED\xA0\x80", true},      // a surrogate
      {"\xF4\x90\x80\x80", true},  // beyond U+10FFFF
      {"\xC3", true},              // cut short
      {"\xC3(", true},             // lead byte without its continuation
      {"\x80", true},              // a stray continuation byte
      {"latin1 \xE9t\xE9", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsWindowsName(name), valid) << name;
}

}  // namespace

namespace {

struct FolderCase {
  const char* path;
  int error;
  const char* hostBelowTree;  // the host folder it names, on success
};

// The one lookup a listing makes: resolved in the host's spelling, checked to
// be a folder, and entered as it stands.
TEST_F(DrivesTest, AFolderIsResolvedOnceAndEnteredAsResolved) {
  const FolderCase cases[] = {
      {"p:\\HOLIDAY\\deep", 0, "pics/Holiday/Deep"},
      {"P:\\notes.txt", ENOTDIR, nullptr},
      {"P:\\nowhere", ENOENT, nullptr},
      {"Q:\\", ENOENT, nullptr},  // no such drive
      {"P:\\a*b", EINVAL, nullptr},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.path);
    const DriveFolder folder = ResolveDriveFolder(c.path);
    EXPECT_EQ(folder.error, c.error);
    if (c.error != 0) {
      EXPECT_FALSE(EnterDriveFolder(folder));
      continue;
    }
    EXPECT_EQ(folder.hostPath, tree.Path(c.hostBelowTree));
    ASSERT_TRUE(EnterDriveFolder(folder));
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday\\Deep");
    EXPECT_EQ(WorkingDirectory(), tree.Path(c.hostBelowTree));
  }
  // A folder gone between the lookup and the change is refused; the current
  // directory stays where it was.
  tree.MakeDir("pics/gone");
  const DriveFolder gone = ResolveDriveFolder("P:\\gone");
  ASSERT_EQ(gone.error, 0);
  std::filesystem::remove(tree.Path("pics/gone"));
  EXPECT_FALSE(EnterDriveFolder(gone));
  EXPECT_EQ(CurrentDirectory(), "P:\\Holiday\\Deep");
}

}  // namespace
