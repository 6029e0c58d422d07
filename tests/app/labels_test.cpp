// At whatever scale factor the process runs (QT_SCALE_FACTOR, set per run
// by the build), every text of every window and dialog shows whole: each
// label's words and lines fit the label, each button's text its face.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>

#include <map>
#include <memory>

#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"
#include "winapi/user/open_dialog.h"

namespace fs = std::filesystem;

namespace {

// Every control below a window, the ones of its child windows (the form)
// included.
void CollectControls(HWND window, std::vector<HWND>& controls) {
  for (HWND child : GetChildWindows(window)) {
    controls.push_back(child);
    CollectControls(child, controls);
  }
}

// The text as it shows, without its mnemonic marks.
QString Shown(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// The texts of `window` that do not show whole, each with what it needs
// and what it has, in logical pixels.
std::vector<std::string> CutTexts(HWND window) {
  std::vector<std::string> cut;
  std::vector<HWND> controls;
  CollectControls(window, controls);
  const bool openDialog = GetDlgItem(window, user_internal::kOpenFolderList) != nullptr;
  for (HWND control : controls) {
    QWidget* widget = static_cast<QWidget*>(WidgetOf(control));
    if (!widget || !widget->isVisible()) continue;
    // The folder the open dialog shows is a path, shortened to fit by the
    // dialog itself, not a text of its template.
    if (openDialog && GetDlgCtrlID(control) == user_internal::kOpenFolderText) continue;
    const QFontMetricsF metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
      const QString text = Shown(label->text());
      const qreal room = label->contentsRect().width();
      for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > room) {
          cut.push_back(text.toStdString() + ": the word \"" + word.toStdString() + "\" needs " +
                        std::to_string(metrics.horizontalAdvance(word)) + " of " + std::to_string(room));
        }
      }
      // Wrapped into more lines than the label has room for, the last ones
      // do not show.
      if (label->heightForWidth(label->width()) > label->height()) {
        cut.push_back(text.toStdString() + ": needs " + std::to_string(label->heightForWidth(label->width())) +
                      " high of " + std::to_string(label->height()));
      }
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect face = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const QString text = Shown(button->text());
      if (metrics.horizontalAdvance(text) > face.width()) {
        cut.push_back(text.toStdString() + ": needs " + std::to_string(metrics.horizontalAdvance(text)) + " of " +
                      std::to_string(face.width()));
      }
    }
  }
  return cut;
}

// A small well-formed 8-bit picture and one of 24 bits, which has no palette.
std::string Picture(int bitCount) {
  std::string bmp = "BM";
  const auto put = [&bmp](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(value >> (8 * i)));
  };
  const std::uint32_t colours = bitCount == 8 ? 2 : 0;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  for (std::uint32_t field : {offset + 8, 0u, offset, 40u, 2u, 2u}) put(field, 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(bitCount), 2);
  for (std::uint32_t field : {0u, 8u, 0u, 0u, colours, 0u}) put(field, 4);
  for (std::uint32_t i = 0; i < colours; ++i) put(i ? 0xFFFFFF : 0, 4);
  bmp.append(8, '\1');
  return bmp;
}

class LabelsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A folder deep enough that its path is far wider than any field.
    fs::path deep = dir_ / "pics";
    for (int i = 0; i < 6; ++i) deep /= "a rather long folder name " + std::to_string(i);
    fs::create_directories(deep);
    deep_ = deep;
    WriteSystemProfile("[Drives]\nP=" + (dir_ / "pics").string() + "\n[PixDeck]\nEditor=" +
                       (dir_ / "no such editor").string() + "\n");
    MakeFile((deep / "shown.bmp").lexically_relative(dir_).string(), Picture(8));
    MakeFile((deep / "bad.bmp").lexically_relative(dir_).string(), "BM not a picture");
    MakeFile((deep / "true colour.bmp").lexically_relative(dir_).string(), Picture(24));
    StartIn(deep);
    SetShellDialogs(nullptr);
  }

  // Notes the cut texts of each of the `expected` dialogs that come up one
  // after the other while `act` runs, closing each, under `what`.
  void CheckDialogsOf(const std::string& what, int expected, const std::function<void()>& act) {
    auto seen = std::make_shared<int>(0);
    WatchFor(what, expected, seen);
    act();
    Settle();
    EXPECT_EQ(*seen, expected) << what;
  }
  void WatchFor(const std::string& what, int expected, const std::shared_ptr<int>& seen) {
    WhenDialogUp([this, what, expected, seen](HWND dialog) {
      ++*seen;
      cut_[what + " #" + std::to_string(*seen)] = CutTexts(dialog);
      // The next one comes up once this one is gone.
      if (*seen < expected) WatchFor(what, expected, seen);
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
  }

  fs::path deep_;
  std::map<std::string, std::vector<std::string>> cut_;
};

TEST_F(LabelsTest, EveryTextOfEveryWindowShowsWhole) {
  RunProgram([this] {
    cut_["main window"] = CutTexts(MainWindow());
    const auto command = [](UINT id) { SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(id, 0), 0); };
    CheckDialogsOf("Preferences", 1, [&] { command(ID_FILE_PREFERENCES); });
    CheckDialogsOf("About", 1, [&] { command(ID_APP_ABOUT); });
    CheckDialogsOf("Open", 1, [&] { command(ID_FILE_OPEN); });
    CheckDialogsOf("no picture to edit", 1, [] {
      QTest::mouseClick(Widget(Control(IDC_EDITIMAGE)), Qt::LeftButton);
    });
    CheckDialogsOf("a file that is no picture", 1, [] { ClickEntry(IDC_BMPLIST, "bad.bmp"); });
    CheckDialogsOf("a picture without a palette", 2, [] { ClickEntry(IDC_BMPLIST, "true colour.bmp"); });
    ClickEntry(IDC_BMPLIST, "shown.bmp");
    CheckDialogsOf("an editor that is not there", 1, [] {
      QTest::mouseClick(Widget(Control(IDC_EDITIMAGE)), Qt::LeftButton);
    });
  });
  ASSERT_EQ(cut_.size(), 9u);
  for (const auto& [window, cut] : cut_) EXPECT_EQ(cut, std::vector<std::string>{}) << window;
}

}  // namespace
