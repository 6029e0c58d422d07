// One folder or file named on the command line, as a file manager or a
// terminal hands it over: the window starts there, as a double-click on the
// folder or a click on the file would have brought it, and a name that
// cannot be shown is told with the window as without arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlack = 0x000000;

// A 20 x 10 picture of one colour.
std::string Solid(std::uint32_t rgb) {
  dibtest::BmpRecipe recipe;
  recipe.width = 20;
  recipe.height = 10;
  recipe.colours = {RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0}};
  recipe.clrUsed = 1;
  recipe.pixels.assign(dibtest::RowBytes(20, 8) * 10, 0);
  const dibtest::Bytes bytes = dibtest::BuildBmp(recipe);
  return std::string(bytes.begin(), bytes.end());
}

// What the user sees once the program is up.
struct Seen {
  std::string title, field, current;
  Names dirs, bmps;
  std::string selected;
  std::uint32_t centre = 0, corner = 0;  // the frame's pixels
  std::vector<std::string> boxes;
};

class CommandLineTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // P:\ holds top.bmp; P:\Holiday holds two pictures, a picture under a
    // name the list does not show, a broken file and a folder.
    StartInPicturesOnP();
    MakeFile("pics/top.bmp", Solid(kRed));
    fs::create_directories(dir_ / "pics/Holiday/old");
    MakeFile("pics/Holiday/sea.bmp", Solid(kRed));
    MakeFile("pics/Holiday/sky.bmp", Solid(kRed));
    MakeFile("pics/Holiday/scan.dat", Solid(kGreen));
    MakeFile("pics/Holiday/broken.bmp", "BM not a bitmap");
    MakeFile("pics/-dash.bmp", Solid(kGreen));
  }

  Seen Start(const std::vector<std::string>& args, std::function<void()> before = {}) {
    Seen seen;
    dialogs_.boxes.clear();
    // Each run starts where the user started it, whatever the last one left.
    fs::current_path(dir_ / "pics");
    EXPECT_EQ(RunProgramWith(args,
                             [&] {
                               if (before) before();
                               seen = Look();
                             }),
              0);
    for (const MessageBoxRequest& box : dialogs_.boxes) {
      seen.boxes.push_back(box.text);
      EXPECT_EQ(box.caption, "PixDeck");
    }
    return seen;
  }

  static Seen Look() {
    Seen seen;
    seen.title = MainWidget()->windowTitle().toStdString();
    seen.field = Text(Control(IDC_DIRECTORY));
    seen.current = CurrentDirectory();
    seen.dirs = Entries(IDC_DIRLIST);
    seen.bmps = Entries(IDC_BMPLIST);
    seen.selected = Selected(IDC_BMPLIST);
    seen.centre = FrameCentre();
    seen.corner = FrameCorner();
    return seen;
  }
};

// Each name against what the same window shows after the user's own
// double-click on the folder, or click on the file, in a run without it.
TEST_F(CommandLineTest, ANamedFolderOrFileStartsAsTheUsersDoubleClickOrClickWould) {
  // Start-up lists the drives; the drive's entry lists its folders.
  const Seen byHand = Start({}, [] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
  });
  ASSERT_EQ(byHand.current, "P:\\Holiday");
  const Seen clicked = Start({}, [] {
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    DoubleClickEntry(IDC_DIRLIST, "[Holiday]");
    ClickEntry(IDC_BMPLIST, "sky.bmp");
  });
  ASSERT_EQ(clicked.centre, kRed);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string selected;     // in the BMP list; empty for none
    std::uint32_t centre;     // the frame's centre
  };
  const std::string holiday = (dir_ / "pics/Holiday").string();
  const Case cases[] = {
      {"a folder, relative", {"Holiday"}, "", kBlack},
      {"a folder, absolute, with a trailing slash", {holiday + "/"}, "", kBlack},
      {"a folder by a path that climbs", {"Holiday/old/.."}, "", kBlack},
      {"a file", {"Holiday/sky.bmp"}, "sky.bmp", kRed},
      {"a file, absolute", {holiday + "/sky.bmp"}, "sky.bmp", kRed},
      {"a file the list does not show", {"Holiday/scan.dat"}, "", kGreen},
      {"a file after --", {"--", "Holiday/./sky.bmp"}, "sky.bmp", kRed},
  };
  for (const Case& c : cases) {
    const Seen seen = Start(c.args);
    EXPECT_EQ(seen.title, "Untitled - PixDeck") << c.name;
    EXPECT_EQ(seen.current, byHand.current) << c.name;
    EXPECT_EQ(seen.field, byHand.field) << c.name;
    EXPECT_EQ(seen.dirs, byHand.dirs) << c.name;
    EXPECT_EQ(seen.bmps, byHand.bmps) << c.name;
    EXPECT_EQ(seen.selected, c.selected) << c.name;
    EXPECT_EQ(seen.centre, c.centre) << c.name;
    EXPECT_EQ(seen.corner, kBlack) << c.name << ": a small picture is centred";
    EXPECT_TRUE(seen.boxes.empty()) << c.name << ": " << (seen.boxes.empty() ? "" : seen.boxes[0]);
  }
  // A picked file is what the click showed.
  const Seen file = Start({"Holiday/sky.bmp"});
  EXPECT_EQ(file.selected, clicked.selected);
  EXPECT_EQ(file.centre, clicked.centre);
}

// A name that starts with "-" after "--" is a name: the start folder's file.
TEST_F(CommandLineTest, ANameAfterTwoDashesIsAFileEvenWithALeadingDash) {
  const Seen seen = Start({"--", "-dash.bmp"});
  EXPECT_EQ(seen.current, "P:\\");
  EXPECT_EQ(seen.selected, "-dash.bmp");
  EXPECT_EQ(seen.centre, kGreen);
  EXPECT_TRUE(seen.boxes.empty());
}

// A file that is there but no picture: the folder is listed and the preview
// says what a click on it says.
TEST_F(CommandLineTest, ABrokenFileIsListedAndToldAsAClickTellsIt) {
  const Seen seen = Start({"Holiday/broken.bmp"});
  EXPECT_EQ(seen.current, "P:\\Holiday");
  EXPECT_EQ(seen.selected, "broken.bmp");
  EXPECT_EQ(seen.centre, kBlack);
  EXPECT_EQ(seen.boxes, (std::vector<std::string>{"Failed to load Image"}));
}

// Names that cannot be shown: the framework's message for a file that
// cannot be opened, naming it as given, and the window as without arguments.
TEST_F(CommandLineTest, ANameThatCannotBeShownIsToldAndTheWindowStartsAsWithoutOne) {
  ASSERT_EQ(mkfifo((dir_ / "pics/pipe.bmp").c_str(), 0600), 0);
  MakeFile("pics/locked.bmp", Solid(kRed));
  fs::permissions(dir_ / "pics/locked.bmp", fs::perms::none);
  // A folder that may be passed through but not listed.
  fs::create_directories(dir_ / "pics/sealed");
  MakeFile("pics/sealed/in.bmp", Solid(kRed));
  fs::permissions(dir_ / "pics/sealed", fs::perms::owner_exec);
  const Seen plain = Start({});
  ASSERT_EQ(plain.current, "P:\\");
  ASSERT_TRUE(plain.boxes.empty());

  struct Case {
    const char* name;
    std::string arg;
    std::string message;
  };
  std::vector<Case> cases = {
      {"missing", "nope.bmp", "Unable to open nope.bmp: no such file or folder."},
      {"through a file", "top.bmp/x.bmp", "Unable to open top.bmp/x.bmp: no such file or folder."},
      {"empty", "", "Unable to open : no such file or folder."},
      {"a pipe, which would block a read", "pipe.bmp", "An error occurred while reading from pipe.bmp."},
  };
  // The superuser reads every file.
  if (geteuid() != 0) {
    cases.push_back({"unreadable", "locked.bmp", "Unable to open locked.bmp: access denied."});
    cases.push_back({"in a folder that cannot be listed", "sealed/in.bmp", "Unable to open sealed/in.bmp: access denied."});
  }
  for (const Case& c : cases) {
    const Seen seen = Start({c.arg});
    EXPECT_EQ(seen.boxes, (std::vector<std::string>{c.message})) << c.name;
    EXPECT_EQ(seen.current, plain.current) << c.name;
    EXPECT_EQ(seen.field, plain.field) << c.name;
    EXPECT_EQ(seen.dirs, plain.dirs) << c.name;
    EXPECT_EQ(seen.bmps, plain.bmps) << c.name;
    EXPECT_EQ(seen.selected, "") << c.name;
    EXPECT_EQ(seen.centre, kBlack) << c.name;
  }
  fs::permissions(dir_ / "pics/sealed", fs::perms::owner_all);
}

// A place that no drive covers has no name in the namespace: C: mapped to
// a folder of its own leaves the rest of the host out.
TEST_F(CommandLineTest, AFileOnNoDriveIsToldAsMissing) {
  fs::create_directories(dir_ / "cdrive");
  fs::create_directories(dir_ / "elsewhere");
  MakeFile("elsewhere/far.bmp", Solid(kRed));
  WriteSystemProfile("[Drives]\nC=" + (dir_ / "cdrive").string() + "\nP=" + (dir_ / "pics").string() + "\n");
  const std::string far = (dir_ / "elsewhere/far.bmp").string();
  const Seen seen = Start({far});
  EXPECT_EQ(seen.boxes, (std::vector<std::string>{"Unable to open " + far + ": no such file or folder."}));
  EXPECT_EQ(seen.current, "P:\\");
  EXPECT_EQ(seen.centre, kBlack);
}

}  // namespace
