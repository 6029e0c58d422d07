// The floor under PixDeck's start: a bare Qt Widgets window with the same
// controls (a menu bar with File and Help, the directory field, two lists,
// the labels, two buttons and the black frame), laid out by hand at the
// program's size, the lists holding what PixDeck's show at its start (the
// drives, the working folder's BMP files, so that both draw their scroll
// bars alike), and nothing else: no settings, no drives, no drawing.
//
// Given rows, it is also the floor under a preview: the BMP list holds them,
// Alt+B reaches it, and the current row's picture, read whole before the
// window shows, is what the frame paints, and nothing else happens on the
// way from the key to the screen. The frame takes the pictures' size; the
// window takes PixDeck's font, and the list its rows of one height.
//
// qt_window [--at X,Y] [NAME[=FRAME.png] ...]   (ends on SIGTERM)
//   --at   the window's place on the screen (no window manager)
//   NAME   a row of the BMP list; FRAME.png the frame it shows, else black
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Paints the picture it was given, as it stands; black without one.
class Frame : public QWidget {
 public:
  explicit Frame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void Show(const QImage* picture) {
    shown_ = picture;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (shown_ == nullptr || shown_->isNull())
      painter.fillRect(rect(), Qt::black);
    else
      painter.drawImage(QPoint(0, 0), *shown_);
  }

 private:
  const QImage* shown_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList names;
  std::vector<QImage> pictures;
  bool placed = false;
  int atX = 0, atY = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--at=", 5) == 0) {
      placed = std::sscanf(argv[i] + 5, "%d,%d", &atX, &atY) == 2;
      if (!placed) {
        std::fprintf(stderr, "qt_window: bad place %s\n", argv[i]);
        return 2;
      }
      continue;
    }
    const char* equals = std::strchr(argv[i], '=');
    names << QString::fromLocal8Bit(argv[i], equals ? static_cast<int>(equals - argv[i]) : -1);
    QImage picture;
    if (equals != nullptr) {
      picture = QImage(QString::fromLocal8Bit(equals + 1)).convertToFormat(QImage::Format_RGB32);
      if (picture.isNull()) {
        std::fprintf(stderr, "qt_window: cannot read %s\n", equals + 1);
        return 1;
      }
    }
    pictures.push_back(picture);
  }
  const bool rows = !names.isEmpty();
  QSize frameSize(462, 193);
  for (const QImage& picture : pictures) {
    if (!picture.isNull()) {
      frameSize = picture.size();
      break;
    }
  }

  QWidget window;
  window.setWindowTitle("Untitled - peer");
  auto* menu = new QMenuBar(&window);
  menu->addMenu("&File")->addAction("E&xit", &app, &QApplication::quit);
  menu->addMenu("&Help")->addAction("&About");
  menu->setGeometry(0, 0, 588, 22);

  auto place = [&](QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(x, y + 22, cx, cy); };
  place(new QLabel("&Directory:", &window), 10, 18, 80, 16);
  place(new QLineEdit(&window), 92, 18, 240, 20);
  place(new QLabel("Di&r/Drive List:", &window), 10, 50, 80, 16);
  auto* dirs = new QListView(&window);
  dirs->setModel(new QStringListModel({"[-c-]", "[-p-]"}, dirs));
  place(dirs, 92, 50, 240, 93);
  place(new QPushButton("&Refresh", &window), 15, 68, 68, 20);
  auto* filesLabel = new QLabel("&BMP Files:", &window);
  place(filesLabel, 340, 22, 66, 16);
  auto* files = new QListView(&window);
  files->setModel(new QStringListModel(
      rows ? names : QDir().entryList({"*.bmp"}, QDir::Files, QDir::Name | QDir::IgnoreCase), files));
  place(files, 409, 22, 159, 121);
  place(new QLabel("Image View:", &window), 10, 160, 80, 16);
  place(new QPushButton("&Edit Image", &window), 6, 178, 78, 22);
  auto* frame = new Frame(&window);
  place(frame, 90, 156, frameSize.width(), frameSize.height());
  if (rows) {
    // Drawn as PixDeck's form draws its lists: the same face and size, and
    // rows of one height, so that a key costs the list what it costs there.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    window.setFont(font);
    files->setUniformItemSizes(true);
    filesLabel->setBuddy(files);
    // The directory field has the focus at first: a blinking caret would
    // keep the window from ever coming to rest for the benchmark to read it.
    QApplication::setCursorFlashTime(0);
    QObject::connect(files->selectionModel(), &QItemSelectionModel::currentChanged, frame,
                     [&](const QModelIndex& current) {
                       const int row = current.row();
                       frame->Show(row >= 0 && row < static_cast<int>(pictures.size()) ? &pictures[row] : nullptr);
                     });
  }
  window.resize(std::max(588, 90 + frameSize.width() + 36), std::max(382, 156 + 22 + frameSize.height() + 11));
  if (placed) window.move(atX, atY);
  window.show();
  return app.exec();
}
