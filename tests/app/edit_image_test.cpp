// "Edit Image": the editor named in WIN.INI started on the selected file,
// with the command line built from the directory field and the list, and no
// shell ever reading it. The editor is a script of the tests' own that
// writes down the arguments it was given.
#include <QPushButton>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"
#include "winapi/user/shell_dialogs.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A small well-formed picture, so that picking it shows no message.
std::string Picture() {
  dibtest::BmpRecipe spec;
  spec.colours = dibtest::DistinctColours(3);
  spec.clrUsed = 3;
  spec.pixels.assign(dibtest::RowBytes(spec.width, 8) * 2, 1);
  const dibtest::Bytes bytes = dibtest::BuildBmp(spec);
  return std::string(bytes.begin(), bytes.end());
}

const char kEditorScript[] =
    "#!/bin/sh\n"
    "out=\"$PIXDECK_TEST_ARGS/$$\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
    "mv \"$out.part\" \"$out.args\"\n";

const char kInvalidViewer[] =
    "You have specified an invalid image viewer in the Preferences!\nPlease provide the correct location to your "
    "viewer.";

// P: pics/  with blank.bmp  it's.bmp  a;b.bmp  $(touch pwned).bmp  -rf.bmp
//           Über.bmp  x.bmp, Holiday/sea.bmp
class EditImageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* d : {"pics/Holiday", "args", "work", "my tools"}) fs::create_directories(dir_ / d);
    for (const char* f : {"with blank.bmp", "it's.bmp", "a;b.bmp", "$(touch pwned).bmp", "-rf.bmp", "Über.bmp",
                          "x.bmp", "Holiday/sea.bmp"})
      MakeFile(std::string("pics/") + f, Picture());
    editor_ = MakeEditor("my tools/edit or");
    MakeFile("data.txt", "not a program");
    setenv("PIXDECK_TEST_ARGS", (dir_ / "args").c_str(), 1);
    StartIn(dir_ / "pics");
  }

  std::string MakeEditor(const std::string& relative) {
    const fs::path path = MakeFile(relative, kEditorScript);
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  void SetEditor(const std::string& location) {
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n[PixDeck]\nEditor=" + location + "\n");
  }

  static void ClickEditImage() {
    QTest::mouseClick(qobject_cast<QPushButton*>(Widget(Control(IDC_EDITIMAGE))), Qt::LeftButton);
    Settle();
  }

  // The argument lists of the editors started so far, once `count` of them
  // have written them down (or a generous while has passed).
  std::vector<Args> Editors(std::size_t count) const {
    std::vector<Args> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      found.clear();
      for (const auto& entry : fs::directory_iterator(dir_ / "args")) {
        if (entry.path().extension() != ".args") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Args args;
        for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
        found.push_back(args);
      }
      if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void ForgetEditors() const {
    for (const auto& entry : fs::directory_iterator(dir_ / "args")) fs::remove(entry.path());
  }

  std::string Host(const std::string& relative) const { return (dir_ / "pics" / relative).string(); }

  std::string editor_;
};

// Hostile names arrive whole as one argument; nothing reads them as commands.
TEST_F(EditImageTest, TheFileArrivesAsOneArgumentWithNoShell) {
  SetEditor(editor_);
  RunProgram([this] {
    SetDlgItemTextA(Form(), IDC_DIRECTORY, "P:\\");
    Settle();
    for (const char* name : {"with blank.bmp", "it's.bmp", "a;b.bmp", "$(touch pwned).bmp", "-rf.bmp", "Über.bmp"}) {
      SCOPED_TRACE(name);
      ForgetEditors();
      ClickEntry(IDC_BMPLIST, name);
      ClickEditImage();
      // At a drive root the field ends in a separator and one more is put
      // after it: the path still names the file.
      EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(name)}}));
    }
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
    EXPECT_FALSE(fs::exists(dir_ / "pics" / "pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  });
}

struct FieldCase {
  const char* name;
  const char* field;  // the directory field's text at the click
  const char* file;   // picked in the BMP list
  std::string arg;    // what the editor gets: "@" and a path below the pictures' folder, or a text as it stands
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

const FieldCase kFieldCases[] = {
    {"FullDirectoryPath", "P:\\Holiday", "sea.bmp", "@Holiday/sea.bmp"},
    {"DriveRoot", "P:\\", "x.bmp", "@x.bmp"},
    // Empty: the path begins with the separator, the root of the current drive.
    {"Empty", "", "x.bmp", "@x.bmp"},
    // Typed half-way: the list still shows P:'s root, and the field counts.
    {"EditedByHand", "P:\\Holida", "x.bmp", "P:\\Holida\\x.bmp"},
};

class EditImageFieldTest : public EditImageTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(EditImageFieldTest, ThePathIsTheFieldASeparatorAndTheName) {
  const FieldCase& c = GetParam();
  SetEditor(editor_);
  RunProgram([this, &c] {
    SetDlgItemTextA(Form(), IDC_DIRECTORY, c.field);
    Settle();
    ClickEntry(IDC_BMPLIST, c.file);
    ASSERT_EQ(Text(Control(IDC_DIRECTORY)), c.field);
    ClickEditImage();
    const std::string arg = c.arg.starts_with("@") ? Host(c.arg.substr(1)) : c.arg;
    EXPECT_EQ(Editors(1), (std::vector<Args>{{arg}}));
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
  });
}

INSTANTIATE_TEST_SUITE_P(Fields, EditImageFieldTest, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

struct LocationCase {
  const char* name;
  std::string location;  // below the test's folder when it starts with "@"
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

const LocationCase kBadLocations[] = {
    {"NamesNothing", "@my tools/no such editor"},
    {"AFolder", "@my tools"},
    {"ADataFile", "@data.txt"},
    {"Empty", ""},
    {"Blanks", "   "},
    {"NoKey", "(none)"},
};

class BadLocationTest : public EditImageTest, public testing::WithParamInterface<LocationCase> {};

TEST_P(BadLocationTest, IsToldAndStartsNothingAndChangesNothing) {
  const LocationCase& c = GetParam();
  if (c.location == "(none)") {
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n");
  } else {
    SetEditor(c.location.starts_with("@") ? (dir_ / c.location.substr(1)).string() : c.location);
  }
  RunProgram([this] {
    SetDlgItemTextA(Form(), IDC_DIRECTORY, "P:\\Holiday");
    Settle();
    ClickEntry(IDC_BMPLIST, "sea.bmp");
    const Args bmps = Entries(IDC_BMPLIST);
    const Args dirs = Entries(IDC_DIRLIST);
    ClickEditImage();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, kInvalidViewer);
    EXPECT_EQ(dialogs_.boxes[0].caption, "PixDeck");
    EXPECT_EQ(dialogs_.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "P:\\Holiday");
    EXPECT_EQ(Entries(IDC_BMPLIST), bmps);
    EXPECT_EQ(Entries(IDC_DIRLIST), dirs);
    EXPECT_EQ(Selected(IDC_BMPLIST), "sea.bmp");
    EXPECT_EQ(CurrentDirectory(), "P:\\Holiday");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Editors(0).empty()) << "nothing was started";
}

INSTANTIATE_TEST_SUITE_P(Locations, BadLocationTest, testing::ValuesIn(kBadLocations),
                         [](const testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

TEST_F(EditImageTest, NothingSelectedStartsNothingAndSaysNothing) {
  SetEditor(editor_);
  RunProgram([this] {
    SendMessageA(Control(IDC_BMPLIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ClickEditImage();
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Editors(0).empty());
}

TEST_F(EditImageTest, TwoClicksStartTwoEditors) {
  SetEditor(editor_);
  RunProgram([this] {
    ClickEntry(IDC_BMPLIST, "x.bmp");
    ClickEditImage();
    ClickEditImage();
    EXPECT_EQ(Editors(2), (std::vector<Args>{{Host("x.bmp")}, {Host("x.bmp")}}));
    EXPECT_EQ(Selected(IDC_BMPLIST), "x.bmp");
  });
}

// Past 255 bytes the path and the command line go whole, so the editor
// still opens the file that was picked.
TEST_F(EditImageTest, APathLongerThanItsAreaGoesWhole) {
  const std::string deep = std::string(120, 'd') + "/" + std::string(110, 'e');
  fs::create_directories(dir_ / "pics" / deep);
  const std::string name = std::string(30, 'n') + ".bmp";
  MakeFile("pics/" + deep + "/" + name, Picture());
  SetEditor(editor_);
  RunProgram([this, &deep, &name] {
    std::string field = "P:\\" + deep;
    field[3 + 120] = '\\';
    ASSERT_LE(field.size(), 255u);
    SetDlgItemTextA(Form(), IDC_DIRECTORY, field.c_str());
    Settle();
    ClickEntry(IDC_BMPLIST, name);
    ClickEditImage();
    ASSERT_GT(field.size() + 1 + name.size(), 255u);
    EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(deep + "/" + name)}}));
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
  });
}

}  // namespace
