// The two lists by keyboard alone: the moving keys select the entry they
// reach (the first included, when nothing is selected yet) and load it as a
// click does; Enter on an entry does what its double-click does; a letter
// reaches a folder or a drive by its name. Nothing the user does clears a
// list's selection: the blank area below the entries, or Ctrl on the entry,
// leaves the picture and the folder as they are.
#include <QListView>

#include <cstdint>
#include <functional>
#include <filesystem>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;

// An 8-bit picture of one colour, wider than any frame: stretched, it
// covers the whole frame.
std::string WidePicture(std::uint32_t rgb) {
  constexpr std::uint32_t kWidth = 2000;  // a row is a multiple of 4 bytes
  constexpr std::uint32_t kOffset = 14 + 40 + 4;
  std::string bmp;
  const auto put = [&bmp](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(value >> (8 * i)));
  };
  bmp += "BM";
  for (std::uint32_t field : {kOffset + kWidth, 0u, kOffset}) put(field, 4);
  put(40, 4);
  put(kWidth, 4);
  put(1, 4);
  put(1, 2);
  put(8, 2);
  for (std::uint32_t field : {0u, kWidth, 0u, 0u, 1u, 0u}) put(field, 4);  // one colour used
  put(rgb, 4);  // blue, green, red, 0
  bmp.append(kWidth, '\0');
  return bmp;
}

class ListKeysTest : public ProgramTest {
 protected:
  // P: pics/  a.bmp (red)  b.bmp (green)  Sub/ c.bmp (blue)
  void SetUp() override {
    ProgramTest::SetUp();
    fs::create_directories(dir_ / "pics" / "Sub");
    MakeFile("pics/a.bmp", WidePicture(kRed));
    MakeFile("pics/b.bmp", WidePicture(kGreen));
    MakeFile("pics/Sub/c.bmp", WidePicture(0x0000FF));
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n");
    StartIn(dir_ / "pics");
  }

  // Covers the frame with a colour that no picture here has.
  static void PaintFrame() {
    HWND frame = Control(IDC_IMAGEVIEW);
    HDC dc = GetDC(frame);
    RECT r{};
    GetClientRect(frame, &r);
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0xFF, 0x00));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(frame, dc);
  }

  static void Press(int listId, Qt::Key key) {
    QTest::keyClick(Widget(Control(listId)), key);
    Settle();
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : dialogs_.boxes) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(ListKeysTest, WithNothingSelectedTheMovingKeysSelectAndLoadTheEntryTheyReach) {
  struct Case {
    const char* name;
    Qt::Key key;
    const char* selected;
    std::uint32_t shown;
  };
  const Case cases[] = {{"Down", Qt::Key_Down, "a.bmp", kRed},
                        {"Up", Qt::Key_Up, "a.bmp", kRed},
                        {"Home", Qt::Key_Home, "a.bmp", kRed},
                        {"End", Qt::Key_End, "b.bmp", kGreen}};
  RunProgram([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SendMessageA(Control(IDC_BMPLIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetFocus(Control(IDC_BMPLIST));
      PaintFrame();
      ASSERT_EQ(Selected(IDC_BMPLIST), "");
      Press(IDC_BMPLIST, c.key);
      EXPECT_EQ(Selected(IDC_BMPLIST), c.selected);
      EXPECT_EQ(FrameCentre(), c.shown);
    }
  });
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListKeysTest, EnterOnTheBmpListsEntryLoadsItAsADoubleClickDoes) {
  RunProgram([] {
    SetFocus(Control(IDC_BMPLIST));
    Press(IDC_BMPLIST, Qt::Key_End);
    ASSERT_EQ(Selected(IDC_BMPLIST), "b.bmp");
    PaintFrame();
    Press(IDC_BMPLIST, Qt::Key_Return);
    EXPECT_EQ(FrameCentre(), kGreen);
    EXPECT_EQ(GetFocus(), Control(IDC_BMPLIST)) << "Enter stays with the list";
  });
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListKeysTest, FoldersAndDrivesAreEnteredByKeyboardAlone) {
  RunProgram([] {
    // At start the list holds the drives.
    SetFocus(Control(IDC_DIRLIST));
    ASSERT_EQ(Entries(IDC_DIRLIST), (std::vector<std::string>{"[-c-]", "[-p-]"}));
    Press(IDC_DIRLIST, Qt::Key_End);
    ASSERT_EQ(Selected(IDC_DIRLIST), "[-p-]");
    Press(IDC_DIRLIST, Qt::Key_Return);
    EXPECT_EQ(CurrentDirectory(), "P:\\");
    ASSERT_EQ(Entries(IDC_DIRLIST).front(), "[Sub]");
    SetFocus(Control(IDC_DIRLIST));
    Press(IDC_DIRLIST, Qt::Key_Down);
    ASSERT_EQ(Selected(IDC_DIRLIST), "[Sub]");
    Press(IDC_DIRLIST, Qt::Key_Return);
    EXPECT_EQ(CurrentDirectory(), "P:\\Sub");
    EXPECT_EQ(Entries(IDC_BMPLIST), (std::vector<std::string>{"c.bmp"}));
    // And back up by [..], the first entry of the new listing.
    SetFocus(Control(IDC_DIRLIST));
    Press(IDC_DIRLIST, Qt::Key_Home);
    ASSERT_EQ(Selected(IDC_DIRLIST), "[..]");
    Press(IDC_DIRLIST, Qt::Key_Enter);
    EXPECT_EQ(CurrentDirectory(), "P:\\");
    EXPECT_EQ(Entries(IDC_BMPLIST), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  });
}

struct KeepCase {
  const char* name;
  std::function<void(QListView*)> act;  // on the list with its entry selected
};

// The blank area below the entries, with the mouse, and the keys that
// would take the entry out of the selection.
const KeepCase kKeepCases[] = {
    {"ClickOnTheBlankArea",
     [](QListView* view) {
       const QPoint blank(view->viewport()->width() / 2, view->viewport()->height() - 3);
       ASSERT_FALSE(view->indexAt(blank).isValid());
       QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, blank);
     }},
    {"DoubleClickOnTheBlankArea",
     [](QListView* view) {
       const QPoint blank(view->viewport()->width() / 2, view->viewport()->height() - 3);
       ASSERT_FALSE(view->indexAt(blank).isValid());
       QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, blank);
     }},
    {"CtrlSpace", [](QListView* view) { QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier); }},
    {"CtrlClickOnTheEntry",
     [](QListView* view) {
       QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                         view->visualRect(view->currentIndex()).center());
     }},
};

TEST_F(ListKeysTest, NothingTheUserDoesClearsTheBmpListsSelection) {
  RunProgram([] {
    auto* view = qobject_cast<QListView*>(Widget(Control(IDC_BMPLIST)));
    ASSERT_NE(view, nullptr);
    ClickEntry(IDC_BMPLIST, "b.bmp");
    ASSERT_EQ(FrameCentre(), kGreen);
    for (const KeepCase& c : kKeepCases) {
      SCOPED_TRACE(c.name);
      SetFocus(Control(IDC_BMPLIST));
      c.act(view);
      Settle();
      EXPECT_EQ(Selected(IDC_BMPLIST), "b.bmp");
      EXPECT_EQ(FrameCentre(), kGreen) << "no black fill, no other picture";
    }
  });
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

TEST_F(ListKeysTest, NothingTheUserDoesClearsTheDirectoryListsSelection) {
  RunProgram([] {
    auto* view = qobject_cast<QListView*>(Widget(Control(IDC_DIRLIST)));
    ASSERT_NE(view, nullptr);
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    ClickEntry(IDC_DIRLIST, "[Sub]");
    for (const KeepCase& c : kKeepCases) {
      SCOPED_TRACE(c.name);
      SetFocus(Control(IDC_DIRLIST));
      c.act(view);
      Settle();
      EXPECT_EQ(Selected(IDC_DIRLIST), "[Sub]");
      EXPECT_EQ(CurrentDirectory(), "P:\\");
      EXPECT_EQ(Entries(IDC_DIRLIST), std::vector<std::string>{"[Sub]"}) << "not listed again";
    }
  });
  EXPECT_TRUE(Boxes().empty());
}

// A letter reaches a drive by its letter and a folder by the name inside
// its brackets, and Enter enters it; in the BMP list it picks a file as a
// click does.
TEST_F(ListKeysTest, ALetterReachesADriveAFolderOrAFileByItsName) {
  RunProgram([] {
    SetFocus(Control(IDC_DIRLIST));
    Press(IDC_DIRLIST, Qt::Key_P);
    EXPECT_EQ(Selected(IDC_DIRLIST), "[-p-]");
    Press(IDC_DIRLIST, Qt::Key_Return);
    EXPECT_EQ(CurrentDirectory(), "P:\\");
    SetFocus(Control(IDC_DIRLIST));
    Press(IDC_DIRLIST, Qt::Key_S);
    EXPECT_EQ(Selected(IDC_DIRLIST), "[Sub]");
    Press(IDC_DIRLIST, Qt::Key_Return);
    EXPECT_EQ(CurrentDirectory(), "P:\\Sub");
    SetFocus(Control(IDC_BMPLIST));
    PaintFrame();
    Press(IDC_BMPLIST, Qt::Key_C);
    EXPECT_EQ(Selected(IDC_BMPLIST), "c.bmp");
    EXPECT_EQ(FrameCentre(), 0x0000FFu);
  });
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
