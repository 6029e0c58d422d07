// The application shell of the framework: start-up and its title, the frame
// shrunk to the form, File New and File Open, Save doing nothing, the
// settings file's rules, the recent-file list, the names derived from the
// executable, and runs that start fresh.
#include <sys/stat.h>

#include <filesystem>

#include "framework/AfxMessageBox.h"
#include "framework/CRecentFileList.h"
#include "ui_support.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/profile.h"

namespace fs = std::filesystem;

namespace {

// SendMessage returns after the command has been handled, so a script can read the title, the path
// or the counters on its next line. The command's number goes in the low word and the mark of a
// menu choice in the high one.
void SendCommand(UINT nID) { SendMessageA(MainFrame()->m_hWnd, WM_COMMAND, MAKELONG(nID, CMD_FROM_MENU), 0); }

SIZE ClientSize(HWND hWnd) {
  RECT rc;
  GetClientRect(hWnd, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Drive paths of host files: C: is the host's root.
std::string DrivePath(const std::string& hostPath) { return HostToDrivePath(hostPath); }

// ------------------------------------------------------------ start-up

class StartUpTest : public FrameworkTest {};

TEST_F(StartUpTest, NewDocumentTitleAndTheFormFillingTheShrunkFrame) {
  std::string title;
  SIZE viewClient{}, form{};
  BOOL visible = FALSE;
  int updates = 0;
  // The script runs inside RunFramework, while the windows exist. It copies what it sees into the
  // locals, and the checks are made on those copies after the run has ended.
  theTestApp.script = [&] {
    title = WindowText(MainFrame()->m_hWnd);
    viewClient = ClientSize(MainView()->m_hWnd);
    form = MainView()->GetTotalSize();
    visible = IsWindowVisible(MainFrame()->m_hWnd);
    updates = CTestView::initialUpdates;
  };
  EXPECT_EQ(RunFramework(), 0);
  EXPECT_EQ(title, "Untitled - FwTest");
  EXPECT_TRUE(visible);
  // The one update comes from the empty document made at start-up; the other tests count on from
  // this 1.
  EXPECT_EQ(updates, 1);
  EXPECT_GT(form.cx, 0);
  EXPECT_EQ(viewClient.cx, form.cx);
  EXPECT_EQ(viewClient.cy, form.cy);
}

TEST_F(StartUpTest, ShrinkingToTheFormNeverEnlargesTheFrame) {
  SIZE before{}, after{}, form{};
  theTestApp.script = [&] {
    CTestFrame* frame = MainFrame();
    form = MainView()->GetTotalSize();
    RECT wr;
    frame->GetWindowRect(&wr);
    // Narrower than the form, much taller than it.
    frame->MoveWindow(wr.left, wr.top, form.cx / 2, form.cy * 3, TRUE);
    frame->RecalcLayout(TRUE);
    // The scroll bars follow the new size in the window system's own time.
    PumpMessages();
    before = ClientSize(MainView()->m_hWnd);
    MainView()->ResizeParentToFit(TRUE);
    PumpMessages();
    after = ClientSize(MainView()->m_hWnd);
  };
  EXPECT_EQ(RunFramework(), 0);
  // Confirms that the move really gave a view narrower and taller than the form. Otherwise the two
  // checks below could hold without showing the rule.
  ASSERT_LT(before.cx, form.cx);
  ASSERT_GT(before.cy, form.cy);
  EXPECT_EQ(after.cx, before.cx);
  EXPECT_EQ(after.cy, form.cy);
}

TEST_F(StartUpTest, NamesComeFromTheExecutableAndTheTitleFromTheStringTable) {
  std::string exe, profile, app;
  theTestApp.script = [&] {
    // Copied into strings at once, because these are pointers to text the application holds and
    // the checks come after the run. With VIEWER.EXE as the executable the first two names follow
    // it, while the title stays FwTest.
    exe = AfxGetApp()->m_pszExeName;
    profile = AfxGetApp()->m_pszProfileName;
    app = AfxGetAppName();
    AfxMessageBox("hello");
  };
  EXPECT_EQ(RunFramework("VIEWER.EXE"), 0);
  EXPECT_EQ(exe, "VIEWER");
  EXPECT_EQ(profile, "VIEWER.INI");
  EXPECT_EQ(app, "FwTest");
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].caption, "FwTest");
}

TEST_F(StartUpTest, ASecondRunInTheSameProcessStartsFresh) {
  // The first run leaves behind what could leak into the second: a registered template and a
  // document with a path. A template list that survived would have 2 entries, and a document that
  // survived would put one.bmp in the title.
  std::string file = tempDir_ + "/one.bmp";
  WriteFile(file, "x");
  dialogs_.openAnswer = DrivePath(file);
  theTestApp.script = [] { SendCommand(ID_FILE_OPEN); };
  ASSERT_EQ(RunFramework(), 0);

  std::size_t templates = 0;
  std::string title;
  int updates = 0;
  // The counter is static and outlives a run, so it is set back here to count the second run
  // alone.
  CTestView::initialUpdates = 0;
  theTestApp.script = [&] {
    templates = AfxGetApp()->GetDocTemplates().size();
    title = WindowText(MainFrame()->m_hWnd);
    updates = CTestView::initialUpdates;
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(templates, 1u);
  EXPECT_EQ(title, "Untitled - FwTest");
  EXPECT_EQ(updates, 1);
}

// ------------------------------------------------------ File New and Open

class FileCommandsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    // The base comes first, since the lines below use the folder and the dialogs of the base
    // fixture.
    FrameworkTest::SetUp();
    picture_ = tempDir_ + "/Picture.bmp";
    WriteFile(picture_, "BMcontents");
    dialogs_.openAnswer = DrivePath(picture_);
  }
  std::string picture_;
};

TEST_F(FileCommandsTest, OpenThenNew) {
  std::string openedTitle, openedPath, newTitle, newPath;
  int updatesAfterOpen = 0, updatesAfterNew = 0, serialized = 0;
  theTestApp.script = [&] {
    SendCommand(ID_FILE_OPEN);
    openedTitle = WindowText(MainFrame()->m_hWnd);
    openedPath = MainDoc()->GetPathName().str();
    updatesAfterOpen = CTestView::initialUpdates;
    serialized = CTestDoc::serializeCount;
    SendCommand(ID_FILE_NEW);
    newTitle = WindowText(MainFrame()->m_hWnd);
    newPath = MainDoc()->GetPathName().str();
    updatesAfterNew = CTestView::initialUpdates;
  };
  ASSERT_EQ(RunFramework(), 0);
  ASSERT_EQ(dialogs_.openRequests.size(), 1u);
  EXPECT_EQ(dialogs_.openRequests[0].title, "Open");
  // The filter has zeros inside it, and a string made from the bare literal would stop at the
  // first. The 20 counts 15 characters, a zero, the 3 of the pattern and a zero.
  EXPECT_EQ(dialogs_.openRequests[0].filter, std::string("All Files (*.*)\0*.*\0", 20));
  EXPECT_EQ(dialogs_.openRequests[0].flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
  EXPECT_EQ(openedTitle, "Picture.bmp - FwTest");
  EXPECT_EQ(openedPath, DrivePath(picture_));
  EXPECT_EQ(serialized, 1);
  EXPECT_EQ(updatesAfterOpen, 2);
  EXPECT_EQ(newTitle, "Untitled - FwTest");
  EXPECT_EQ(newPath, "");
  // Start-up, Open and New each bring one initial update, 1 + 1 + 1 = 3. Only Open reads a file,
  // so the document was serialized once.
  EXPECT_EQ(updatesAfterNew, 3);
  EXPECT_TRUE(dialogs_.boxes.empty());
  // The recent-file list kept the opened path.
  char value[300] = "";
  GetPrivateProfileStringA("Recent File List", "File1", "", value, sizeof value, "fwtest.INI");
  EXPECT_EQ(std::string(value), DrivePath(picture_));
}

TEST_F(FileCommandsTest, OpeningTheDocumentsOwnFileAgainOnlyActivatesTheWindow) {
  int updates = 0, serialized = 0;
  theTestApp.script = [&] {
    SendCommand(ID_FILE_OPEN);
    std::string upper = DrivePath(picture_);
    // toupper is undefined for a negative char, which a byte of a non-ASCII path can be, hence the
    // cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dialogs_.openAnswer = upper;
    SendCommand(ID_FILE_OPEN);
    updates = CTestView::initialUpdates;
    serialized = CTestDoc::serializeCount;
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(dialogs_.openRequests.size(), 2u);
  // One update from start-up and one from the first Open. The second Open names the same file in
  // capitals, so it must be matched without regard to case and neither read nor update again.
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(serialized, 1);
}

TEST_F(FileCommandsTest, CancellingTheDialogChangesNothing) {
  // An empty answer stands for the Cancel button in the test's dialogs.
  dialogs_.openAnswer.clear();
  int updates = 0;
  std::string title;
  theTestApp.script = [&] {
    SendCommand(ID_FILE_OPEN);
    updates = CTestView::initialUpdates;
    title = WindowText(MainFrame()->m_hWnd);
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(dialogs_.openRequests.size(), 1u);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(title, "Untitled - FwTest");
  EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(FileCommandsTest, SaveAndSaveAsWriteNothing) {
  theTestApp.script = [&] {
    SendCommand(ID_FILE_OPEN);
    SendCommand(ID_FILE_SAVE);
    SendCommand(ID_FILE_SAVE_AS);
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(ReadFile(picture_), "BMcontents");
  // The single request is that of Open, so Save As showed no file dialog either. The one
  // serialization below is the reading of the picture.
  EXPECT_EQ(dialogs_.openRequests.size(), 1u);
  EXPECT_TRUE(dialogs_.boxes.empty());
  EXPECT_EQ(CTestDoc::serializeCount, 1);
}

struct OpenFailureCase {
  const char* name;
  const char* file;     // under the test's folder
  const char* message;  // with %1 for the file's drive path
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

const OpenFailureCase kOpenFailures[] = {
    {"Missing", "missing.bmp", "Not found: %1."},
    {"MissingFolder", "nofolder/x.bmp", "Not found: %1."},
    {"Directory", "folder", "No access to %1."},
};

class OpenFailure : public FileCommandsTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, ReportsTheCauseAndLeavesTheDocumentAsItWas) {
  // Made for the Directory case. The folder of MissingFolder is left out on purpose, so its path
  // fails one level above the file.
  fs::create_directories(tempDir_ + "/folder");
  std::string target = DrivePath(tempDir_ + "/" + GetParam().file);
  std::string titleAfter, pathAfter;
  int updates = 0;
  theTestApp.script = [&] {
    // Opens a good file first, so the failure that follows has a title, a path and an update count
    // to leave alone. The count stays at 2: start-up and this file.
    SendCommand(ID_FILE_OPEN);  // Picture.bmp
    dialogs_.openAnswer = target;
    SendCommand(ID_FILE_OPEN);
    titleAfter = WindowText(MainFrame()->m_hWnd);
    pathAfter = MainDoc()->GetPathName().str();
    updates = CTestView::initialUpdates;
  };
  ASSERT_EQ(RunFramework(), 0);
  std::string expected = GetParam().message;
  // The message names the file by its drive path, which is known only at run time, so the two
  // characters of %1 are replaced here.
  expected.replace(expected.find("%1"), 2, target);
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, expected);
  EXPECT_EQ(dialogs_.boxes[0].caption, "FwTest");
  // The type also holds the bits for the buttons, so the icon is compared under its mask.
  EXPECT_EQ(dialogs_.boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_EQ(titleAfter, "Picture.bmp - FwTest");
  EXPECT_EQ(pathAfter, DrivePath(picture_));
  EXPECT_EQ(updates, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- settings file

struct SettingsCase {
  const char* name;
  const char* before;  // the settings file at start-up, null for none
  const char* opened;  // a file opened during the run (under C:\), null for none
  const char* after;   // the file after the run, null for none
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// In the rows without an opened file the text after the run equals the text before it, down to
// comments, blank lines and the gap at File2. A run with no settings file and nothing changed must
// not create one.
const SettingsCase kSettings[] = {
    {"NoFileNothingChanged", nullptr, nullptr, nullptr},
    {"File2EmptyKeepsFile3",
     "[Recent File List]\nFile1=C:\\a.bmp\nFile3=C:\\c.bmp\n",
     nullptr,
     "[Recent File List]\nFile1=C:\\a.bmp\nFile3=C:\\c.bmp\n"},
    {"PreviewPagesPassesThrough",
     "[Settings]\nPreviewPages=3\n",
     nullptr,
     "[Settings]\nPreviewPages=3\n"},
    {"OtherSectionsAndCommentsStay",
     "; mine\n[Other]\nKey=Value\n\n[Recent File List]\nFile1=C:\\a.bmp\n",
     nullptr,
     "; mine\n[Other]\nKey=Value\n\n[Recent File List]\nFile1=C:\\a.bmp\n"},
};

class SettingsFileTest : public FrameworkTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileTest, WrittenAtExitByTheRules) {
  const SettingsCase& c = GetParam();
  // Has to be in place before RunFramework, which reads it at start-up. The null case writes
  // nothing, so the run starts without a file.
  if (c.before) WriteFile(SettingsFile(), c.before);
  ASSERT_EQ(RunFramework(), 0);
  if (c.after == nullptr) {
    EXPECT_FALSE(fs::exists(SettingsFile()));
    EXPECT_FALSE(fs::exists(configDir_ + "/pixdeck/fwtest.INI"));
  } else {
    EXPECT_EQ(ReadFile(SettingsFile()), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

struct RecentRunCase {
  const char* name;
  std::vector<const char*> before;  // File1..File4 at start-up ("" for a missing key)
  const char* opened;               // file name opened in the test folder
  std::vector<std::string> after;   // File1..File4 after the run, "%" = the opened file's path
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const RecentRunCase& c, std::ostream* os) { *os << c.name; }

class RecentRunTest : public FrameworkTest, public ::testing::WithParamInterface<RecentRunCase> {};

TEST_P(RecentRunTest, TheOpenedFileGoesFirst) {
  const RecentRunCase& c = GetParam();
  std::string text = "[Recent File List]\n";
  for (std::size_t i = 0; i < c.before.size(); ++i) {
    // A place given as "" gets no line at all, while the number still counts it. The row a, "", c
    // therefore writes File1 and File3 and leaves File2 missing.
    if (*c.before[i]) text += "File" + std::to_string(i + 1) + "=" + c.before[i] + "\n";
  }
  WriteFile(SettingsFile(), text);
  std::string opened = tempDir_ + "/" + c.opened;
  WriteFile(opened, "x");
  dialogs_.openAnswer = DrivePath(opened);
  theTestApp.script = [] { SendCommand(ID_FILE_OPEN); };
  ASSERT_EQ(RunFramework(), 0);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    char value[300] = "";
    GetPrivateProfileStringA("Recent File List", ("File" + std::to_string(i + 1)).c_str(), "", value, sizeof value,
                             "fwtest.INI");
    std::string expected = c.after[i] == "%" ? DrivePath(opened) : c.after[i];
    EXPECT_EQ(std::string(value), expected);
  }
}

// The list has four places. With a to d in them, a new file pushes each one down and d falls out;
// into an empty list it takes the first place and the rest stay empty.
const RecentRunCase kRecentRuns[] = {
    {"IntoAnEmptyList", {"", "", "", ""}, "new.bmp", {"%", "", "", ""}},
    {"FullListDropsTheLast", {"C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp", "C:\\d.bmp"}, "new.bmp",
     {"%", "C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp"}},
    // File2 empty: the list is written up to the hole, File3 stays as it was.
    {"HoleStopsTheWrite", {"C:\\a.bmp", "", "C:\\c.bmp", ""}, "new.bmp", {"%", "C:\\a.bmp", "C:\\c.bmp", ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecentRunTest, ::testing::ValuesIn(kRecentRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkTest, AnOpenedFileAlreadyInTheListMovesUp) {
  std::string opened = tempDir_ + "/b.bmp";
  WriteFile(opened, "x");
  std::string b = DrivePath(opened);
  std::string upperB = b;
  for (char& ch : upperB) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The file already stands second, in capitals. Opening it must find that entry without regard to
  // case, move it to the front in the spelling just opened, and let a move down into its place
  // while c stays third.
  WriteFile(SettingsFile(), "[Recent File List]\nFile1=C:\\a.bmp\nFile2=" + upperB + "\nFile3=C:\\c.bmp\n");
  dialogs_.openAnswer = b;
  theTestApp.script = [] { SendCommand(ID_FILE_OPEN); };
  ASSERT_EQ(RunFramework(), 0);
  std::vector<std::string> got;
  for (int i = 1; i <= 4; ++i) {
    char value[300] = "";
    GetPrivateProfileStringA("Recent File List", ("File" + std::to_string(i)).c_str(), "", value, sizeof value,
                             "fwtest.INI");
    got.push_back(value);
  }
  EXPECT_EQ(got, (std::vector<std::string>{b, "C:\\a.bmp", "C:\\c.bmp", ""}));
}

TEST_F(FrameworkTest, ReadingKeepsLongValuesWholeAndDefaultsMissingKeys) {
  // 303 characters, longer than a buffer of the usual 260-character path limit, so a fixed buffer
  // of that size would cut the value.
  std::string longPath = "C:\\" + std::string(300, 'p');
  WriteFile(SettingsFile(), "[Recent File List]\nFile1=" + longPath + "\n[Settings]\nPreviewPages=7\n");
  // Start at -1, which no check below expects, so a script that never ran cannot pass for a
  // missing key read as 0.
  int length = -1, second = -1, pages = -1;
  theTestApp.script = [&] {
    CRecentFileList& list = *AfxGetApp()->m_pRecentFileList;
    length = list[0].GetLength();
    second = list[1].GetLength();
    pages = AfxGetApp()->m_nNumPreviewPages;
  };
  ASSERT_EQ(RunFramework(), 0);
  EXPECT_EQ(length, static_cast<int>(longPath.size()));
  EXPECT_EQ(second, 0);
  EXPECT_EQ(pages, 7);
}

// ----------------------------------------------------- recent-file list

class RecentFileListTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // These tests use the list without running the framework, so they set up the drives themselves
    // before paths are resolved.
    InitDrives();
  }
  static std::vector<std::string> Names(const CRecentFileList& list) {
    std::vector<std::string> names;
    // GetSize counts places and not files, so a list with room left gives empty strings at its
    // end. The expected lists below include them.
    for (int i = 0; i < list.GetSize(); ++i) names.push_back(list[i].str());
    return names;
  }
};

TEST_F(RecentFileListTest, AddKeepsTheMostRecentFirstWithoutRepeats) {
  CRecentFileList list(0, "Recent File List", "File%d", 3);
  list.Add("C:\\one.bmp");
  list.Add("C:\\two.bmp");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\two.bmp", "C:\\one.bmp", ""}));
  list.Add("c:\\ONE.BMP");  // the same file: moved up, not repeated
  // The entry takes the new spelling, with the drive letter in capitals.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\ONE.BMP", "C:\\two.bmp", ""}));
  list.Add("C:\\three.bmp");
  list.Add("C:\\four.bmp");  // full: the last drops out
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\four.bmp", "C:\\three.bmp", "C:\\ONE.BMP"}));
  list.Add("C:\\dir\\..\\three.bmp");  // compared as full paths
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\three.bmp", "C:\\four.bmp", "C:\\ONE.BMP"}));
  list.Remove(0);
  // Removing the first place closes the gap: the others move up and the last place becomes empty.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\four.bmp", "C:\\ONE.BMP", ""}));
}

TEST_F(RecentFileListTest, AddMakesAFullDrivePath) {
  CRecentFileList list(0, "Recent File List", "File%d", 4);
  // A bare name is completed from the current folder, which belongs to the whole process. The file
  // pic.bmp is never made, so Add must work from the path alone.
  ASSERT_TRUE(SetCurrentDirectoryA(DrivePath(tempDir_).c_str()));
  list.Add("pic.bmp");
  EXPECT_EQ(list[0].str(), DrivePath(tempDir_) + "\\pic.bmp");
}

TEST_F(RecentFileListTest, WritesUpToTheFirstEmptyPlaceOnly) {
  WriteFile(SettingsFile("list"), "[Recent File List]\nFile1=old1\nFile3=old3\n");
  CRecentFileList list(0, "Recent File List", "File%d", 4);
  list.ReadList("list.INI");
  list.Add("C:\\x.bmp");
  list.WriteList("list.INI");
  // Read as old1, empty, old3, the list becomes x, old1, empty, old3 after the Add. Writing stops
  // at the hole, so File3 keeps old3. File1 is replaced where it stands, and File2, which had no
  // line, is added at the end of the section.
  EXPECT_EQ(ReadFile(SettingsFile("list")),
            "[Recent File List]\nFile1=C:\\x.bmp\nFile3=old3\nFile2=old1\n");
}

// Another run wrote the list after this one read it: this run's files go to
// the front of the list as the file holds it at the write, the other run's
// stay behind them, and a file both opened is not repeated.
TEST_F(RecentFileListTest, ThisRunsFilesGoBeforeWhatAnotherRunWroteMeanwhile) {
  WriteFile(SettingsFile("list"), "[Recent File List]\nFile1=C:\\old.bmp\n");
  CRecentFileList mine(0, "Recent File List", "File%d", 4);
  mine.ReadList("list.INI");
  mine.Add("C:\\mine1.bmp");
  mine.Add("C:\\both.bmp");
  mine.Add("C:\\mine2.bmp");

  CRecentFileList other(0, "Recent File List", "File%d", 4);
  other.ReadList("list.INI");
  other.Add("C:\\other.bmp");
  other.Add("C:\\BOTH.BMP");
  other.WriteList("list.INI");

  // Must come after the other list's write, which left BOTH, other, old in the file. This run's
  // mine2, both, mine1 go in front, BOTH is dropped as a repeat, other takes the fourth place and
  // old no longer fits.
  mine.WriteList("list.INI");
  CRecentFileList after(0, "Recent File List", "File%d", 4);
  after.ReadList("list.INI");
  EXPECT_EQ(Names(after), (std::vector<std::string>{"C:\\mine2.bmp", "C:\\both.bmp", "C:\\mine1.bmp",
                                                    "C:\\other.bmp"}));
}

TEST_F(RecentFileListTest, ARunThatOpensNothingLeavesTheFileByteForByte) {
  // A path of nearly 300 characters, and a value whose blanks a read trims.
  const std::string longPath = "C:\\" + std::string(140, 'a') + "\\" + std::string(145, 'b') + ".bmp";
  const std::string text = "[Recent File List]\nFile1=" + longPath + "\nFile2 =  C:\\spaced.bmp  \n";
  WriteFile(SettingsFile("list"), text);
  CRecentFileList list(0, "Recent File List", "File%d", 4);
  list.ReadList("list.INI");
  EXPECT_EQ(list[0].str(), longPath);
  // Nothing was added since the read, so nothing may be written. Writing the values back as read
  // would lose the blanks around the second one and change the file.
  list.WriteList("list.INI");
  EXPECT_EQ(ReadFile(SettingsFile("list")), text);
  // A file opened later moves the long path down whole.
  list.Add("C:\\new.bmp");
  list.WriteList("list.INI");
  CRecentFileList after(0, "Recent File List", "File%d", 4);
  after.ReadList("list.INI");
  EXPECT_EQ(Names(after), (std::vector<std::string>{"C:\\new.bmp", longPath, "C:\\spaced.bmp", ""}));
}

}  // namespace
