// "Edit Image": the editor named in WIN.INI started on the selected file,
// with the command line built from the directory field and the list, and no
// shell ever reading it. The editor is a script of the tests' own that
// writes down the arguments it was given.
#include <QPushButton>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"
#include "winapi/user/shell_dialogs.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A small well-formed picture, so that picking it shows no message.
std::string Picture() {
  dibtest::BmpRecipe recipe;
  recipe.colours = dibtest::DistinctColours(3);
  recipe.clrUsed = 3;
  recipe.pixels.assign(dibtest::RowBytes(recipe.width, 8) * 2, 1);
  const dibtest::Bytes bytes = dibtest::BuildBmp(recipe);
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
//           Über.bmp  x.bmp, Holiday/sea.bmp  Holiday/x.bmp
class EditImageTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* d : {"pics/Holiday/bin", "args", "work", "my tools", "path dir"})
      fs::create_directories(dir_ / d);
    for (const char* f : {"with blank.bmp", "it's.bmp", "a;b.bmp", "$(touch pwned).bmp", "-rf.bmp", "Über.bmp",
                          "x.bmp", "Holiday/sea.bmp", "Holiday/x.bmp"})
      MakeFile(std::string("pics/") + f, Picture());
    editor_ = MakeEditor("my tools/edit or");
    MakeEditor("path dir/pixdeck-test-editor");
    // Programs planted in the browsed folder, as relative locations and
    // paths of pictures would find them.
    MakeEditor("pics/Holiday/bin/probe");
    MakeEditor("pics/Holiday/probe");
    fs::create_directories(dir_ / "pics" / "pixdeck-test-editor ");
    MakeEditor("pics/pixdeck-test-editor /x.bmp");
    if (const char* path = getenv("PATH")) oldPath_ = path;
    setenv("PATH", ((dir_ / "path dir").string() + ":" + oldPath_).c_str(), 1);
    MakeFile("data.txt", "not a program");
    setenv("PIXDECK_TEST_ARGS", (dir_ / "args").c_str(), 1);
    // Every record is renamed into place: that is the event a wait waits for.
    notify_ = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(notify_, 0);
    ASSERT_GE(inotify_add_watch(notify_, (dir_ / "args").c_str(), IN_MOVED_TO), 0);
    StartIn(dir_ / "pics");
  }

  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    if (notify_ >= 0) close(notify_);
    ProgramTest::TearDown();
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
  // have written them down: each record that lands wakes the wait to look
  // again. The minute's limit only keeps a broken start from hanging the
  // suite.
  std::vector<Args> Editors(std::size_t count) const {
    std::vector<Args> found;
    for (;;) {
      found.clear();
      for (const auto& entry : fs::directory_iterator(dir_ / "args")) {
        if (entry.path().extension() != ".args") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        Args args;
        for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
        found.push_back(args);
      }
      if (found.size() >= count) return found;
      pollfd ready{notify_, POLLIN, 0};
      const int polled = poll(&ready, 1, 60'000);
      if (polled == 0 || (polled < 0 && errno != EINTR)) {
        ADD_FAILURE() << "no record of a started editor landed";
        return found;
      }
      alignas(inotify_event) char events[4096];
      if (polled > 0 && read(notify_, events, sizeof events) < 0 && errno != EINTR) {
        ADD_FAILURE() << "inotify read failed";
        return found;
      }
    }
  }
  void ForgetEditors() const {
    for (const auto& entry : fs::directory_iterator(dir_ / "args")) fs::remove(entry.path());
  }

  std::string Host(const std::string& relative) const { return (dir_ / "pics" / relative).string(); }

  std::string editor_;
  std::string oldPath_ = "/usr/bin:/bin";
  int notify_ = -1;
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
      EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(name)}}));
    }
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
    EXPECT_FALSE(fs::exists(dir_ / "pics" / "pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  });
}

// The editor gets the file that the preview showed: the current directory
// and the picked name, whatever the directory field holds at the click.
struct FieldCase {
  const char* name;
  const char* start;       // the folder the program starts in, below the pictures' folder
  const char* typed;       // put into the directory field, or null
  bool refresh;            // Refresh clicked before the file is picked
  const char* file;        // picked in the BMP list
  const char* fieldShown;  // the directory field's text at the click
  const char* arg;         // what the editor gets, below the pictures' folder
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

const FieldCase kFieldCases[] = {
    // An empty field once named the drive's root, and its x.bmp there.
    {"AfterStartUp", "Holiday", nullptr, false, "x.bmp", "", "Holiday/x.bmp"},
    {"AfterRefresh", "", "P:\\Holiday", true, "x.bmp", "", "Holiday/x.bmp"},
    {"FullDirectoryPath", "", "P:\\Holiday", false, "sea.bmp", "P:\\Holiday", "Holiday/sea.bmp"},
    {"DriveRoot", "Holiday", "P:\\", false, "x.bmp", "P:\\", "x.bmp"},
    // Typed half-way: the listing failed, the list still shows the root's files.
    {"EditedByHand", "", "P:\\Holida", false, "x.bmp", "P:\\Holida", "x.bmp"},
};

class EditImageFieldTest : public EditImageTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(EditImageFieldTest, TheFileIsTheCurrentDirectorysPickedFile) {
  const FieldCase& c = GetParam();
  SetEditor(editor_);
  StartIn(dir_ / "pics" / c.start);
  RunProgram([this, &c] {
    if (c.typed != nullptr) {
      SetDlgItemTextA(Form(), IDC_DIRECTORY, c.typed);
      Settle();
    }
    if (c.refresh) {
      QTest::mouseClick(Widget(Control(IDC_REFRESH)), Qt::LeftButton);
      Settle();
    }
    ClickEntry(IDC_BMPLIST, c.file);
    ASSERT_EQ(Text(Control(IDC_DIRECTORY)), c.fieldShown);
    ASSERT_TRUE(dialogs_.boxes.empty()) << "the preview showed the file: " << dialogs_.boxes[0].text;
    ClickEditImage();
    EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(c.arg)}}));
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
    // Only the first [PixDeck] counts; a later copy names no editor.
    {"InALaterSection", "(later)"},
    // Relative forms would run a file of the browsed folder (P:\\Holiday).
    {"RelativePath", "bin/probe"},
    {"DotRelativePath", "./probe"},
    {"RootedOnTheCurrentDrive", "\\Holiday\\probe"},
    {"DriveRelative", "P:probe"},
};

class BadLocationTest : public EditImageTest, public testing::WithParamInterface<LocationCase> {};

TEST_P(BadLocationTest, IsToldAndStartsNothingAndChangesNothing) {
  const LocationCase& c = GetParam();
  if (c.location == "(none)") {
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n");
  } else if (c.location == "(later)") {
    WriteSystemProfile("[PixDeck]\n[Drives]\nP=" + (dir_ / "pics").string() + "\n[PixDeck]\nEditor=" + editor_ + "\n");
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
  // The message says the start failed before any program's exec.
  EXPECT_TRUE(Editors(0).empty()) << "nothing was started";
}

INSTANTIATE_TEST_SUITE_P(Locations, BadLocationTest, testing::ValuesIn(kBadLocations),
                         [](const testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

// With nothing selected in the list, the picture in the frame is the one
// to edit; with none there either, the user is told and nothing starts.
struct UnselectedCase {
  const char* name;
  const char* picked;  // clicked in P:\Holiday first, or null
  enum class Then { refresh, otherDrive, nothing } then;
  const char* arg;  // what the editor gets, below the pictures' folder; null: nothing starts
};

void PrintTo(const UnselectedCase& c, std::ostream* os) { *os << c.name; }

const UnselectedCase kUnselected[] = {
    {"AfterRefreshThePictureShown", "sea.bmp", UnselectedCase::Then::refresh, "Holiday/sea.bmp"},
    {"OnAnotherDriveThePictureShown", "sea.bmp", UnselectedCase::Then::otherDrive, "Holiday/sea.bmp"},
    {"NoPictureShownIsTold", nullptr, UnselectedCase::Then::nothing, nullptr},
};

class UnselectedTest : public EditImageTest, public testing::WithParamInterface<UnselectedCase> {};

TEST_P(UnselectedTest, EditsThePictureShownOrSaysThereIsNone) {
  const UnselectedCase& c = GetParam();
  SetEditor(editor_);
  StartIn(dir_ / "pics" / "Holiday");
  RunProgram([this, &c] {
    if (c.picked) ClickEntry(IDC_BMPLIST, c.picked);
    if (c.then == UnselectedCase::Then::refresh) {
      QTest::mouseClick(Widget(Control(IDC_REFRESH)), Qt::LeftButton);
      Settle();
    } else if (c.then == UnselectedCase::Then::otherDrive) {
      DoubleClickEntry(IDC_DIRLIST, "[-c-]");
      ASSERT_EQ(CurrentDirectory(), "C:\\");
    }
    ASSERT_EQ(Selected(IDC_BMPLIST), "");
    ASSERT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text;
    ClickEditImage();
    if (c.arg) {
      EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(c.arg)}}));
      EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
      return;
    }
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, "There is no picture to edit.\nPick a file in the BMP Files list first.");
    EXPECT_EQ(dialogs_.boxes[0].caption, "PixDeck");
    EXPECT_EQ(dialogs_.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  });
  if (!c.arg) {
    EXPECT_TRUE(Editors(0).empty()) << "nothing was started";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnselectedTest, testing::ValuesIn(kUnselected),
                         [](const testing::TestParamInfo<UnselectedCase>& info) { return info.param.name; });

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

// Past 255 bytes the directory, the path and the command line go whole,
// so the editor still opens the file that was picked: with the folder's
// path within 255 bytes and the file's beyond, and with both beyond.
TEST_F(EditImageTest, APathLongerThanItsAreaGoesWhole) {
  const std::string name = std::string(30, 'n') + ".bmp";
  for (const std::string& deep : {std::string(120, 'd') + "/" + std::string(110, 'e'),
                                  std::string(120, 'd') + "/" + std::string(110, 'e') + "/" + std::string(40, 'g')}) {
    fs::create_directories(dir_ / "pics" / deep);
    MakeFile("pics/" + deep + "/" + name, Picture());
    SetEditor(editor_);
    RunProgram([this, &deep, &name] {
      std::string field = "P:\\" + deep;
      std::replace(field.begin(), field.end(), '/', '\\');
      SetDlgItemTextA(Form(), IDC_DIRECTORY, field.c_str());
      Settle();
      ASSERT_EQ(CurrentDirectory(), field);
      ClickEntry(IDC_BMPLIST, name);
      ForgetEditors();
      ClickEditImage();
      ASSERT_GT(field.size() + 1 + name.size(), 255u);
      EXPECT_EQ(Editors(1), (std::vector<Args>{{Host(deep + "/" + name)}}));
      EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
    });
  }
}

// The editor named by a bare name on PATH, with a folder of the same name
// and a trailing blank planted in the browsed folder, holding a program
// named like the picture: the editor runs, on the picture.
TEST_F(EditImageTest, AProgramPlantedInTheBrowsedFolderNeverRuns) {
  SetEditor("pixdeck-test-editor");
  RunProgram([this] {
    ASSERT_EQ(Text(Control(IDC_DIRECTORY)), "");
    ClickEntry(IDC_BMPLIST, "x.bmp");
    ClickEditImage();
    EXPECT_EQ(Editors(1), (std::vector<Args>{{Host("x.bmp")}}));
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
  });
}

// A bare name is its first word, found in PATH's order: a file named after
// the whole location, planted in a folder of PATH before or after the
// user's own, never runs instead of the user's editor.
TEST_F(EditImageTest, AFileNamedAfterTheWholeLocationOnPathNeverRuns) {
  fs::create_directories(dir_ / "shared");
  MakeEditor("shared/pixdeck-test-editor -n");
  const std::string shared = (dir_ / "shared").string();
  const std::string own = (dir_ / "path dir").string();
  for (const std::string& path : {own + ":" + oldPath_ + ":" + shared, shared + ":" + own + ":" + oldPath_}) {
    SCOPED_TRACE(path);
    setenv("PATH", path.c_str(), 1);
    SetEditor("pixdeck-test-editor -n");
    RunProgram([this] {
      ForgetEditors();
      ClickEntry(IDC_BMPLIST, "x.bmp");
      ClickEditImage();
      EXPECT_EQ(Editors(1), (std::vector<Args>{{"-n", Host("x.bmp")}}));
      EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
    });
  }
}

// Words after the program are its own options, one argument each, and the
// file follows them whole, as the host path.
TEST_F(EditImageTest, OptionsInTheLocationReachTheEditorOneByOneBeforeTheFile) {
  const struct {
    std::string location;
    Args options;
  } cases[] = {
      {editor_ + " -n", {"-n"}},
      {"pixdeck-test-editor run org.example.Editor", {"run", "org.example.Editor"}},
      {editor_ + "\t--new-window \t -n", {"--new-window", "-n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    SetEditor(c.location);
    RunProgram([this, &c] {
      ForgetEditors();
      ClickEntry(IDC_BMPLIST, "with blank.bmp");
      ClickEditImage();
      Args expected = c.options;
      expected.push_back(Host("with blank.bmp"));
      EXPECT_EQ(Editors(1), std::vector<Args>{expected});
      EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
    });
  }
}

}  // namespace
