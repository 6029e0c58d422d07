// The commands of the menu and the accelerator keys: where each goes, File
// New and File Open on the one document, Save that never writes, and the
// keys that do nothing.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "app/CPixDeckApp.h"
#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"
#include "framework/CRecentFileList.h"
#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"
#include "winapi/user/resources.h"

namespace fs = std::filesystem;

namespace {

// Base of the suites here. A test queues dialog answers and makes its files, then hands RunProgram
// a body that presses keys or sends commands and checks the result while the program is up. The
// helpers are static because they reach the program through window handles and theApp. Apart from
// ReadAll, they make sense only inside such a body, while there is a main window.
class CommandTest : public ProgramTest {
 protected:
  static QLineEdit* DirectoryField() { return qobject_cast<QLineEdit*>(Widget(Control(IDC_DIRECTORY))); }

  // A key pressed while the directory field has the focus.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The focus is set anew before each key, so a key may follow a command that moved it. A key
    // that the frame lets through therefore meets an edit field, where it would leave a trace.
    SetFocus(Control(IDC_DIRECTORY));
    QTest::keyClick(DirectoryField(), key, modifiers);
    // Callers check the outcome right after the call, with no wait of their own.
    Settle();
  }

  // The helper does not clear the field first. The text often serves as a marker: the view's
  // initial update empties the field, so text that is still there later shows that no such update
  // ran.
  static void TypeIntoDirectory(const char* text) {
    SetFocus(Control(IDC_DIRECTORY));
    QTest::keyClicks(DirectoryField(), text);
    Settle();
  }

  static std::string Title() { return Text(MainWindow()); }
  // Index 0 is the newest entry. A slot with no file reads as an empty string, which the tests use
  // to show that nothing was added.
  static std::string RecentFile(int index) { return (*theApp.m_pRecentFileList)[index].GetString(); }
  static std::string DocumentPath() {
    // The main window is cast without a check, so this holds only while the frame exists. The path
    // is empty for an untitled document.
    return static_cast<CFrameWnd*>(AfxGetMainWnd())->GetActiveDocument()->GetPathName().GetString();
  }

  // Binary mode keeps the bytes as they are, so the result can be compared with what was written.
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(CommandTest, OpenAsksForAnyExistingFileAndTakesIt) {
  const fs::path file = MakeFile("picture.bmp", "any bytes");
  const std::string path = DrivePath(file);
  dialogs_.openAnswers.push_back(path);
  RunProgram([&] {
    Press(Qt::Key_O, Qt::ControlModifier);
    // A failed ASSERT leaves only the lambda: the program still has to end, and the checks after
    // RunProgram still run. Here it also guards the index 0 below.
    ASSERT_EQ(dialogs_.openRequests.size(), 1u);
    const OpenFileRequest& request = dialogs_.openRequests[0];
    EXPECT_EQ(request.title, "Open");
    // One filter: its name, then its pattern.
    std::vector<std::string> filter;
    // The filter is a run of parts that each end in a NUL, with an empty part at the end. For the
    // expected value the first part ends at 15, the second starts at 16 and ends at 19, and at 20
    // the loop stops, on a NUL or at the end of the string.
    for (std::size_t at = 0; at < request.filter.size() && request.filter[at] != '\0';) {
      const std::size_t end = request.filter.find('\0', at);
      filter.push_back(request.filter.substr(at, end - at));
      // A last part without a NUL gives npos: substr then takes the rest of the string, and npos
      // as the next position ends the loop.
      at = end == std::string::npos ? end : end + 1;
    }
    EXPECT_EQ(filter, (std::vector<std::string>{"All Files (*.*)", "*.*"}));
    // The flags are tested one by one, so the request may carry others as well.
    EXPECT_TRUE(request.flags & OFN_HIDEREADONLY);
    EXPECT_TRUE(request.flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(request.owner, MainWindow());

    EXPECT_EQ(Title(), "picture.bmp - PixDeck");
    EXPECT_EQ(DocumentPath(), path);
    EXPECT_EQ(RecentFile(0), path);
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(CommandTest, NewAfterOpenStartsUntitledAgainAndKeepsTheRecentFile) {
  const fs::path file = MakeFile("picture.bmp", "any bytes");
  const std::string path = DrivePath(file);
  dialogs_.openAnswers.push_back(path);
  RunProgram([&] {
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Title(), "picture.bmp - PixDeck");
    TypeIntoDirectory("typed");
    // Makes sure that there is text to lose, or the check for an empty field after Ctrl+N would
    // prove nothing.
    ASSERT_EQ(Text(Control(IDC_DIRECTORY)), "typed");

    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Title(), "Untitled - PixDeck");
    EXPECT_EQ(DocumentPath(), "");
    // The view's initial update ran again: it empties the directory field.
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "");
    EXPECT_EQ(RecentFile(0), path);
  });
}

TEST_F(CommandTest, OpeningTheDocumentsOwnFileOnlyActivatesTheWindow) {
  const std::string first = DrivePath(MakeFile("first.bmp", "1"));
  const std::string second = DrivePath(MakeFile("second.bmp", "2"));
  // The answers are used up in this order, one for each Ctrl+O below.
  dialogs_.openAnswers = {first, first, second};
  RunProgram([&] {
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Title(), "first.bmp - PixDeck");
    TypeIntoDirectory("typed");

    Press(Qt::Key_O, Qt::ControlModifier);  // the same file
    // The second request shows that the dialog did come up, so the unchanged field below is not
    // just the result of a lost key.
    EXPECT_EQ(dialogs_.openRequests.size(), 2u);
    EXPECT_EQ(Title(), "first.bmp - PixDeck");
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "typed") << "the initial update must not run again";

    Press(Qt::Key_O, Qt::ControlModifier);  // another file: the initial update runs
    EXPECT_EQ(Title(), "second.bmp - PixDeck");
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "");
    EXPECT_EQ(RecentFile(0), second);
    EXPECT_EQ(RecentFile(1), first);
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// A drive path of nearly 300 characters goes into the settings file whole at
// exit, and a later run that opens nothing leaves the file as it is.
TEST_F(CommandTest, ALongRecentPathSurvivesTheNextRunWhole) {
  // The length is split over two folders because common file systems limit a single name to 255
  // bytes. Together with the separators and the file name they give 120 + 1 + 120 + 1 + 11 = 253
  // characters, and the path of the test's folder comes on top.
  const fs::path folder = dir_ / std::string(120, 'f') / std::string(120, 'g');
  fs::create_directories(folder);
  // MakeFile takes a path below the test's folder, so the full path is cut back to that form by
  // text alone.
  const fs::path file = MakeFile((folder / "picture.bmp").lexically_relative(dir_).string(), "any bytes");
  const std::string path = DrivePath(file);
  // Guards the premise: if the test's folder had too short a path, the rest would pass without
  // trying a long one.
  ASSERT_GT(path.size(), 259u);
  dialogs_.openAnswers.push_back(path);
  ASSERT_EQ(RunProgram([&] { Press(Qt::Key_O, Qt::ControlModifier); }), 0);
  const fs::path settings = dir_ / "config" / "pixdeck" / "pixdeck.INI";
  const std::string written = ReadAll(settings);
  // The newline belongs to the search: a path that was cut short, or one with something after it,
  // would not match.
  EXPECT_NE(written.find("File1=" + path + "\n"), std::string::npos) << written;

  std::string seen;
  ASSERT_EQ(RunProgram([&] { seen = RecentFile(0); }), 0);
  EXPECT_EQ(seen, path);
  // The whole file is compared, not just the entry, so a rewrite at exit has to give the same
  // bytes.
  EXPECT_EQ(ReadAll(settings), written);
}

TEST_F(CommandTest, CancellingTheOpenDialogChangesNothing) {
  RunProgram([&] {
    TypeIntoDirectory("typed");
    Press(Qt::Key_O, Qt::ControlModifier);  // no answer queued: the user cancels
    // The request shows that the key arrived and the dialog was asked for, so the unchanged state
    // below comes from the cancel.
    EXPECT_EQ(dialogs_.openRequests.size(), 1u);
    EXPECT_EQ(Title(), "Untitled - PixDeck");
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "typed");
    EXPECT_EQ(RecentFile(0), "");
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// Ctrl+O and the recent-file entries on drives mapped to folders of their
// own: the chosen drive path names the file, whichever drive is current.
struct MappedOpen {
  const char* name;
  const char* file;   // below the test's folder
  const char* start;  // the folder the program starts in, below the test's folder
};

// googletest finds this overload through the namespace of the type and prints the case's name in
// place of its raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const MappedOpen& c, std::ostream* os) { *os << c.name; }

class MappedOpenTest : public CommandTest, public testing::WithParamInterface<MappedOpen> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    for (const char* d : {"pics/sub", "other"}) fs::create_directories(dir_ / d);
    // P: and O: are sibling folders, so neither drive holds the other's files. A file directly in
    // the test's folder lies on neither of them, which is what the case on C: needs.
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\nO=" + (dir_ / "other").string() + "\n");
  }
};

TEST_P(MappedOpenTest, OpensTheChosenFileAndItsRecentEntry) {
  const MappedOpen& c = GetParam();
  const fs::path file = MakeFile(c.file, "any bytes");
  // An empty start gives the test's folder itself, outside both mapped folders, so that C: is the
  // current drive.
  StartIn(dir_ / c.start);
  std::string path;
  RunProgram([&] {
    // The variable lives outside the lambda because the second run compares its list with the same
    // path.
    path = DrivePath(file);
    dialogs_.openAnswers.push_back(path);
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Title(), file.filename().string() + " - PixDeck");
    EXPECT_EQ(DocumentPath(), path);
    EXPECT_EQ(RecentFile(0), path);

    // The recent-file entry opens the same file again.
    Press(Qt::Key_N, Qt::ControlModifier);
    // The document has to be untitled again here. Otherwise the title checked after the
    // recent-file command would be right even if that command did nothing.
    ASSERT_EQ(Title(), "Untitled - PixDeck");
    // The message has the form of a menu choice: the command in the low word, 0 in the high word
    // and no control handle.
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_FILE_MRU_FILE1, 0), 0);
    Settle();
    EXPECT_EQ(Title(), file.filename().string() + " - PixDeck");
    EXPECT_EQ(RecentFile(0), path) << "an entry that fails to open leaves the list";
  });
  EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);

  // The next run reads the entry back from the settings file and opens it.
  RunProgram([&] {
    ASSERT_EQ(RecentFile(0), path);
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_FILE_MRU_FILE1, 0), 0);
    Settle();
    // A new run starts with an untitled document, so this title has to come from the entry just
    // chosen.
    EXPECT_EQ(Title(), file.filename().string() + " - PixDeck");
  });
  EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].text);
}

// The cases pair the file's drive with the current one. In OnAnotherMappedDrive, for example, the
// program starts in pics, so P: is current, while the file lies on O:. The names become part of
// the test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Drives, MappedOpenTest,
    testing::Values(MappedOpen{"OnTheCurrentDrive", "pics/pal8.bmp", "pics"},
                    MappedOpen{"InAFolderOfTheCurrentDrive", "pics/sub/pal8.bmp", "pics/sub"},
                    MappedOpen{"OnAnotherMappedDrive", "other/pal8.bmp", "pics"},
                    MappedOpen{"OnAMappedDriveWhileCIsCurrent", "pics/sub/pal8.bmp", ""},
                    MappedOpen{"OnCWhileAMappedDriveIsCurrent", "pal8.bmp", "pics/sub"}),
    [](const testing::TestParamInfo<MappedOpen>& info) { return std::string(info.param.name); });

// A file that cannot be opened brings the message of its cause and leaves
// the document as it was.
struct OpenFailure {
  const char* name;
  const char* message;  // %1 stands for the chosen path
  // A function rather than a path, because the test's folder is not known when the cases are
  // listed. It sets up the obstacle on disk and returns the path to choose; the test calls it
  // before the program starts.
  std::function<fs::path(const fs::path& dir)> make;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class OpenFailureTest : public CommandTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, ReportsTheCauseAndKeepsTheDocument) {
  const std::string good = DrivePath(MakeFile("good.bmp", "bytes"));
  const std::string bad = DrivePath(GetParam().make(dir_));
  // The good file goes first so that the document has a title, a path and a recent entry that the
  // failure could disturb.
  dialogs_.openAnswers = {good, bad};
  RunProgram([&] {
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Title(), "good.bmp - PixDeck");
    TypeIntoDirectory("typed");

    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    std::string expected = GetParam().message;
    // Every message in the table must contain %1: without it find returns npos and replace throws
    // std::out_of_range.
    expected.replace(expected.find("%1"), 2, bad);
    EXPECT_EQ(dialogs_.boxes[0].text, expected);
    EXPECT_EQ(dialogs_.boxes[0].caption, "PixDeck");
    EXPECT_EQ(dialogs_.boxes[0].owner, MainWindow());

    EXPECT_EQ(Title(), "good.bmp - PixDeck");
    EXPECT_EQ(DocumentPath(), good);
    EXPECT_EQ(RecentFile(0), good);
    // The path that failed takes no slot in the list, not even behind the good one.
    EXPECT_EQ(RecentFile(1), "");
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "typed");
  });
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailureTest,
    testing::Values(
        OpenFailure{"Missing", "Unable to open %1: no such file or folder.",
                    [](const fs::path& dir) { return dir / "gone.bmp"; }},
        OpenFailure{"ThroughAFile", "Unable to open %1: no such file or folder.",
                    [](const fs::path& dir) {
                      // The temporary stream is closed at the end of this statement, so the plain
                      // file is on disk before the path through it is returned. The parent of
                      // inner.bmp then exists but is no folder, and the message is the same as for
                      // a missing file.
                      std::ofstream(dir / "plain") << "x";
                      return dir / "plain" / "inner.bmp";
                    }},
        OpenFailure{"Folder", "Unable to open %1: access denied.",
                    [](const fs::path& dir) {
                      // The name exists and looks like a picture, so the cause has to be found in
                      // what it is, not in its absence.
                      fs::create_directory(dir / "folder.bmp");
                      return dir / "folder.bmp";
                    }}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

// Save and Save As have nothing to write: no dialog, and the file that the
// document took keeps its bytes.
class SaveTest : public CommandTest, public testing::WithParamInterface<bool> {
 protected:
  // Save goes by its key. Save As is not among the commands that Routes lists for the menu and the
  // accelerator table, so its message is sent to the window directly.
  static void Save(bool saveAs) {
    if (saveAs) {
      SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_FILE_SAVE_AS, 0), 0);
      Settle();
    } else {
      Press(Qt::Key_S, Qt::ControlModifier);
    }
  }
};

TEST_P(SaveTest, NeverAsksAndNeverWrites) {
  const std::string content = "the picture's own bytes";
  const fs::path file = MakeFile("keep.bmp", content);
  dialogs_.openAnswers.push_back(DrivePath(file));
  const bool saveAs = GetParam();
  RunProgram([&] {
    // An untitled document has no path, so this is where a save would have to ask for a name; the
    // later call covers a document that has a file it could overwrite.
    Save(saveAs);  // untitled
    EXPECT_TRUE(dialogs_.openRequests.empty());

    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Title(), "keep.bmp - PixDeck");
    Save(saveAs);
    // The one request is that of Ctrl+O, so neither save added another.
    EXPECT_EQ(dialogs_.openRequests.size(), 1u);
    EXPECT_EQ(ReadAll(file), content);
    EXPECT_EQ(Title(), "keep.bmp - PixDeck");
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
  // Checked again after the program has ended, so that a write at exit would show too.
  EXPECT_EQ(fs::file_size(file), content.size());
  EXPECT_EQ(ReadAll(file), content);
}

// Bool gives false and then true, named CtrlS and SaveAs.
INSTANTIATE_TEST_SUITE_P(Save, SaveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "SaveAs" : "CtrlS"; });

// Keys of the accelerator table that have no handler on the route: the
// frame takes them, so they never reach the focused directory field.
struct DeadKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const DeadKey& c, std::ostream* os) { *os << c.name; }

class DeadKeyTest : public CommandTest, public testing::WithParamInterface<DeadKey> {};

TEST_P(DeadKeyTest, ChangesNothingInTheFieldOrOnTheClipboard) {
  RunProgram([&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard and the field hold different texts, so each edit command would show: a paste
    // changes the field, a copy changes the clipboard, and a cut changes both.
    clipboard->setText("on the clipboard");
    ASSERT_EQ(clipboard->text().toStdString(), "on the clipboard");
    TypeIntoDirectory("typed text");
    DirectoryField()->selectAll();  // so that copy and cut would have something to take

    Press(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "typed text");
    // Press sets the focus again before the key, and the selection has to outlast both.
    EXPECT_EQ(DirectoryField()->selectedText().toStdString(), "typed text");
    EXPECT_EQ(clipboard->text().toStdString(), "on the clipboard");
    // A key that moved to another pane would leave the text alone and show only here.
    EXPECT_EQ(GetFocus(), Control(IDC_DIRECTORY));
    EXPECT_EQ(Title(), "Untitled - PixDeck");
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
  EXPECT_TRUE(dialogs_.openRequests.empty());
}

// The usual edit commands appear under both their key pairs, such as Ctrl+X and Shift+Delete for
// cut. A line edit acts on many of these keys by itself, so one that slipped past the frame would
// change something.
INSTANTIATE_TEST_SUITE_P(
    Keys, DeadKeyTest,
    testing::Values(DeadKey{"CtrlZ", Qt::Key_Z, Qt::ControlModifier},
                    DeadKey{"CtrlX", Qt::Key_X, Qt::ControlModifier},
                    DeadKey{"CtrlC", Qt::Key_C, Qt::ControlModifier},
                    DeadKey{"CtrlV", Qt::Key_V, Qt::ControlModifier},
                    DeadKey{"AltBackspace", Qt::Key_Backspace, Qt::AltModifier},
                    DeadKey{"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier},
                    DeadKey{"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier},
                    DeadKey{"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier},
                    DeadKey{"F6", Qt::Key_F6, Qt::NoModifier},
                    DeadKey{"ShiftF6", Qt::Key_F6, Qt::ShiftModifier}),
    [](const testing::TestParamInfo<DeadKey>& info) { return std::string(info.param.name); });

// Every command that the menu and the accelerator table carry, and who takes
// it on the route: view, document, frame, application.
enum class Taker { Nobody, Document, Application };

struct Route {
  Taker taker;
  AFX_PMSG handler;  // for the application's commands
};

// The casts bring handlers of different classes to one pointer type, so that they can be compared
// with the one the route reports. A command added to the menu or the accelerator table needs an
// entry here, or ExpectRoute fails for it.
const std::map<UINT, Route>& Routes() {
  static const std::map<UINT, Route> routes = {
      {ID_FILE_NEW, {Taker::Application, static_cast<AFX_PMSG>(&CWinApp::OnFileNew)}},
      {ID_FILE_OPEN, {Taker::Application, static_cast<AFX_PMSG>(&CWinApp::OnFileOpen)}},
      {ID_FILE_SAVE, {Taker::Document, nullptr}},
      {ID_EDIT_UNDO, {Taker::Nobody, nullptr}},
      {ID_EDIT_CUT, {Taker::Nobody, nullptr}},
      {ID_EDIT_COPY, {Taker::Nobody, nullptr}},
      {ID_EDIT_PASTE, {Taker::Nobody, nullptr}},
      {ID_NEXT_PANE, {Taker::Nobody, nullptr}},
      {ID_PREV_PANE, {Taker::Nobody, nullptr}},
      {ID_FILE_PREFERENCES, {Taker::Document, nullptr}},
      {ID_APP_EXIT, {Taker::Application, static_cast<AFX_PMSG>(&CWinApp::OnAppExit)}},
      {ID_APP_ABOUT, {Taker::Application, static_cast<AFX_PMSG>(&CPixDeckApp::OnAppAbout)}},
  };
  return routes;
}

void ExpectRoute(UINT id) {
  SCOPED_TRACE(testing::Message() << "command " << id);
  const auto it = Routes().find(id);
  // Leaves only this function, so the caller's loop goes on to its next command, and the iterator
  // is not used when nothing was found.
  ASSERT_NE(it, Routes().end()) << "a command the test does not know";
  auto* frame = static_cast<CFrameWnd*>(AfxGetMainWnd());
  AFX_CMDHANDLERINFO info{};
  // Given an AFX_CMDHANDLERINFO, OnCmdMsg fills in the target and the handler instead of calling
  // the handler. That is why Exit and About can go through here without ending the program or
  // opening a dialog.
  const BOOL taken = frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
  switch (it->second.taker) {
    case Taker::Nobody:
      EXPECT_FALSE(taken);
      break;
    case Taker::Document:
      EXPECT_TRUE(taken);
      EXPECT_EQ(info.pTarget, frame->GetActiveDocument());
      break;
    case Taker::Application:
      EXPECT_TRUE(taken);
      // The cast makes both sides pointers to the same base class, the type in which the target is
      // reported.
      EXPECT_EQ(info.pTarget, static_cast<CCmdTarget*>(&theApp));
      EXPECT_TRUE(info.pmf == it->second.handler);
      break;
  }
}

// Walks the menu depth first and appends the commands in the order in which the user sees them.
// The submenu test comes first because an item that opens a submenu has no command of its own;
// items with id 0, such as separators, are left out.
void CollectMenuCommands(HMENU menu, std::vector<UINT>& ids) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU popup = GetSubMenu(menu, i)) {
      CollectMenuCommands(popup, ids);
    } else if (UINT id = GetMenuItemID(menu, i); id != 0) {
      ids.push_back(id);
    }
  }
}

TEST_F(CommandTest, EveryMenuItemAndAcceleratorGoesWhereItShould) {
  RunProgram([] {
    std::vector<UINT> menuCommands;
    CollectMenuCommands(GetMenu(MainWindow()), menuCommands);
    // The whole list is compared, so an item that is added, lost or moved fails here.
    EXPECT_EQ(menuCommands, (std::vector<UINT>{ID_FILE_PREFERENCES, ID_APP_EXIT, ID_APP_ABOUT}));
    for (UINT id : menuCommands) ExpectRoute(id);

    const auto& accelerators = ProgramResources().accelerators;
    ASSERT_EQ(accelerators.size(), 1u);
    ASSERT_EQ(accelerators[0].id, IDR_MAINFRAME);
    // The 13 entries are the ten keys of DeadKeyTest together with Ctrl+N, Ctrl+O and Ctrl+S.
    // Several keys may carry the same command, and each entry is looked up for itself.
    EXPECT_EQ(accelerators[0].resource->size(), 13u);
    for (const AcceleratorTemplate& entry : *accelerators[0].resource) ExpectRoute(entry.cmd);
  });
}

// The handled commands, each as the user gives it, with what it visibly does.
TEST_F(CommandTest, HandledCommandsReachTheirHandlers) {
  int code = RunProgram([this] {
    // Ctrl+N: File New runs the view's initial update again.
    TypeIntoDirectory("typed");
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "");

    // Ctrl+O: File Open asks for a file.
    Press(Qt::Key_O, Qt::ControlModifier);
    // No answer is queued, so the dialog counts as cancelled and the document stays untitled.
    EXPECT_EQ(dialogs_.openRequests.size(), 1u);

    auto* bar = MainWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Menus and their items are picked by position, so a new entry ahead of one of them shifts the
    // indexes used below.
    QMenu* fileMenu = bar->actions()[0]->menu();
    QMenu* helpMenu = bar->actions()[1]->menu();

    // Help > About: the About box, modal.
    auto aboutRan = std::make_shared<bool>(false);
    // The callback has to be in place before the trigger, because a modal dialog holds up the
    // trigger until it closes, and this callback is what closes it. The flag is shared so that it
    // stays valid even if the callback runs after the body has returned.
    WhenDialogUp([aboutRan](HWND dialog) {
      *aboutRan = Text(dialog) == "About PixDeck";
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    // Unlike exec, popup returns at once, so the item can be triggered while its menu is open.
    helpMenu->popup(QPoint(0, 0));
    helpMenu->actions()[0]->trigger();
    helpMenu->hide();
    Settle();
    EXPECT_TRUE(*aboutRan);

    // File > Preferences: the Preferences dialog, modal.
    auto preferencesRan = std::make_shared<bool>(false);
    WhenDialogUp([preferencesRan](HWND dialog) {
      *preferencesRan = Text(dialog) == "Preferences";
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    fileMenu->popup(QPoint(0, 0));
    QAction* preferences = fileMenu->actions()[0];
    // Read while the menu is open, in the state in which the user would find the item.
    EXPECT_TRUE(preferences->isEnabled());
    preferences->trigger();
    fileMenu->hide();
    Settle();
    EXPECT_TRUE(*preferencesRan);
    // Both dialogs have to be gone before Exit is tried.
    EXPECT_EQ(ModalDialog(), nullptr);

    // File > Exit: the program ends.
    fileMenu->popup(QPoint(0, 0));
    // Exit is the second command of this menu but its third action: the entry between has no
    // command id, so CollectMenuCommands passes over it, yet it counts among the actions.
    fileMenu->actions()[2]->trigger();
    fileMenu->hide();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(dialogs_.boxes.empty());
}

}  // namespace
