// The real open-file dialog in the running program, on a mapped drive: it
// shows a folder that holds a FIFO and other files without reading any of
// them, answers with the file chosen, and leaves nothing of its own in the
// configuration folder.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "tests/app/harness.h"
#include "winapi/user/open_dialog.h"

namespace fs = std::filesystem;
using namespace user_internal;

namespace {

class OpenDialogTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = dir_ / "shown";
    fs::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "picture.bmp", std::ios::binary) << "BM";
    std::ofstream(folder_ / "notes", std::ios::binary) << "no suffix says what this is";
    ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    // Held open for writing, with bytes waiting, so that a read would
    // neither block nor go unnoticed.
    fifo_ = open((folder_ / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo_, 0);
    ASSERT_EQ(write(fifo_, "0123456789", 10), 10);
    watch_ = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch_, 0);
    ASSERT_GE(inotify_add_watch(watch_, folder_.c_str(), IN_OPEN | IN_ACCESS), 0);
    WriteSystemProfile("[Drives]\nP=" + folder_.string() + "\n");
    // The dialog opens in the program's current directory.
    StartIn(folder_);
    SetShellDialogs(nullptr);
  }
  void TearDown() override {
    if (fifo_ >= 0) close(fifo_);
    if (watch_ >= 0) close(watch_);
    ProgramTest::TearDown();
  }

  // The names of the folder's entries that were opened or read.
  std::set<std::string> Touched() const {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && event->name[0] != '\0') names.insert(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

  fs::path folder_;
  int fifo_ = -1;
  int watch_ = -1;
};

TEST_F(OpenDialogTest, ListsAFolderWithAFifoWithoutReadingAnyFileAndAnswers) {
  std::vector<std::string> files, folders;
  std::string caption, shownFolder, recent;
  std::set<std::string> touched;
  bool ownedByMain = false;
  RunProgram([&] {
    WhenDialogUp([&](HWND dialog) {
      caption = Text(dialog);
      ownedByMain = GetClassNameOf(dialog) == "#32770" && GetParent(dialog) == MainWindow();
      shownFolder = Text(GetDlgItem(dialog, kOpenFolderText));
      files = ListBoxEntries(GetDlgItem(dialog, kOpenFileList));
      folders = ListBoxEntries(GetDlgItem(dialog, kOpenFolderList));
      Widget(dialog)->grab();
      // Before the answer: the document then opens the chosen file itself.
      touched = Touched();
      // The user types the name, in other letters, and presses Enter.
      QWidget* name = Widget(GetDlgItem(dialog, kOpenNameField));
      ASSERT_TRUE(name->hasFocus()) << "the name field has the keys when the dialog comes up";
      QTest::keyClicks(name, "PICTURE.BMP");
      QTest::keyClick(name, Qt::Key_Return);
      if (IsWindow(dialog)) SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    QTest::keyClick(MainWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Text(MainWindow()), "picture.bmp - PixDeck") << "the dialog answered with the chosen file";
  });
  EXPECT_EQ(caption, "Open");
  EXPECT_TRUE(ownedByMain);
  EXPECT_EQ(shownFolder, "P:\\");
  // The two files; like every special file, the FIFO is not listed.
  EXPECT_EQ(files, (std::vector<std::string>{"notes", "picture.bmp"}));
  EXPECT_EQ(folders, (std::vector<std::string>{"[sub]", "[-c-]", "[-p-]"}));
  EXPECT_EQ(touched, std::set<std::string>{}) << "no entry of the folder was opened or read";
  int waiting = 0;
  ASSERT_EQ(ioctl(fifo_, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 10) << "the FIFO's bytes are all still there";

  // Only the program's own stores are in the configuration folder (the
  // profiles' lock files are theirs to keep or not).
  const std::set<std::string> stores = {"pixdeck", "pixdeck/pixdeck.INI", "pixdeck/WIN.INI"};
  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "config")) {
    const std::string name = fs::relative(entry.path(), dir_ / "config").string();
    if (entry.path().extension() != ".lock") left.insert(name);
  }
  for (const std::string& name : left) EXPECT_TRUE(stores.count(name)) << name << " was left behind";
  std::ifstream settings(dir_ / "config" / "pixdeck" / "pixdeck.INI");
  const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("File1=P:\\picture.bmp"), std::string::npos) << "the opened file is in the recent-file list";
}

}  // namespace
