// The floor under PixDeck's start: a bare Qt Widgets window with the same
// controls (a menu bar with File and Help, the directory field, two lists,
// the labels, two buttons and the black frame), laid out by hand at the
// program's size, the lists holding what PixDeck's show at its start (the
// drives, the working folder's BMP files, so that both draw their scroll
// bars alike), and nothing else: no settings, no drives, no drawing.
// qt_window   (ends on SIGTERM, as the benchmark ends it)
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStringListModel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
  place(new QLabel("&BMP Files:", &window), 340, 22, 66, 16);
  auto* files = new QListView(&window);
  files->setModel(new QStringListModel(
      QDir().entryList({"*.bmp"}, QDir::Files, QDir::Name | QDir::IgnoreCase), files));
  place(files, 409, 22, 159, 121);
  place(new QLabel("Image View:", &window), 10, 160, 80, 16);
  place(new QPushButton("&Edit Image", &window), 6, 178, 78, 22);
  auto* frame = new QWidget(&window);
  frame->setAutoFillBackground(true);
  QPalette black = frame->palette();
  black.setColor(QPalette::Window, Qt::black);
  frame->setPalette(black);
  place(frame, 90, 156, 462, 193);
  window.resize(588, 382);
  window.show();
  return app.exec();
}
