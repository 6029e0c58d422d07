// Names in a legacy code page (an unzip of old Windows files: cp1252's "é"
// is the single byte E9, which is no UTF-8): listed with a visible stand-in
// where their bytes are not UTF-8, and kept by their bytes everywhere else:
// the preview opens them, the folder is entered, Edit Image hands the
// editor the real bytes, the open-file dialog answers with them and the
// recent-file list keeps them. Each entry's bytes travel with it; nothing
// is read back from what shows.
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/bmp_builder.h"
#include "winapi/gdi/gdi.h"
#include "winapi/user/open_dialog.h"

namespace fs = std::filesystem;
using namespace user_internal;

namespace {

// "Café.bmp", "Résumé" and "Été.bmp" as cp1252 spells them.
const std::string kCafe = "Caf\xE9.bmp";
const std::string kResume = "R\xE9sum\xE9";
const std::string kEte = "\xC9t\xE9.bmp";
const QString kStandIn = QString(QChar::ReplacementCharacter);

// A picture of one colour, wider than any frame, so it covers the frame.
std::string WidePicture(std::uint32_t rgb) {
  dibtest::BmpRecipe recipe;
  recipe.width = 2000;
  recipe.height = 1;
  recipe.colours = {RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0}};
  recipe.clrUsed = 1;
  recipe.pixels.assign(dibtest::RowBytes(recipe.width, 8), 0);
  const dibtest::Bytes bytes = dibtest::BuildBmp(recipe);
  return std::string(bytes.begin(), bytes.end());
}

// The editor: writes its arguments, each ending in a zero byte, into the
// FIFO that the test reads, so the test waits for the editor itself.
const char kEditorScript[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$PIXDECK_TEST_FIFO\"\n";

// Message boxes are noted; the open-file dialog is the real one.
class RealOpenDialog : public RecordingDialogs {
 public:
  bool GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) override {
    openRequests.push_back(request);
    return RunOpenDialog(request, request.owner, drivePath);
  }
};

class LegacyNamesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    fs::create_directories(dir_ / "pics" / kResume);
    MakeFile("pics/" + kCafe, WidePicture(0xFF0000));
    MakeFile("pics/" + kResume + "/" + kEte, WidePicture(0x00FF00));
    const fs::path editor = MakeFile("edit", kEditorScript);
    fs::permissions(editor, fs::perms::owner_all);
    fifo_ = dir_ / "args";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    setenv("PIXDECK_TEST_FIFO", fifo_.c_str(), 1);
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n[PixDeck]\nEditor=" + editor.string() + "\n");
    StartIn(dir_ / "pics");
    SetShellDialogs(&real_);
  }
  void TearDown() override {
    unsetenv("PIXDECK_TEST_FIFO");
    ProgramTest::TearDown();
  }

  // What the list shows in a row.
  static QString Shown(int listId, int row) {
    auto* view = qobject_cast<QListView*>(Widget(Control(listId)));
    return view->model()->index(row, 0).data().toString();
  }

  // The editor's arguments, once it has written them: the open of the FIFO
  // returns when the editor opens it, the read ends when it is done.
  std::vector<std::string> EditorArguments() const {
    std::ifstream in(fifo_, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
      args.push_back(all.substr(at, end - at));
    return args;
  }

  RealOpenDialog real_;
  fs::path fifo_;
};

TEST_F(LegacyNamesTest, AreListedWithAStandInAndKeptByTheirBytesEverywhere) {
  std::vector<std::string> editor;
  std::string dialogFolder;
  std::vector<std::string> dialogFiles;
  QString dialogShown;
  RunProgram([&] {
    // Listed, shown with a stand-in, previewed by its bytes.
    ASSERT_EQ(Entries(IDC_BMPLIST), std::vector<std::string>{kCafe});
    EXPECT_EQ(Shown(IDC_BMPLIST, 0), "Caf" + kStandIn + ".bmp");
    ClickEntry(IDC_BMPLIST, kCafe);
    EXPECT_EQ(FrameCentre(), 0xFF0000u);

    // The folder is entered, and the directory field names it by its bytes.
    DoubleClickEntry(IDC_DIRLIST, "[-p-]");
    ASSERT_EQ(Entries(IDC_DIRLIST), std::vector<std::string>{"[" + kResume + "]"});
    EXPECT_EQ(Shown(IDC_DIRLIST, 0), "[R" + kStandIn + "sum" + kStandIn + "]");
    DoubleClickEntry(IDC_DIRLIST, "[" + kResume + "]");
    EXPECT_EQ(CurrentDirectory(), "P:\\" + kResume);
    EXPECT_EQ(Text(Control(IDC_DIRECTORY)), "P:\\" + kResume);
    EXPECT_EQ(qobject_cast<QLineEdit*>(Widget(Control(IDC_DIRECTORY)))->text(),
              "P:\\R" + kStandIn + "sum" + kStandIn);
    ASSERT_EQ(Entries(IDC_BMPLIST), std::vector<std::string>{kEte});
    ClickEntry(IDC_BMPLIST, kEte);
    EXPECT_EQ(FrameCentre(), 0x00FF00u);

    // Edit Image hands the editor the file's real bytes.
    QTest::mouseClick(qobject_cast<QPushButton*>(Widget(Control(IDC_EDITIMAGE))), Qt::LeftButton);
    Settle();
    editor = EditorArguments();

    // The open-file dialog lists it, and a double-click answers with it.
    WhenDialogUp([&](HWND dialog) {
      dialogFolder = Text(GetDlgItem(dialog, kOpenFolderText));
      dialogFiles = ListBoxEntries(GetDlgItem(dialog, kOpenFileList));
      auto* files = qobject_cast<QListView*>(Widget(GetDlgItem(dialog, kOpenFileList)));
      dialogShown = files->model()->index(0, 0).data().toString();
      QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(files->model()->index(0, 0)).center());
      if (IsWindow(dialog)) SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    QTest::keyClick(MainWidget(), Qt::Key_O, Qt::ControlModifier);
    Settle();
  });
  EXPECT_EQ(editor, std::vector<std::string>{(dir_ / "pics" / kResume / kEte).string()});
  EXPECT_EQ(dialogFolder, "P:\\" + kResume);
  EXPECT_EQ(dialogFiles, std::vector<std::string>{kEte});
  EXPECT_EQ(dialogShown, kStandIn + "t" + kStandIn + ".bmp");
  EXPECT_TRUE(real_.boxes.empty()) << real_.boxes.front().text;

  // The recent-file list keeps the path by its bytes.
  std::ifstream settings(dir_ / "config" / "pixdeck" / "pixdeck.INI", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("File1=P:\\" + kResume + "\\" + kEte + "\n"), std::string::npos) << text;
}

}  // namespace
