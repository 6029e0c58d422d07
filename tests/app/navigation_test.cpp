// Moving between drives and directories: the directory list, the directory
// field and Refresh, with the BMP list following the current directory.
// The pictures live in folders of the test's own, mapped as drives P: and O:.
#include <QLineEdit>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/DlgDir.h"
#include "res/resource.h"
#include "tests/app/harness.h"
#include "winapi/kernel/drives.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// P: pics/     a.bmp B.BMP bad\xFF.bmp (a legacy code page's name) ro.bmp
//              (read-only) Über.Bmp "with blank.bmp", and what the BMP list
//              leaves out: notes.txt x.bmpx .hidden.bmp bad:name.bmp, and a
//              folder named folder.bmp
//   Holiday/   sea.bmp SUN.bmp, Deep/
//   Ferien Ä/  ä.bmp
// O: other/    o.bmp, Odd/
const Names kRootBmps = {"a.bmp", "B.BMP", "bad\xFF.bmp", "ro.bmp", "with blank.bmp", "Über.Bmp"};
const Names kHolidayBmps = {"sea.bmp", "SUN.bmp"};
const Names kDrives = {"[-c-]", "[-o-]", "[-p-]"};
const Names kRootDirs = {"[Ferien Ä]", "[folder.bmp]", "[Holiday]"};

class NavigationTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* d : {"pics/Holiday/Deep", "pics/Ferien Ä", "pics/folder.bmp", "other/Odd"})
      fs::create_directories(dir_ / d);
    for (const char* f : {"pics/a.bmp", "pics/B.BMP", "pics/ro.bmp", "pics/Über.Bmp", "pics/with blank.bmp",
                          "pics/notes.txt", "pics/x.bmpx", "pics/.hidden.bmp", "pics/bad:name.bmp",
                          "pics/bad\xFF.bmp", "pics/Holiday/sea.bmp", "pics/Holiday/SUN.bmp",
                          "pics/Ferien Ä/ä.bmp", "other/o.bmp"})
      MakeFile(f, "BM");
    ::chmod((dir_ / "pics/ro.bmp").c_str(), 0444);
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\nO=" + (dir_ / "other").string() + "\n");
    StartIn(dir_ / "pics");  // at P:'s root
  }

  static QLineEdit* Field() { return qobject_cast<QLineEdit*>(Widget(Control(IDC_DIRECTORY))); }
  static std::string FieldText() { return Text(Control(IDC_DIRECTORY)); }
  static void SetField(const std::string& text) {
    SetDlgItemTextA(Form(), IDC_DIRECTORY, text.c_str());
    Settle();
  }
  static void ClickRefresh() {
    QTest::mouseClick(Widget(Control(IDC_REFRESH)), Qt::LeftButton);
    Settle();
  }
};

TEST_F(NavigationTest, StartUpListsTheDrivesAndTheStartDirectorysFilesWithTheFieldEmpty) {
  RunProgram([] {
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(Entries(IDC_BMPLIST), kRootBmps);
    EXPECT_EQ(FieldText(), "");
    EXPECT_EQ(CurrentDirectory(), "P:\\");

    // A new document runs the initial update again, wherever the user went.
    SetField("P:\\Holiday");
    SetField("");
    ASSERT_EQ(CurrentDirectory(), "P:\\Holiday");
    QTest::keyClick(Field(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(Entries(IDC_BMPLIST), kHolidayBmps);
    EXPECT_EQ(FieldText(), "");
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
  });
}

struct FieldCase {
  const char* name;
  std::string text;     // what the field is set to, starting at P:'s root with its files listed
  Names bmps;           // list 1005 afterwards
  const char* current;  // the current directory afterwards
};

// Its first 255 bytes name P:\Holiday; the whole text names nothing.
const std::string kLongText = "P:\\Holiday" + std::string(245, '\\') + "Nowhere";

const FieldCase kFieldCases[] = {
    {"DriveRoot", "P:\\", kRootBmps, "P:\\"},
    {"Directory", "P:\\Holiday", kHolidayBmps, "P:\\Holiday"},
    {"DirectoryInOtherCase", "p:\\HOLIDAY", kHolidayBmps, "P:\\Holiday"},
    {"DirectoryEndingInASeparator", "P:\\Holiday\\", kHolidayBmps, "P:\\Holiday"},
    {"NonAsciiDirectory", "P:\\ferien ä", {"ä.bmp"}, "P:\\Ferien Ä"},
    {"Empty", "", kRootBmps, "P:\\"},
    {"DriveLetterAndColon", "O:", {"o.bmp"}, "O:\\"},
    {"ThreeLettersNamingNoRoot", "wit", {"with blank.bmp"}, "P:\\"},
    {"RootedWithBackslash", "\\Holiday", kHolidayBmps, "P:\\Holiday"},
    {"RootedWithSlash", "/Holiday", kHolidayBmps, "P:\\Holiday"},
    {"DoubledSeparatorIsNoNetworkPath", "\\\\Holiday", kHolidayBmps, "P:\\Holiday"},
    {"PartlyTypedChangesNothing", "P:\\Holi", kRootBmps, "P:\\"},
    {"UnknownDriveChangesNothing", "Q:\\", kRootBmps, "P:\\"},
    {"AFileIsNoDirectory", "P:\\a.bmp", kRootBmps, "P:\\"},
    {"LongerThan255BytesIsListedWhole", kLongText, kRootBmps, "P:\\"},
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldTest : public NavigationTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, ListsTheBmpFilesOfWhatTheFieldNames) {
  const FieldCase& c = GetParam();
  RunProgram([&c] {
    ASSERT_EQ(Entries(IDC_BMPLIST), kRootBmps);
    SetField(c.text);
    EXPECT_EQ(Entries(IDC_BMPLIST), c.bmps);
    EXPECT_EQ(CurrentDirectory(), c.current);
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives) << "the directory list does not follow the field";
    EXPECT_EQ(FieldText(), c.text) << "the field keeps what was typed";
  });
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldTest, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST_F(NavigationTest, TypingAPathListsAfterEveryKeystroke) {
  RunProgram([] {
    SetFocus(Control(IDC_DIRECTORY));
    // After each keystroke: the current directory and the BMP list.
    std::string typed;
    std::vector<std::pair<std::string, Names>> seen;
    for (char c : std::string("O:\\Odd")) {
      QTest::keyClick(Field(), c);
      Settle();
      typed += c;
      ASSERT_EQ(FieldText(), typed);
      seen.emplace_back(CurrentDirectory(), Entries(IDC_BMPLIST));
    }
    // "O" lists P:'s files starting with "o" (none); "O:" and "O:\" the
    // drive O:; "O:\O" and "O:\Od" name no folder and change nothing; "O:\Odd"
    // is a folder, empty of pictures, and becomes current.
    const std::vector<std::pair<std::string, Names>> expected = {
        {"P:\\", {}}, {"O:\\", {"o.bmp"}}, {"O:\\", {"o.bmp"}}, {"O:\\", {"o.bmp"}}, {"O:\\", {"o.bmp"}},
        {"O:\\Odd", {}},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
  });
}

TEST_F(NavigationTest, DoubleClicksMoveThroughDrivesAndDirectories) {
  RunProgram([] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    EXPECT_EQ(Entries(IDC_DIRLIST), kRootDirs) << "no drives and no [..] at a root";
    EXPECT_EQ(FieldText(), "P:\\");
    EXPECT_EQ(Entries(IDC_BMPLIST), kRootBmps);

    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
    EXPECT_EQ(Entries(IDC_DIRLIST), (Names{"[..]", "[Deep]"}));
    EXPECT_EQ(FieldText(), "P:\\Holiday");
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
    EXPECT_EQ(Entries(IDC_BMPLIST), kHolidayBmps);

    DoubleClickEntry(IDC_DIRLIST, "[..]");
    EXPECT_EQ(Entries(IDC_DIRLIST), kRootDirs);
    EXPECT_EQ(FieldText(), "P:\\");
    EXPECT_EQ(Entries(IDC_BMPLIST), kRootBmps);

    DoubleClickEntry(IDC_DIRLIST, "[Ferien Ä]");
    EXPECT_EQ(FieldText(), "P:\\Ferien Ä");
    EXPECT_EQ(Entries(IDC_BMPLIST), (Names{"ä.bmp"}));

    // A drive entry goes to that drive's own current directory.
    ASSERT_TRUE(SetCurrentDirectoryA("O:\\Odd"));
    ASSERT_TRUE(SetCurrentDirectoryA("P:\\Holiday"));
    ClickRefresh();
    DoubleClickEntry(IDC_DIRLIST, "[-o-]");
    EXPECT_EQ(FieldText(), "O:\\Odd");
    EXPECT_EQ(CurrentDirectory(), "O:\\Odd");
    EXPECT_EQ(Entries(IDC_DIRLIST), (Names{"[..]"}));
    EXPECT_EQ(Entries(IDC_BMPLIST), Names{});
  });
}

TEST_F(NavigationTest, RefreshListsTheDrivesAgainAndKeepsTheDirectory) {
  RunProgram([] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
    ClickRefresh();
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(Entries(IDC_BMPLIST), kHolidayBmps);
    EXPECT_EQ(FieldText(), "");
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
  });
}

// The folder the user is in goes away behind the program's back, with the
// folder above it or alone: Refresh still lists the drives, no file that is
// gone stays offered, and the other folders are reached as before.
TEST_F(NavigationTest, RefreshInAFolderRemovedFromOutsideListsTheDrives) {
  for (const char* removed : {"pics/Holiday/Deep", "pics/Holiday"}) {
    SCOPED_TRACE(removed);
    fs::create_directories(dir_ / "pics/Holiday/Deep");
    MakeFile("pics/Holiday/Deep/deep.bmp", "BM");
    RunProgram([this, removed] {
      DoubleClickEntry(IDC_DIRLIST, "[-p-]");
      DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
      DoubleClickEntry(IDC_DIRLIST, "[Deep]");
      ASSERT_EQ(Entries(IDC_BMPLIST), Names{"deep.bmp"});
      fs::remove_all(dir_ / removed);
      ClickRefresh();
      EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
      EXPECT_EQ(Entries(IDC_BMPLIST), Names{});
      EXPECT_EQ(FieldText(), "");
      DoubleClickEntry(IDC_DIRLIST, "[-o-]");
      EXPECT_EQ(FieldText(), "O:\\");
      EXPECT_EQ(Entries(IDC_BMPLIST), Names{"o.bmp"});
    });
  }
}

// A folder that cannot be listed: gone since it was listed, or, for a user
// whom the host's permissions hold, one that may be entered but not read,
// or not even entered. A double-click on it tells why and changes nothing:
// the current directory, the field and both lists stay as they were, so
// the BMP list never offers files of a folder other than the current one.
TEST_F(NavigationTest, ADoubleClickOnAFolderThatCannotBeListedTellsWhyAndChangesNothing) {
  const struct {
    const char* name;
    mode_t mode;  // 0 for a folder removed instead
    const char* why;
  } cases[] = {
      {"Gone", 0, "no such file or folder"},
      {"EnterOnly", 0311, "access denied"},
      {"Closed", 0300, "access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode != 0 && geteuid() == 0) continue;  // the permissions do not hold for root
    const fs::path folder = dir_ / "pics" / c.name;
    fs::create_directories(folder);
    MakeFile(std::string("pics/") + c.name + "/a.bmp", "BM");  // named as a file of P:\ is
    dialogs_.boxes.clear();
    RunProgram([&] {
      DoubleClickEntry(IDC_DIRLIST, "[-p-]");
      const Names dirs = Entries(IDC_DIRLIST);
      ASSERT_NE(std::find(dirs.begin(), dirs.end(), std::string("[") + c.name + "]"), dirs.end());
      if (c.mode == 0)
        fs::remove_all(folder);
      else
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
      DoubleClickEntry(IDC_DIRLIST, std::string("[") + c.name + "]");
      ASSERT_EQ(dialogs_.boxes.size(), 1u);
      EXPECT_EQ(dialogs_.boxes[0].text, std::string("Unable to open P:\\") + c.name + ": " + c.why + ".");
      EXPECT_EQ(CurrentDirectory(), "P:\\");
      EXPECT_EQ(FieldText(), "P:\\");
      EXPECT_EQ(Entries(IDC_DIRLIST), dirs);
      EXPECT_EQ(Entries(IDC_BMPLIST), kRootBmps);
    });
    ::chmod(folder.c_str(), 0755);
    fs::remove_all(folder);
  }
}

// The folder the user is in is closed from outside (read permission taken
// away, entering left): Refresh still lists the drives, and the folder
// stays current. Not for root, whom the permissions do not hold.
TEST_F(NavigationTest, RefreshInAFolderClosedFromOutsideListsTheDrives) {
  if (geteuid() == 0) GTEST_SKIP() << "the permissions do not hold for root";
  RunProgram([this] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
    ASSERT_EQ(::chmod((dir_ / "pics/Holiday").c_str(), 0311), 0);
    ClickRefresh();
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(FieldText(), "");
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
    ::chmod((dir_ / "pics/Holiday").c_str(), 0755);
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(NavigationTest, ADoubleClickWithNothingSelectedListsTheCurrentDirectory) {
  RunProgram([] {
    SetField("P:\\Holiday");
    HWND list = Control(IDC_DIRLIST);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ASSERT_EQ(Selected(IDC_DIRLIST), "");
    SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_DIRLIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    Settle();
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
    EXPECT_EQ(Entries(IDC_DIRLIST), (Names{"[..]", "[Deep]"}));
    EXPECT_EQ(FieldText(), "P:\\Holiday");
    EXPECT_EQ(Entries(IDC_BMPLIST), kHolidayBmps);
  });
}

TEST_F(NavigationTest, AListingRewritesItsPatternToTheMaskOrChangesNothing) {
  RunProgram([] {
    char pattern[256];
    std::strcpy(pattern, "p:\\holiday\\*.BMP");
    EXPECT_TRUE(DlgDirListA(Form(), pattern, IDC_BMPLIST, 0, DDL_READONLY));
    EXPECT_STREQ(pattern, "*.BMP");
    EXPECT_EQ(Entries(IDC_BMPLIST), kHolidayBmps);

    // Read-only files only when asked for.
    std::strcpy(pattern, "P:\\*.bmp");
    EXPECT_TRUE(DlgDirListA(Form(), pattern, IDC_BMPLIST, 0, DDL_READWRITE));
    EXPECT_EQ(Entries(IDC_BMPLIST), (Names{"a.bmp", "B.BMP", "bad\xFF.bmp", "with blank.bmp", "Über.Bmp"}));

    std::strcpy(pattern, "P:\\Missing\\*.bmp");
    EXPECT_FALSE(DlgDirListA(Form(), pattern, IDC_BMPLIST, IDC_DIRECTORY, DDL_READONLY));
    EXPECT_STREQ(pattern, "P:\\Missing\\*.bmp");
    EXPECT_EQ(Entries(IDC_BMPLIST), (Names{"a.bmp", "B.BMP", "bad\xFF.bmp", "with blank.bmp", "Über.Bmp"}));
    EXPECT_EQ(CurrentDirectory(), "P:\\");
    EXPECT_EQ(FieldText(), "");

    // A drive whose folder is gone cannot be listed either.
    fs::remove_all(fs::path(DriveToHostPath("O:\\").hostPath));
    std::strcpy(pattern, "O:*.");
    EXPECT_FALSE(DlgDirListA(Form(), pattern, IDC_DIRLIST, IDC_DIRECTORY, DDL_DIRECTORY));
    EXPECT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(CurrentDirectory(), "P:\\");
  });
}

struct SelectCase {
  int list;
  const char* entry;
  int capacity;
  const char* expected;
  BOOL isDirectory;
};

TEST_F(NavigationTest, ASelectionComesBackInTheFormThatNamesItAgain) {
  RunProgram([] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
    ClickRefresh();
    SetField("P:\\Holiday");  // list 1006 keeps the drives, list 1005 shows Holiday
    const SelectCase cases[] = {
        {IDC_DIRLIST, "[-p-]", 256, "p:", TRUE},
        {IDC_BMPLIST, "sea.bmp", 256, "sea.bmp", FALSE},
        {IDC_BMPLIST, "sea.bmp", 4, "sea", FALSE},
    };
    for (const SelectCase& c : cases) {
      ClickEntry(c.list, c.entry);
      char area[256];
      std::memset(area, '#', sizeof area);
      EXPECT_EQ(DlgDirSelectExA(Form(), area, c.capacity, c.list), c.isDirectory) << c.entry;
      EXPECT_STREQ(area, c.expected) << c.entry;
      EXPECT_EQ(area[std::strlen(c.expected) + 1], '#') << "nothing past the terminator";
    }
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");  // P:'s current directory, Holiday
    DoubleClickEntry(IDC_DIRLIST, "[..]");
    DoubleClickEntry(IDC_DIRLIST, "[Ferien Ä]");
    const SelectCase dirs[] = {
        {IDC_DIRLIST, "[..]", 256, "..\\", TRUE},
        {IDC_BMPLIST, "ä.bmp", 3, "ä", FALSE},
        {IDC_BMPLIST, "ä.bmp", 2, "", FALSE},  // half of "ä" is never copied
    };
    for (const SelectCase& c : dirs) {
      ClickEntry(c.list, c.entry);
      char area[256];
      EXPECT_EQ(DlgDirSelectExA(Form(), area, c.capacity, c.list), c.isDirectory) << c.entry;
      EXPECT_STREQ(area, c.expected) << c.entry;
    }
    // Nothing selected: the area stays as it was.
    SetField("P:\\Holiday");
    ASSERT_EQ(Selected(IDC_BMPLIST), "");
    char area[8] = "keep";
    EXPECT_FALSE(DlgDirSelectExA(Form(), area, sizeof area, IDC_BMPLIST));
    EXPECT_STREQ(area, "keep");
  });
}

// A folder whose name is a drive entry's look ("-c-" lists as "[-c-]")
// is a folder: the list knows which entries are drives.
TEST_F(NavigationTest, AFolderNamedLikeADriveEntryIsEnteredAsAFolder) {
  fs::create_directories(dir_ / "pics/-c-");
  MakeFile("pics/-c-/c.bmp", "BM");
  RunProgram([] {
    const auto select = [](const std::string& entry) {
      ClickEntry(IDC_DIRLIST, entry);
      char area[256] = "";
      const BOOL isDirectory = DlgDirSelectExA(Form(), area, sizeof area, IDC_DIRLIST);
      EXPECT_TRUE(isDirectory) << entry;
      return std::string(area);
    };
    ASSERT_EQ(Entries(IDC_DIRLIST), kDrives);
    EXPECT_EQ(select("[-c-]"), "c:") << "the drive";
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    ASSERT_EQ(Entries(IDC_DIRLIST), (Names{"[-c-]", "[Ferien Ä]", "[folder.bmp]", "[Holiday]"}));
    EXPECT_EQ(select("[-c-]"), "-c-\\") << "the folder";
    DoubleClickEntry(IDC_DIRLIST, "[-c-]");
    EXPECT_EQ(CurrentDirectory(), "P:\\-c-");
    EXPECT_EQ(FieldText(), "P:\\-c-");
    EXPECT_EQ(Entries(IDC_DIRLIST), Names{"[..]"});
    EXPECT_EQ(Entries(IDC_BMPLIST), Names{"c.bmp"});
  });
}

// Paths past 255 bytes: every folder the host can open is entered, listed
// and named whole. Beside the deep folder lies a decoy whose name is the
// deep one's first bytes, so a path cut to 255 bytes would name it.
class LongPathTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    const std::string a(120, 'a'), b(120, 'b'), c(60, 'c');
    deep_ = "P:\\" + a + "\\" + b + "\\" + c;
    ASSERT_GT(deep_.size(), 255u);
    const std::string decoy = deep_.substr(0, 255).substr(3 + a.size() + 1 + b.size() + 1);
    ASSERT_EQ(decoy, std::string(10, 'c'));
    const fs::path middle = dir_ / "pics" / a / b;
    fs::create_directories(middle / c);
    fs::create_directories(middle / decoy);
    Picture(middle / c / "deep.bmp");
    Picture(middle / decoy / "decoy.bmp");
    Picture(middle / "middle.bmp");
  }

  static void Picture(const fs::path& at) { fs::copy_file(fs::path(PIXDECK_TEST_DATA) / "pal8_3x2.bmp", at); }

  std::string deep_;
};

TEST_F(LongPathTest, ADeepFolderIsListedAndNamedWhole) {
  RunProgram([this] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[" + std::string(120, 'a') + "]");
    DoubleClickEntry(IDC_DIRLIST, "[" + std::string(120, 'b') + "]");
    DoubleClickEntry(IDC_DIRLIST, "[" + std::string(60, 'c') + "]");
    EXPECT_EQ(CurrentDirectory(), deep_);
    EXPECT_EQ(FieldText(), deep_);
    EXPECT_EQ(Entries(IDC_BMPLIST), Names{"deep.bmp"});
    ClickEntry(IDC_BMPLIST, "deep.bmp");
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);

    // Typed, or pasted, into the field: the same folder, never the decoy.
    ClickRefresh();
    SetField("P:\\");
    ASSERT_EQ(CurrentDirectory(), "P:\\");
    SetField(deep_);
    EXPECT_EQ(CurrentDirectory(), deep_);
    EXPECT_EQ(Entries(IDC_BMPLIST), Names{"deep.bmp"});
  });
}

TEST_F(NavigationTest, AFolderWithTheLongestNameTheHostAllowsCanBeEntered) {
  const std::string name(255, 'f');
  fs::create_directories(dir_ / "pics" / name);
  MakeFile("pics/" + name + "/f.bmp", "BM");
  RunProgram([&name] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[" + name + "]");
    EXPECT_EQ(CurrentDirectory(), "P:\\" + name);
    EXPECT_EQ(Entries(IDC_DIRLIST), Names{"[..]"});
    EXPECT_EQ(Entries(IDC_BMPLIST), Names{"f.bmp"});
  });
}

}  // namespace
