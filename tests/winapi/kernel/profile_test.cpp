/*
 * Runs the profile calls against real files: a test puts INI text into a temporary tree, calls a
 * read or write function, and compares the result, or the bytes left on disk, with an exact
 * expectation. Many reads go through the fixture's Read(), which also checks the terminator and
 * the bounds of the area. Writes are judged by the file itself, so an edit that disturbs a
 * neighbouring line fails. Bare file names resolve inside the Windows directory, which follows the
 * process environment, so a test that changes those variables affects whatever runs after the
 * change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/winapi/kernel/profile_fixture.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/profile.h"

namespace {


// Shared by the string and the integer reading tests. The blanks around names and values are
// deliberate, since trimming is checked. A hex escape runs on while hex digits follow, so the
// letter after \xA9 must not be one of a to f; z ends it.
const char kSettings[] =
    "; the framework's settings\r\n"
    "[Settings]\r\n"
    "PreviewPages = 3\r\n"
    "Name =  spaced value  \r\n"
    "Empty=\r\n"
    "Sum=a=b\r\n"
    "\r\n"
    "[Recent File List]\r\n"
    "File1=C:\\pics\\a.bmp\r\n"
    "[Numbers]\r\n"
    "minus=-12\r\n"
    "plus=+7\r\n"
    "trailing=12abc\r\n"
    "word=abc\r\n"
    "blank=\r\n"
    "huge=99999999999999999999\r\n"
    "[Text]\r\n"
    "acute=a\xC3\xA9z\r\n"         // a, é (2 bytes), z
    "euro=a\xE2\x82\xAC\r\n"       // a, € (3 bytes)
    "smile=a\xF0\x9F\x98\x80\r\n";  // a, U+1F600 (4 bytes)

TEST_F(ProfileTest, ReadsValuesAndDefaults) {
  tree.WriteFile("config/pixdeck/APP.INI", kSettings);
  struct Case {
    const char* section;
    const char* key;
    // Null stands for an empty default, so a missing key then reads as "" with a count of 0.
    const char* def;
    // The size counts the terminator: 4 leaves room for three bytes, so "spaced value" reads as
    // "spa", and 1 leaves room for none.
    DWORD size;
    const char* file;
    // Compared by bytes, not characters, so an expected "é" adds 2 to the count.
    std::string expected;
  } cases[] = {
      {"Settings", "PreviewPages", "d", 256, "APP.INI", "3"},
      {"settings", "previewpages", "d", 256, "app.ini", "3"},  // names and the file without regard to case
      {" Settings ", " PreviewPages\t", "d", 256, "APP.INI", "3"},
      {"Settings", "Name", "d", 256, "APP.INI", "spaced value"},
      {"Settings", "Empty", "d", 256, "APP.INI", ""},  // present and empty is not missing
      {"Settings", "Sum", "d", 256, "APP.INI", "a=b"},
      {"Recent File List", "File1", nullptr, 256, "APP.INI", "C:\\pics\\a.bmp"},
      {"Settings", "File1", "d", 256, "APP.INI", "d"},  // a key of another section
      {"Settings", "Missing", "default", 256, "APP.INI", "default"},
      {"Missing", "PreviewPages", "default", 256, "APP.INI", "default"},
      {"Settings", "Missing", nullptr, 256, "APP.INI", ""},
      {"Settings", "Name", "d", 256, "NOFILE.INI", "d"},
      {"Settings", "Name", "d", 256, "", "d"},
      // cut at size - 1 bytes, backing off to the start of a split character
      {"Settings", "Name", "d", 4, "APP.INI", "spa"},
      {"Settings", "Name", "d", 1, "APP.INI", ""},
      {"Text", "acute", "d", 2, "APP.INI", "a"},
      {"Text", "acute", "d", 3, "APP.INI", "a"},
      {"Text", "acute", "d", 4, "APP.INI", "a\xC3\xA9"},
      {"Text", "euro", "d", 3, "APP.INI", "a"},
      {"Text", "euro", "d", 4, "APP.INI", "a"},
      {"Text", "euro", "d", 5, "APP.INI", "a\xE2\x82\xAC"},
      {"Text", "smile", "d", 5, "APP.INI", "a"},
      {"Text", "smile", "d", 6, "APP.INI", "a\xF0\x9F\x98\x80"},
      {"Text", "missing", "\xC3\xA9\xC3\xA9", 4, "APP.INI", "\xC3\xA9"},
      // enumeration of names is not offered
      {nullptr, "Name", "d", 256, "APP.INI", ""},
      {"Settings", nullptr, "d", 256, "APP.INI", ""},
  };
  for (const Case& c : cases) {
    DWORD count = 0;
    std::string got = Read(c.section, c.key, c.def, c.size, c.file, &count);
    EXPECT_EQ(got, c.expected) << (c.section ? c.section : "(null)") << "/" << (c.key ? c.key : "(null)") << " size "
                               << c.size;
    // The count leaves out the terminator and reflects the backing off: "acute" at size 3 has room
    // for two bytes, but the second would be half of é, so the count is 1 and not 2.
    EXPECT_EQ(count, c.expected.size());
  }
}

// A number is read as far as its digits go ("12abc" gives 12), a value without leading digits
// counts as missing and gives the default 42, and one too large stops at the highest int instead
// of wrapping.
TEST_F(ProfileTest, ReadsIntegers) {
  tree.WriteFile("config/pixdeck/APP.INI", kSettings);
  const std::pair<const char*, int> cases[] = {
      {"minus", -12}, {"plus", 7},   {"trailing", 12},        {"word", 42},
      {"blank", 42},  {"absent", 42}, {"huge", 2147483647},
  };
  // The call returns an unsigned value, so -12 arrives as 4294967284 and has to be cast back
  // before comparing.
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Numbers", key, 42, "APP.INI")), expected) << key;
  EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "previewpages", 0, "APP.INI"), 3u);
  EXPECT_EQ(GetPrivateProfileIntA("Settings", "PreviewPages", 5, "NOFILE.INI"), 5u);
}

// The same section and key hold a different value in each file, so the value read tells which file
// a name led to.
TEST_F(ProfileTest, ProfileNamesFollowTheirForm) {
  tree.WriteFile("data/Sub/App.ini", "[W]\nk=drive\n");
  tree.WriteFile("host.ini", "[W]\nk=host\n");
  // WIN.INI is both a profile under test and the source of the D: mapping, so it has to be written
  // before InitDrives() is called.
  tree.WriteFile("config/pixdeck/WIN.INI", "[W]\nk=windows\n[Drives]\nD=" + tree.Path("data") + "\n");
  InitDrives();
  EXPECT_EQ(Read("W", "k", "none", 256, "D:\\SUB\\app.INI"), "drive");
  EXPECT_EQ(Read("W", "k", "none", 256, "D:/sub/app.ini"), "drive");
  EXPECT_EQ(Read("W", "k", "none", 256, tree.Path("host.ini").c_str()), "host");
  EXPECT_EQ(Read("W", "k", "none", 256, "win.ini"), "windows");
  EXPECT_EQ(Read("W", "k", "none", 256, nullptr), "windows");
  // No drive Z is mapped, so the read falls back to its default; the write to the same name
  // further down has no fallback and must fail.
  EXPECT_EQ(Read("W", "k", "none", 256, "Z:\\App.ini"), "none");
  char buffer[256];
  EXPECT_EQ(GetProfileStringA("W", "k", nullptr, buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "windows");

  // The name differs in case from the file on disk. The write has to find the existing
  // Sub/App.ini, not create a second file beside it.
  ASSERT_TRUE(WritePrivateProfileStringA("W", "k", "changed", "D:\\sub\\APP.INI"));
  EXPECT_EQ(tree.ReadFile("data/Sub/App.ini"), "[W]\nk=changed\n");
  // A write through a drive path does not create a missing folder; it fails.
  EXPECT_FALSE(WritePrivateProfileStringA("W", "k", "v", "D:\\Missing\\App.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("W", "k", "v", "Z:\\App.ini"));
  EXPECT_FALSE(WritePrivateProfileStringA("W", "k", "v", ""));
  ASSERT_EQ(::chdir("/"), 0);
}

struct EditCase {
  const char* name;
  const char* before;  // nullptr: no file yet
  const char* section;
  // Null removes the whole section, whatever the value is.
  const char* key;
  // Null deletes the key, while "" keeps it with nothing after the equals sign.
  const char* value;
  const char* after;  // nullptr: still no file
};

// Added lines take the file's own line ending, and a key goes right after the section's last key,
// ahead of trailing comments and blank lines. The state of the last line is carried over: adding
// y=2 to "x=1" without a line break gives "x=1\ny=2", still unterminated, and after "x=1\r" the
// old line becomes CRLF while the new one ends in the lone CR. A new section is set off by one
// blank line, which is not doubled if already there.
const EditCase kEdits[] = {
    {"replace in place, CRLF kept", "; top\r\n[A]\r\nx=1\r\n; c\r\n\r\n[B]\r\nx=2\r\n", "A", "x", "9",
     "; top\r\n[A]\r\nx=9\r\n; c\r\n\r\n[B]\r\nx=2\r\n"},
    {"replace keeps neighbours, written with the caller's spelling", "[A]\n  Path = old  \nnext=1\n", "a", "path",
     "new", "[A]\npath=new\nnext=1\n"},
    {"replace the unterminated last line", "[A]\nx=1", "A", "x", "2", "[A]\nx=2"},
    {"add a key after the section's last key", "[A]\nx=1\n; note\n\n[B]\ny=2\n", "A", "z", "3",
     "[A]\nx=1\nz=3\n; note\n\n[B]\ny=2\n"},
    {"add a key to a section without keys", "[A]\n; only a comment\n[B]\n", "A", "k", "v",
     "[A]\nk=v\n; only a comment\n[B]\n"},
    {"add a key after an unterminated last line", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2"},
    {"add a section to a file without a final line break", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"add a section in the file's line endings", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"add a section after a blank line", "[A]\nx=1\n\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"new file", nullptr, "S", "k", "v", "[S]\nk=v\n"},
    {"empty value", "", "S", "k", "", "[S]\nk=\n"},
    {"delete a key, every copy of it", "[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n", "A", "X", nullptr, "[A]\ny=2\n[B]\nx=4\n"},
    {"delete an absent key", "[A]\r\nx=1\r\n", "A", "nothing", nullptr, "[A]\r\nx=1\r\n"},
    {"delete from an absent section", "[A]\nx=1\n", "B", "x", nullptr, "[A]\nx=1\n"},
    {"delete a section, every copy of it", "; top\n[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n", "a", nullptr, nullptr,
     "; top\n[B]\ny=2\n"},
    {"delete from no file creates none", nullptr, "A", "x", nullptr, nullptr},
    {"a last line ending in CR: replaced, the CR kept", "[A]\nx=1\r", "A", "x", "2", "[A]\nx=2\r"},
    {"a last line ending in CR: a key added after it", "[A]\nx=1\r", "A", "y", "2", "[A]\nx=1\r\ny=2\r"},
    {"a last line ending in CR: a section added after it", "[A]\r\nx=1\r", "B", "k", "v",
     "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"a last line ending in CR: deleted", "[A]\nx=1\ny=2\r", "A", "y", nullptr, "[A]\nx=1\n"},
    {"byte order mark kept, header still found", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
};

TEST_F(ProfileTest, WritesChangeOnlyTheirLine) {
  for (const EditCase& c : kEdits) {
    // Each case starts from an empty place; otherwise the file of the case before would stand in
    // for "no file yet".
    std::filesystem::remove_all(tree.WindowsDir());
    if (c.before != nullptr) tree.WriteFile("config/pixdeck/EDIT.INI", c.before);
    // Deleting something that is not there also counts as success, so every row expects true.
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, "EDIT.INI")) << c.name;
    if (c.after == nullptr) {
      EXPECT_FALSE(tree.Exists("config/pixdeck/EDIT.INI")) << c.name;
    } else {
      EXPECT_EQ(tree.ReadFile("config/pixdeck/EDIT.INI"), c.after) << c.name;
    }
  }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  // The editor location: stored whole, read back through a 256-byte area.
  std::string longValue(300, 'x');
  // Replaces two bytes by two, so the length stays 300 and é takes up bytes 254 and 255. A
  // 256-byte area has room for 255 bytes, which would end in the middle of é, so the read stops at
  // 254.
  longValue.replace(254, 2, "\xC3\xA9");  // a character across the cut
  ASSERT_TRUE(WriteProfileStringA("PixDeck", "Editor", longValue.c_str()));
  // The line break in the searched text proves that the value was stored whole and not cut to the
  // reading size.
  EXPECT_NE(tree.ReadFile("config/pixdeck/WIN.INI").find("Editor=" + longValue + "\n"), std::string::npos);
  char area[256];
  EXPECT_EQ(GetProfileStringA("PixDeck", "Editor", nullptr, area, sizeof area), 254u);
  EXPECT_EQ(std::string(area), longValue.substr(0, 254));

  ASSERT_TRUE(WriteProfileStringA("PixDeck", "Editor", ""));
  // A stored empty value is an answer in itself: the count is 0 and "default" is not used.
  EXPECT_EQ(GetProfileStringA("PixDeck", "Editor", "default", area, sizeof area), 0u);

  ASSERT_TRUE(WriteProfileStringA("Settings", "PreviewPages", "7"));
  EXPECT_EQ(GetProfileIntA("settings", "PREVIEWPAGES", 0), 7u);

  // Names are trimmed as they are on reading, so a blank never makes a second key.
  ASSERT_TRUE(WriteProfileStringA(" PixDeck ", " editor ", "/usr/bin/gimp"));
  EXPECT_EQ(GetProfileStringA("PixDeck", "Editor", nullptr, area, sizeof area), 13u);
  // The key line takes the spelling of the latest write, trimmed, while the section header keeps
  // the one it was created with.
  EXPECT_EQ(tree.ReadFile("config/pixdeck/WIN.INI"),
            "[PixDeck]\neditor=/usr/bin/gimp\n\n[Settings]\nPreviewPages=7\n");
}

TEST_F(ProfileTest, RefusesTextsThatWouldReadBackAsOtherLines) {
  tree.WriteFile("config/pixdeck/WIN.INI", "[PixDeck]\nEditor=/bin/true\n");
  // Each row would change the meaning of the file if written as it stands. The first value, for
  // example, would end its own line and add a [Drives] section that maps C to /etc.
  const std::vector<std::vector<const char*>> refused = {
      {"PixDeck", "Editor", "/bin/x\n[Drives]\nC=/etc"},
      {"PixDeck", "Editor", "a\rb"},
      {"PixDeck", "Ed\nitor", "v"},
      {"PixDeck", "Ed=itor", "v"},
      {"PixDeck", "[Drives]", "v"},
      {"PixDeck", ";Editor", "v"},
      {"Pix]Deck", "Editor", "v"},
      {"Pix\nDeck", "Editor", "v"},
      {nullptr, "Editor", "v"},
  };
  // The key serves as the failure message, so a row added here needs a key that is not null.
  for (const auto& args : refused) EXPECT_FALSE(WriteProfileStringA(args[0], args[1], args[2])) << args[1];
  EXPECT_EQ(tree.ReadFile("config/pixdeck/WIN.INI"), "[PixDeck]\nEditor=/bin/true\n");
}

TEST_F(ProfileTest, WindowsDirectoryFollowsTheEnvironment) {
  EXPECT_EQ(GetWindowsDirectoryPath(), tree.Path("config/pixdeck"));
  ::setenv("XDG_CONFIG_HOME", (tree.Path("config") + "//").c_str(), 1);
  EXPECT_EQ(GetWindowsDirectoryPath(), tree.Path("config/pixdeck"));
  // HOME is saved because it belongs to the whole process; it is put back once the fallback checks
  // are done.
  std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", tree.Path("home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty XDG_CONFIG_HOME counts as unset, and so does a relative one below; both fall back to
  // .config under HOME.
  EXPECT_EQ(GetWindowsDirectoryPath(), tree.Path("home/.config/pixdeck"));
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(GetWindowsDirectoryPath(), tree.Path("home/.config/pixdeck"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(GetWindowsDirectoryPath(), tree.Path("home/.config/pixdeck"));
  // Nothing in this test has created the folder under home, so the write has to make it.
  ASSERT_TRUE(WriteProfileStringA("S", "k", "v"));
  EXPECT_EQ(tree.ReadFile("home/.config/pixdeck/WIN.INI"), "[S]\nk=v\n");
  ::setenv("HOME", home.c_str(), 1);

  ::setenv("XDG_CONFIG_HOME", tree.Path("config").c_str(), 1);
  char buffer[256];
  std::string shown = HostToDrivePath(tree.Path("config/pixdeck"));
  ASSERT_EQ(shown.substr(0, 3), "C:\\");
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), shown.size());
  EXPECT_EQ(std::string(buffer), shown);
  // Three bytes cannot hold the path, so the result is the size needed including the terminator,
  // one more than the length returned on success.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 3), shown.size() + 1);
}

// A regular file in place of a folder makes the write fail even for root, whom permission bits
// would not stop.
TEST_F(ProfileTest, AFailedWriteSaysSoAndLeavesTheFile) {
  tree.WriteFile("blocker", "a file where a folder should be");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", tree.Path("blocker/APP.INI").c_str()));
  ::setenv("XDG_CONFIG_HOME", tree.Path("blocker").c_str(), 1);
  EXPECT_FALSE(WriteProfileStringA("S", "k", "v"));
  EXPECT_EQ(tree.ReadFile("blocker"), "a file where a folder should be");
}

TEST_F(ProfileTest, AWriteReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
  tree.WriteFile("config/pixdeck/APP.INI", "[S]\nk=1\n");
  ::chmod(Ini("APP.INI").c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(::stat(Ini("APP.INI").c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", "APP.INI"));
  struct stat after {};
  ASSERT_EQ(::stat(Ini("APP.INI").c_str(), &after), 0);
  // The old file still exists while its replacement is being made, so the two cannot share an
  // inode number.
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed into place, not rewritten in place
  // The mask drops the file type bits. Mode 0640 differs from the usual 0644, so a replacement
  // made with default permissions would show.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.WindowsDir()))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"APP.INI"})) << "neither a temporary file nor the lock file stays";
}

// Renaming onto the link itself would put a regular file in its place and leave the target with
// the old text, so both the link and its target are checked.
TEST_F(ProfileTest, AProfileKeptAsALinkStaysALink) {
  tree.WriteFile("dotfiles/win.ini", "[S]\nk=1\n");
  tree.MakeDir("config/pixdeck");
  std::filesystem::create_symlink(tree.Path("dotfiles/win.ini"), Ini("WIN.INI"));
  ASSERT_TRUE(WriteProfileStringA("S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(Ini("WIN.INI")));
  EXPECT_EQ(tree.ReadFile("dotfiles/win.ini"), "[S]\nk=2\n");
}

TEST_F(ProfileTest, ALastLineEndingInCrReadsAsAnyLine) {
  // The lone CR belongs to the line end and not to the value, also when a blank stands before it.
  for (const char* text : {"[A]\nx=1\r", "[A]\r\nx=1\r", "[A]\nx= 1 \r", "[A]\nx=1", "[A]\nx=1\n"}) {
    tree.WriteFile("config/pixdeck/CR.INI", text);
    EXPECT_EQ(Read("A", "x", "d", 256, "CR.INI"), "1") << text;
  }
}

// Two processes writing different keys of one profile, many times over: with
// the lock held from read to rename, neither loses the other's keys.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  constexpr int kWrites = 150;
  tree.WriteFile("config/pixdeck/SHARED.INI", "; shared\n[Keep]\nme=1\n");
  // Separate processes share no memory, so only a lock that works between processes can pass.
  // Failures are returned through the exit status, because a gtest expectation failing in a child
  // would be lost with it.
  RunInChildren(2, [](int child) {
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
      std::string key = "k" + std::to_string(child) + "_" + std::to_string(i);
      // The call stands before "&& ok", so the writing goes on after a failure and the contention
      // stays the same.
      ok = WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(i).c_str(), "SHARED.INI") && ok;
      // Rewriting one key of its own keeps every read-modify-write busy.
      ok = WritePrivateProfileStringA("Own", ("last" + std::to_string(child)).c_str(), key.c_str(), "SHARED.INI") &&
           ok;
    }
    return ok;
  });
  int missing = 0;
  for (int child = 0; child < 2; ++child)
    for (int i = 0; i < kWrites; ++i) {
      std::string key = "k" + std::to_string(child) + "_" + std::to_string(i);
      // The default of -1 never equals i, so a lost key is counted just like a wrong value.
      if (static_cast<int>(GetPrivateProfileIntA("Shared", key.c_str(), -1, "SHARED.INI")) != i) ++missing;
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(GetPrivateProfileIntA("Keep", "me", 0, "SHARED.INI"), 1u);
  char buffer[64];
  GetPrivateProfileStringA("Own", "last1", "", buffer, sizeof buffer, "SHARED.INI");
  // Child 1 writes this key once per round, so the last round must win: "k1_149".
  EXPECT_EQ(std::string(buffer), "k1_" + std::to_string(kWrites - 1));
  // The first 20 bytes are the text the file started with, less its final line break: 9 for the
  // comment line, 7 for the header and 4 for "me=1".
  EXPECT_EQ(tree.ReadFile("config/pixdeck/SHARED.INI").substr(0, 20), "; shared\n[Keep]\nme=1");
}

}  // namespace
