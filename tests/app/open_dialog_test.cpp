// The real open-file dialog in the running program: it shows a folder that
// holds a FIFO and other files without reading any of them, answers with
// the file chosen, and leaves nothing of its own in the configuration folder.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "tests/app/harness.h"

namespace fs = std::filesystem;

namespace {

class OpenDialogTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = dir_ / "shown";
    fs::create_directories(folder_);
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
    previous_ = fs::current_path();
    // The dialog opens in the program's current directory.
    fs::current_path(folder_);
    SetShellDialogs(nullptr);
  }
  void TearDown() override {
    fs::current_path(previous_);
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

  // Runs `step` with the file dialog once it is up and has listed the folder.
  // The model lists in a thread of its own: its rows are looked at each time
  // it says it loaded or added some, never after a time.
  static void WhenListed(std::function<void(QFileDialog*, QFileSystemModel*)> step) {
    const auto dialogUp = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    new ShownWatch<QFileDialog*>(dialogUp, [step](QFileDialog* dialog) {
      auto* model = dialog->findChild<QFileSystemModel*>();
      ASSERT_NE(model, nullptr);
      auto ran = std::make_shared<bool>(false);
      const auto look = [step, dialog, model, ran] {
        // The two files; like every special file, the FIFO is not listed.
        if (*ran || model->rowCount(model->index(dialog->directory().absolutePath())) != 2) return;
        *ran = true;
        QTimer::singleShot(0, dialog, [step, dialog, model] { step(dialog, model); });
      };
      QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, look);
      QObject::connect(model, &QAbstractItemModel::rowsInserted, dialog, look);
      look();
    });
  }

  fs::path folder_;
  fs::path previous_;
  int fifo_ = -1;
  int watch_ = -1;
};

TEST_F(OpenDialogTest, ListsAFolderWithAFifoWithoutReadingAnyFileAndAnswers) {
  std::map<std::string, std::string> types;
  std::set<std::string> touched;
  RunProgram([&] {
    WhenListed([&](QFileDialog* dialog, QFileSystemModel* model) {
      const QModelIndex folder = model->index(dialog->directory().absolutePath());
      for (int row = 0; row < model->rowCount(folder); ++row) {
        // What the view shows of each entry: its icon and its type.
        EXPECT_FALSE(model->data(model->index(row, 0, folder), Qt::DecorationRole).value<QIcon>().isNull());
        types[model->index(row, 0, folder).data().toString().toStdString()] =
            model->index(row, 2, folder).data().toString().toStdString();
      }
      dialog->grab();
      // Before the answer: the document then opens the chosen file itself.
      touched = Touched();
      // The user types the name and presses Enter.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setFocus();
      QTest::keyClicks(name, "picture.bmp");
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::keyClick(MainWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Text(MainWindow()), "picture.bmp - PixDeck") << "the dialog answered with the chosen file";
  });
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"notes", "File"}, {"picture.bmp", "BMP File"}}));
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
  EXPECT_TRUE(left.count("pixdeck/pixdeck.INI")) << "the opened file is in the recent-file list";
  for (const std::string& name : left) EXPECT_TRUE(stores.count(name)) << name << " was left behind";
}

}  // namespace
