// The open-file dialog itself, with no recorder in its place, on drives
// mapped to a folder of the test's own: what it shows, the file it answers
// with, how it moves between folders and drives, what it says of a name
// that names no file, and how it is driven by keyboard alone.
#include <QAccessible>
#include <QListView>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "tests/winapi/kernel/temp_tree.h"
#include "user_test_support.h"
#include "winapi/kernel/drives.h"
#include "winapi/user/open_dialog.h"
#include "winapi/user/shell_dialogs.h"

using namespace user_internal;

namespace {

// The buffer is sized from the window's own text length, so long messages are not cut. For
// "Sea.bmp" the length is 7, the buffer 8 with room for the terminator, and the final resize to
// the copied count brings it back to 7.
std::string Text(HWND hwnd) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<std::string> Entries(HWND dialog, int id) { return ListBoxEntries(GetDlgItem(dialog, id)); }

QWidget* Item(HWND dialog, int id) { return Widget(GetDlgItem(dialog, id)); }

// The user double-clicks the entry `text` of a list of the dialog.
void DoubleClick(HWND dialog, int id, const std::string& text) {
  // The position of the text among the entries serves as the row in the view's model, so both must
  // keep the same order. With duplicates the first one is clicked.
  auto* view = qobject_cast<QListView*>(Item(dialog, id));
  ASSERT_NE(view, nullptr);
  const std::vector<std::string> entries = Entries(dialog, id);
  const auto it = std::find(entries.begin(), entries.end(), text);
  ASSERT_NE(it, entries.end()) << text;
  const QRect place = view->visualRect(view->model()->index(static_cast<int>(it - entries.begin()), 0));
  // The click goes to the viewport, since visualRect() is in viewport coordinates and item views
  // take their mouse input there.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// The user double-clicks the entry in `row` of a list of the dialog.
void DoubleClickRow(HWND dialog, int id, int row) {
  auto* view = qobject_cast<QListView*>(Item(dialog, id));
  ASSERT_NE(view, nullptr);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                     view->visualRect(view->model()->index(row, 0)).center());
}

// A point of a list's blank area, below its entries.
QPoint BlankOf(HWND dialog, int id) {
  auto* view = qobject_cast<QListView*>(Item(dialog, id));
  const QPoint blank(view->viewport()->width() / 2, view->viewport()->height() - 3);
  EXPECT_FALSE(view->indexAt(blank).isValid());
  return blank;
}

std::string SelectedIn(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  return row == LB_ERR ? "" : Entries(dialog, id)[static_cast<std::size_t>(row)];
}

// Replaces what the field holds: it is emptied first, because the keys would otherwise be added to
// a name already there. The text arrives as single key presses, as from a user.
void Type(HWND dialog, const std::string& text) {
  QWidget* field = Item(dialog, kOpenNameField);
  field->setFocus();
  SetDlgItemTextA(dialog, kOpenNameField, "");
  QTest::keyClicks(field, QString::fromStdString(text));
}

// The key goes to whichever widget has the focus, not to a given dialog, so the window meant must
// be active before this is called.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Two levels of modal loop nest in these tests. Open() runs its step inside the loop of the file
// dialog, and ExpectMessage(), called from such a step, does the same for a message box on top of
// it. Both put a watch in place first and then make the call that blocks.
class OpenDialogTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    tree_ = std::make_unique<TempTree>();
    tree_->WriteFile("pics/Sea.bmp", "BM");
    tree_->WriteFile("pics/notes.txt", "n");
    tree_->WriteFile("pics/a&b.bmp", "BM");
    tree_->WriteFile("pics/.hidden.bmp", "BM");
    tree_->WriteFile("pics/Holiday/Beach.BMP", "BM");
    tree_->MakeDir("pics/.secret");
    tree_->WriteFile("other/o.bmp", "BM");
    // A FIFO is neither a regular file nor a folder. It must stay out of the file list, and typing
    // its name must be answered with "not a file".
    ASSERT_EQ(mkfifo(tree_->Path("pics/pipe").c_str(), 0600), 0);
    // The drive letters of the tests come from this file, so it has to be written before
    // InitDrives() runs. P: stands for pics and O: for other.
    tree_->WriteFile("config/pixdeck/WIN.INI",
                     "[Drives]\nP=" + tree_->Path("pics") + "\nO=" + tree_->Path("other") + "\n");
    ASSERT_EQ(::chdir(tree_->Path("pics").c_str()), 0);
    InitDrives();
    SetShellDialogs(nullptr);
    owner_ = CreateTestFrame();
    ActivateWindow(owner_);
  }
  void TearDown() override {
    WindowSystemTest::TearDown();
    // The tree goes before the drives are set up again, so that the second setup no longer finds
    // this test's WIN.INI.
    tree_.reset();
    InitDrives();
  }

  // Runs the dialog as the framework's File Open does and hands `step` the
  // dialog once it is up and has the keys. Returns what the dialog answered.
  BOOL Open(std::function<void(HWND dialog)> step, std::string& chosen, const char* initial = "",
            DWORD flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST) {
    // The watch has to be in place before GetOpenFileNameA, which does not return until the dialog
    // is closed. The step runs during that call, and so each step must end by closing the dialog,
    // by an answer or by cancelling.
    new ShownWatch<HWND>([this] { return DialogOver(owner_); },
                         [step](HWND dialog) {
                           EXPECT_TRUE(WaitUntilActive(Widget(dialog)));
                           step(dialog);
                         });
    // The area starts as all zeros, so the copied initial name is terminated without further work.
    // It is both the name offered to the dialog and the marker that shows whether a cancelled
    // dialog wrote to the area.
    std::string file(4096, '\0');
    std::copy(initial, initial + std::strlen(initial), file.begin());
    // The filter is a list of label and pattern pairs closed by an empty string. The literal's own
    // terminator supplies that last NUL after the written one.
    const char filter[] = "All Files (*.*)\0*.*\0";
    OPENFILENAMEA request{};
    request.hwndOwner = owner_;
    request.lpstrFilter = filter;
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrTitle = "Open";
    request.Flags = flags;
    const BOOL result = GetOpenFileNameA(&request);
    // A watch still pending at this point never saw its dialog, so its step did not run and the
    // checks inside it were skipped.
    EXPECT_EQ(PendingWatch::FailPending(), 0) << "no dialog came up";
    // Assigning from c_str() stops at the first NUL, which cuts the 4096 characters down to the
    // name alone.
    chosen = file.c_str();
    return result;
  }

  // The dialog of ours that runs modally over `owner`.
  static HWND DialogOver(HWND owner) {
    QWidget* modal = QApplication::activeModalWidget();
    HWND hwnd = modal ? WindowFromWidget(modal) : nullptr;
    // The file dialog and a message box share the class "#32770", so the parent tells them apart:
    // asked with the test's frame this finds the file dialog, asked with the file dialog it finds
    // the box above it. While such a box is up, the first question gives nullptr, because only the
    // active modal window is looked at.
    return hwnd && GetClassNameOf(hwnd) == "#32770" && GetParent(hwnd) == owner ? hwnd : nullptr;
  }

  // Does `act`, which brings up a message box over the dialog, and notes
  // the box's text and caption before closing it.
  static void ExpectMessage(HWND dialog, std::function<void()> act, std::string& text, std::string& caption) {
    // As in Open(), the watch comes first, because act() is held up by the box until the watch
    // closes it. Both strings are therefore filled in by the time act() returns.
    new ShownWatch<HWND>([dialog] { return DialogOver(dialog); },
                         [&text, &caption](HWND box) {
                           caption = Text(box);
                           for (HWND child : GetChildWindows(box)) {
                             // Statics without text, such as one that holds only an icon, are
                             // passed over so that they cannot blank the message.
                             if (GetClassNameOf(child) == "STATIC" && !Text(child).empty()) text = Text(child);
                           }
                           SendMessageA(box, WM_CLOSE, 0, 0);
                         });
    act();
    EXPECT_EQ(PendingWatch::FailPending(), 0) << "no message came up";
  }

  std::unique_ptr<TempTree> tree_;
  HWND owner_ = nullptr;
};

TEST_F(OpenDialogTest, ShowsTheCurrentFolderWithItsFilesFoldersAndDrives) {
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog), "Open");
        EXPECT_FALSE(IsWindowEnabled(owner_)) << "the owner waits while the dialog is up";
        EXPECT_EQ(Text(GetDlgItem(dialog, kOpenFolderText)), "P:\\");
        // Hidden names and the FIFO are left out; names in order without
        // regard to case; "&" is a letter of a name.
        EXPECT_EQ(Entries(dialog, kOpenFileList), (std::vector<std::string>{"a&b.bmp", "notes.txt", "Sea.bmp"}));
        EXPECT_EQ(Entries(dialog, kOpenFolderList), (std::vector<std::string>{"[Holiday]", "[-c-]", "[-o-]", "[-p-]"}));
        EXPECT_EQ(Text(GetDlgItem(dialog, kOpenFilterText)), "All Files (*.*)");
        EXPECT_EQ(Text(GetDlgItem(dialog, kOpenNameField)), "Sea.bmp") << "the name the caller offered";
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOpenNameField));
        // No read-only check box: the only buttons are OK and Cancel.
        std::vector<std::string> buttons;
        for (HWND child : GetChildWindows(dialog))
          if (GetClassNameOf(child) == "BUTTON") buttons.push_back(Text(child));
        EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Cancel"}));
        // A screen reader names each control by its label.
        const std::pair<int, const char*> names[] = {
            {kOpenNameField, "File name:"}, {kOpenFileList, "Files:"}, {kOpenFolderList, "Folders:"}};
        for (const auto& [id, name] : names) {
          QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Item(dialog, id));
          ASSERT_NE(iface, nullptr);
          EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), name);
        }
        Key(Qt::Key_Escape);
      },
      chosen, "Sea.bmp"));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// One way to pick a file. The function is run as the step of Open(), so it must leave the dialog
// accepted; the path is the full drive path expected back.
struct ChooseCase {
  const char* name;
  std::function<void(HWND)> act;
  const char* chosen;
};

// Lets a failing case be printed by its name, as the function member has no readable form.
void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.name; }

class OpenDialogChooseTest : public OpenDialogTest, public testing::WithParamInterface<ChooseCase> {};

TEST_P(OpenDialogChooseTest, AnswersWithTheFileAsADrivePath) {
  std::string chosen;
  EXPECT_TRUE(Open(GetParam().act, chosen));
  EXPECT_EQ(chosen, GetParam().chosen);
  char current[1024] = {};
  // Checked after every way of choosing, including the one that walks the dialog into Holiday: the
  // dialog's folder and the process's current directory are separate things.
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(current, "P:\\") << "the dialog leaves the current directory alone";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OpenDialogChooseTest,
    testing::Values(
        ChooseCase{"TypedAndEnter", [](HWND d) { Type(d, "Sea.bmp"); Key(Qt::Key_Return); }, "P:\\Sea.bmp"},
        ChooseCase{"OtherLettersAndOk",
                   [](HWND d) {
                     // Names are matched without regard to case, but the answer carries the
                     // spelling on disk: "SEA.BMP" comes back as "P:\Sea.bmp".
                     Type(d, "SEA.BMP");
                     QTest::mouseClick(Item(d, IDOK), Qt::LeftButton);
                   },
                   "P:\\Sea.bmp"},
        ChooseCase{"AmpersandInTheName", [](HWND d) { Type(d, "a&b.bmp"); Key(Qt::Key_Return); }, "P:\\a&b.bmp"},
        ChooseCase{"IntoAFolder", [](HWND d) { Type(d, "holiday\\beach.bmp"); Key(Qt::Key_Return); },
                   "P:\\Holiday\\Beach.BMP"},
        ChooseCase{"RootedWithDots", [](HWND d) { Type(d, "\\Holiday\\..\\notes.txt"); Key(Qt::Key_Return); },
                   "P:\\notes.txt"},
        ChooseCase{"OnAnotherDrive", [](HWND d) { Type(d, "o:/O.BMP"); Key(Qt::Key_Return); }, "O:\\o.bmp"},
        ChooseCase{"DoubleClickOnAFile", [](HWND d) { DoubleClick(d, kOpenFileList, "notes.txt"); },
                   "P:\\notes.txt"},
        ChooseCase{"KeyboardAlone",
                   [](HWND d) {
                     Key(Qt::Key_Tab);  // from the name field to the files
                     // End goes to the last of the three entries, a&b.bmp, notes.txt and Sea.bmp,
                     // which is the one expected in the name field.
                     Key(Qt::Key_End);
                     EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), "Sea.bmp") << "the selection fills the name";
                     Key(Qt::Key_Return);
                   },
                   "P:\\Sea.bmp"},
        ChooseCase{"FolderFirstThenFile",
                   [](HWND d) {
                     DoubleClick(d, kOpenFolderList, "[Holiday]");
                     // Relies on the file list having been refilled by the double-click above;
                     // Beach.BMP is not among the entries of P:\.
                     DoubleClick(d, kOpenFileList, "Beach.BMP");
                   },
                   "P:\\Holiday\\Beach.BMP"}),
    [](const testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.name); });

TEST_F(OpenDialogTest, MovesThroughFoldersAndDrives) {
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND d) {
        const auto folder = [d] { return Text(GetDlgItem(d, kOpenFolderText)); };
        DoubleClick(d, kOpenFolderList, "[Holiday]");
        EXPECT_EQ(folder(), "P:\\Holiday");
        EXPECT_EQ(Entries(d, kOpenFileList), std::vector<std::string>{"Beach.BMP"});
        // Below the root "[..]" leads the list, and Holiday has no folders of its own, so only the
        // drives follow.
        EXPECT_EQ(Entries(d, kOpenFolderList), (std::vector<std::string>{"[..]", "[-c-]", "[-o-]", "[-p-]"}));

        // Back up by keyboard alone: the folders, the first entry, Enter.
        Item(d, kOpenFolderList)->setFocus();
        // Home selects "[..]", the first entry, and Enter then opens it as a double-click would.
        Key(Qt::Key_Home);
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "P:\\");

        // A folder's name, and a path to a folder, typed into the field.
        Type(d, "HOLIDAY");
        // Enter on the name of a folder moves the dialog there instead of answering with it, so
        // the dialog is still up for the next step.
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "P:\\Holiday");
        EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), "") << "the name field is free again";
        Type(d, "o:");
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "O:\\");
        EXPECT_EQ(Entries(d, kOpenFileList), std::vector<std::string>{"o.bmp"});

        // A drive entry opens at that drive's current folder.
        DoubleClick(d, kOpenFolderList, "[-p-]");
        EXPECT_EQ(folder(), "P:\\");

        // A wildcard lists what it matches and stays in the field, also
        // after a folder, where it moves.
        Type(d, "*.TXT");
        Key(Qt::Key_Return);
        EXPECT_EQ(Entries(d, kOpenFileList), std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), "*.TXT");
        // The part before the last backslash picks the folder and the rest is the pattern. The
        // dialog moves to P:\Holiday, keeps "*.txt" in the field and lists nothing, as Beach.BMP
        // is the only file there.
        Type(d, "holiday\\*.txt");
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "P:\\Holiday");
        EXPECT_EQ(Entries(d, kOpenFileList), std::vector<std::string>{});
        EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), "*.txt");
        QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton);
      },
      chosen));
  char current[1024] = {};
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(current, "P:\\") << "the dialog leaves the current directory alone";
}

// A wildcard typed in stays in force from folder to folder, however the
// user moves, and the name field shows it in each: what is listed is what
// the dialog says it lists.
TEST_F(OpenDialogTest, ATypedWildcardShowsInTheNameFieldInEveryFolderItHoldsFor) {
  tree_->WriteFile("pics/alpha/one.bmp", "BM");
  tree_->WriteFile("pics/alpha/one.txt", "t");
  tree_->WriteFile("pics/Holiday/note.txt", "t");
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND d) {
        const auto name = [d] { return Text(GetDlgItem(d, kOpenNameField)); };
        const auto folder = [d] { return Text(GetDlgItem(d, kOpenFolderText)); };
        Type(d, "*.BMP");
        Key(Qt::Key_Return);
        EXPECT_EQ(Entries(d, kOpenFileList), (std::vector<std::string>{"a&b.bmp", "Sea.bmp"}));
        struct Step {
          const char* how;
          std::function<void()> move;
          const char* folder;
          std::vector<std::string> files;
        };
        const Step steps[] = {
            {"TypedFolder", [d] { Type(d, "holiday"); Key(Qt::Key_Return); }, "P:\\Holiday", {"Beach.BMP"}},
            {"TypedPath", [d] { Type(d, "..\\alpha"); Key(Qt::Key_Return); }, "P:\\alpha", {"one.bmp"}},
            {"DoubleClickedParent", [d] { DoubleClick(d, kOpenFolderList, "[..]"); }, "P:\\",
             {"a&b.bmp", "Sea.bmp"}},
            {"DoubleClickedDrive", [d] { DoubleClick(d, kOpenFolderList, "[-o-]"); }, "O:\\", {"o.bmp"}},
        };
        for (const Step& step : steps) {
          SCOPED_TRACE(step.how);
          step.move();
          EXPECT_EQ(folder(), step.folder);
          EXPECT_EQ(Entries(d, kOpenFileList), step.files);
          EXPECT_EQ(name(), "*.BMP");
        }
        EXPECT_EQ(Text(GetDlgItem(d, kOpenFilterText)), "All Files (*.*)") << "the filter's own name";
        // Another wildcard ends it.
        Type(d, "*.*");
        Key(Qt::Key_Return);
        DoubleClick(d, kOpenFolderList, "[-p-]");
        EXPECT_EQ(Entries(d, kOpenFileList), (std::vector<std::string>{"a&b.bmp", "notes.txt", "Sea.bmp"}));
        EXPECT_EQ(name(), "*.*");
        Key(Qt::Key_Escape);
      },
      chosen));
}

// A folder whose name is a drive entry's look is a folder, and a letter
// reaches a folder or a drive by its name, in the dialog's lists as in the
// browser's.
TEST_F(OpenDialogTest, FolderAndDriveEntriesAreKnownByWhatTheyAreNotByTheirText) {
  tree_->WriteFile("pics/-o-/inside.bmp", "BM");
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND d) {
        const auto folder = [d] { return Text(GetDlgItem(d, kOpenFolderText)); };
        ASSERT_EQ(Entries(d, kOpenFolderList),
                  (std::vector<std::string>{"[-o-]", "[Holiday]", "[-c-]", "[-o-]", "[-p-]"}));
        DoubleClickRow(d, kOpenFolderList, 0);
        EXPECT_EQ(folder(), "P:\\-o-");
        EXPECT_EQ(Entries(d, kOpenFileList), std::vector<std::string>{"inside.bmp"});
        ASSERT_EQ(Entries(d, kOpenFolderList), (std::vector<std::string>{"[..]", "[-c-]", "[-o-]", "[-p-]"}));
        DoubleClickRow(d, kOpenFolderList, 2);  // the drive
        EXPECT_EQ(folder(), "O:\\");

        // By keyboard alone: "p" reaches the drive P:, "h" its Holiday.
        Item(d, kOpenFolderList)->setFocus();
        Key(Qt::Key_P);
        EXPECT_EQ(SelectedIn(d, kOpenFolderList), "[-p-]");
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "P:\\");
        Item(d, kOpenFolderList)->setFocus();
        Key(Qt::Key_H);
        EXPECT_EQ(SelectedIn(d, kOpenFolderList), "[Holiday]");
        Key(Qt::Key_Return);
        EXPECT_EQ(folder(), "P:\\Holiday");
        Key(Qt::Key_Escape);
      },
      chosen));
}

// The blank area of either list changes nothing: the entry chosen stays
// chosen, what the user typed stays, and the dialog stays where it is.
TEST_F(OpenDialogTest, TheBlankAreaOfAListChangesNothing) {
  struct Case {
    const char* name;
    int list;
    int row;  // chosen first, with a click
    const char* entry;
    bool twice;  // a double-click on the blank area, else a click
  };
  const Case cases[] = {
      {"FilesClick", kOpenFileList, 2, "Sea.bmp", false},
      {"FilesDoubleClick", kOpenFileList, 2, "Sea.bmp", true},
      {"FoldersClick", kOpenFolderList, 0, "[Holiday]", false},
      {"FoldersDoubleClick", kOpenFolderList, 0, "[Holiday]", true},
  };
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND d) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          auto* view = qobject_cast<QListView*>(Item(d, c.list));
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                            view->visualRect(view->model()->index(c.row, 0)).center());
          ASSERT_EQ(SelectedIn(d, c.list), c.entry);
          Type(d, "notes.txt");
          if (c.twice) {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, BlankOf(d, c.list));
          } else {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, BlankOf(d, c.list));
          }
          EXPECT_EQ(SelectedIn(d, c.list), c.entry);
          EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), "notes.txt");
          EXPECT_EQ(Text(GetDlgItem(d, kOpenFolderText)), "P:\\");
          ASSERT_EQ(DialogOver(owner_), d) << "nothing was opened";
        }
        Key(Qt::Key_Escape);
      },
      chosen));
}

TEST_F(OpenDialogTest, ANameThatNamesNoFileIsToldAndTheDialogStays) {
  struct Case {
    const char* typed;
    const char* path;  // the message's first line
    const char* why;   // a word of its second line
  };
  const Case cases[] = {
      {"nosuch.bmp", "P:\\nosuch.bmp", "no such file"},
      {"Holiday\\nosuch.bmp", "P:\\Holiday\\nosuch.bmp", "no such file"},
      {"nofolder\\x.bmp", "P:\\nofolder\\x.bmp", "no such folder"},
      {"pipe", "P:\\pipe", "not a file"},
      {"Q:\\x.bmp", "Q:\\x.bmp", "no such folder"},
      // A wildcard names no folder, not even one it would match (alpha\x.bmp is there).
      {"al*\\x.bmp", "al*\\x.bmp", "no such file"},
      {"al*\\*.bmp", "al*\\*.bmp", "no such file"},
  };
  tree_->WriteFile("pics/alpha/x.bmp", "BM");
  std::string chosen;
  EXPECT_FALSE(Open(
      [&](HWND d) {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.typed);
          std::string text, caption;
          Type(d, c.typed);
          ExpectMessage(d, [] { Key(Qt::Key_Return); }, text, caption);
          ASSERT_TRUE(WaitUntilActive(Widget(d))) << "the dialog has the keys again";
          EXPECT_EQ(caption, "Open");
          EXPECT_EQ(text.substr(0, text.find('\n')), c.path);
          EXPECT_NE(text.find(c.why), std::string::npos) << text;
          ASSERT_TRUE(IsWindow(d));
          EXPECT_EQ(DialogOver(owner_), d) << "the dialog is still up";
          EXPECT_EQ(Text(GetDlgItem(d, kOpenNameField)), c.typed) << "the name stays to be mended";
          EXPECT_EQ(GetFocus(), GetDlgItem(d, kOpenNameField));
        }
        // A folder that went away after it was listed.
        std::filesystem::remove_all(tree_->Path("pics/Holiday"));
        std::string text, caption;
        ExpectMessage(d, [d] { DoubleClick(d, kOpenFolderList, "[Holiday]"); }, text, caption);
        EXPECT_EQ(text, "P:\\Holiday\nThis folder cannot be opened.");
        EXPECT_EQ(Text(GetDlgItem(d, kOpenFolderText)), "P:\\") << "the dialog stays where it was";
        ASSERT_TRUE(WaitUntilActive(Widget(d)));
        Key(Qt::Key_Escape);
      },
      chosen));
}

TEST_F(OpenDialogTest, ANewNameIsTakenWhenTheFileNeedNotExist) {
  std::string chosen;
  // Without OFN_FILEMUSTEXIST a missing file is accepted. The folder Holiday does exist here, and
  // it is the file alone that is new.
  EXPECT_TRUE(Open(
      [](HWND d) {
        Type(d, "Holiday\\New.bmp");
        Key(Qt::Key_Return);
      },
      chosen, "", OFN_HIDEREADONLY));
  EXPECT_EQ(chosen, "P:\\Holiday\\New.bmp");
}

TEST_F(OpenDialogTest, CancelledByEveryWayLeavesTheAreaAlone) {
  const std::pair<const char*, std::function<void(HWND)>> ways[] = {
      {"Escape", [](HWND) { Key(Qt::Key_Escape); }},
      {"Cancel", [](HWND d) { QTest::mouseClick(Item(d, IDCANCEL), Qt::LeftButton); }},
      {"CloseBox", [](HWND d) { Widget(d)->close(); }},
      {"EnterOnCancel",
       [](HWND d) {
         Item(d, IDCANCEL)->setFocus();
         Key(Qt::Key_Return);
       }},
  };
  for (const auto& entry : ways) {
    SCOPED_TRACE(entry.first);
    // Clang 14 lets no lambda capture a structured binding: the step gets a
    // name of its own.
    const auto& way = entry.second;
    std::string chosen;
    EXPECT_FALSE(Open(
        [&](HWND d) {
          Type(d, "Sea.bmp");
          way(d);
        },
        chosen, "start"));
    EXPECT_EQ(chosen, "start");
  }
}

TEST_F(OpenDialogTest, TabOrderAndMnemonicsReachEveryControl) {
  std::string chosen;
  Open(
      [&](HWND d) {
        // The focus starts in the name field, so five Tabs visit the other four controls and wrap
        // round to it. The order of this array is the tab order itself.
        const int order[] = {kOpenFileList, kOpenFolderList, IDOK, IDCANCEL, kOpenNameField};
        for (int id : order) {
          Key(Qt::Key_Tab);
          EXPECT_EQ(GetFocus(), GetDlgItem(d, id)) << id;
        }
        const std::pair<Qt::Key, int> mnemonics[] = {
            {Qt::Key_L, kOpenFileList}, {Qt::Key_F, kOpenFolderList}, {Qt::Key_N, kOpenNameField}};
        for (const auto& [key, id] : mnemonics) {
          // The edit field and the lists have no caption of their own, so Alt with the letter has
          // to carry the focus from the label to its control.
          Key(key, Qt::AltModifier);
          EXPECT_EQ(GetFocus(), GetDlgItem(d, id)) << id;
        }
        Key(Qt::Key_Escape);
      },
      chosen);
}

}  // namespace
