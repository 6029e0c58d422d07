// The About box: modal over the main window at its template position, its
// seven controls, every way to close it, and a second opening.
#include <QPushButton>

#include <memory>

#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"

namespace {

enum class CloseBy { OkButton, Enter, Escape, CloseBox };

struct AboutCase {
  const char* name;
  CloseBy how;
};

void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.name; }

class AboutTest : public ProgramTest, public testing::WithParamInterface<AboutCase> {
 protected:
  struct Seen {
    bool ran = false;
    HWND dialog = nullptr;
  };

  // Opens the About box from the Help menu's command; `inside` runs while
  // it is up, then it is closed the way the case says.
  static Seen OpenAbout(CloseBy how, std::function<void(HWND dialog)> inside) {
    // Shared with the step, which outlives this call when no box comes up.
    auto seen = std::make_shared<Seen>();
    WhenDialogUp([seen, how, inside](HWND dialog) {
      seen->ran = true;
      seen->dialog = dialog;
      inside(dialog);
      Close(dialog, how);
    });
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_APP_ABOUT, 0), 0);
    return *seen;
  }

  static void Close(HWND dialog, CloseBy how) {
    QWidget* widget = Widget(dialog);
    switch (how) {
      case CloseBy::OkButton:
        QTest::mouseClick(qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDOK))), Qt::LeftButton);
        break;
      case CloseBy::Enter:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : widget, Qt::Key_Return);
        break;
      case CloseBy::Escape:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : widget, Qt::Key_Escape);
        break;
      case CloseBy::CloseBox:
        widget->close();
        break;
    }
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

TEST_P(AboutTest, OpensModalAtItsPlaceAndClosesEachWayTwice) {
  const CloseBy how = GetParam().how;
  RunProgram([how] {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(testing::Message() << "opening " << round);
      const Seen seen = OpenAbout(how, [](HWND dialog) {
        EXPECT_EQ(Text(dialog), "About PixDeck");
        EXPECT_FALSE(IsWindowEnabled(MainWindow())) << "the main window is disabled while the box runs";

        // At (34, 22) dialog units from the main window's client origin.
        RECT offset{34, 22, 0, 0};
        MapDialogRect(dialog, &offset);
        POINT origin{0, 0};
        ClientToScreen(MainWindow(), &origin);
        RECT placed{};
        GetWindowRect(dialog, &placed);
        EXPECT_EQ(placed.left, origin.x + offset.left);
        EXPECT_EQ(placed.top, origin.y + offset.top);
        RECT size{0, 0, 247, 197};
        MapDialogRect(dialog, &size);
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
      });
      EXPECT_TRUE(seen.ran);
      EXPECT_FALSE(IsWindow(seen.dialog)) << "the box is gone once the command returns";
      EXPECT_TRUE(IsWindowEnabled(MainWindow())) << "the main window takes input again";
      EXPECT_EQ(Text(MainWindow()), "Untitled - PixDeck");
    }
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutTest,
                         testing::Values(AboutCase{"OkButton", CloseBy::OkButton}, AboutCase{"Enter", CloseBy::Enter},
                                         AboutCase{"Escape", CloseBy::Escape},
                                         AboutCase{"CloseBox", CloseBy::CloseBox}),
                         [](const testing::TestParamInfo<AboutCase>& info) { return std::string(info.param.name); });

using AboutContentTest = ProgramTest;

TEST_F(AboutContentTest, ShowsTheIconTheVersionTheNoticesAndTheOkButton) {
  RunProgram([] {
    WhenDialogUp([](HWND dialog) {
      const std::vector<HWND> controls = GetChildWindows(dialog);
      if (controls.size() != 7u) SendMessageA(dialog, WM_CLOSE, 0, 0);
      ASSERT_EQ(controls.size(), 7u);
      const char* classes[] = {"STATIC", "STATIC", "STATIC", "BUTTON", "STATIC", "STATIC", "STATIC"};
      for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(GetClassNameOf(controls[i]), classes[i]);

      EXPECT_EQ(GetWindowLongPtrA(controls[0], GWL_STYLE) & 0xF, static_cast<LONG_PTR>(SS_ICON));
      EXPECT_EQ(Text(controls[1]), "PixDeck Version 1.0");
      EXPECT_NE(Text(controls[2]).find("1995"), std::string::npos);
      EXPECT_EQ(Lines(Text(controls[2])).size(), 1u);

      // OK: id 1, the default button and the only tab stop.
      EXPECT_EQ(GetDlgCtrlID(controls[3]), IDOK);
      EXPECT_EQ(Text(controls[3]), "OK");
      EXPECT_TRUE(GetWindowLongPtrA(controls[3], GWL_STYLE) & BS_DEFPUSHBUTTON);
      for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ((GetWindowLongPtrA(controls[i], GWL_STYLE) & WS_TABSTOP) != 0, i == 3) << "control " << i + 1;
      }
      // The focus goes to the first tab stop, OK (the window's focus widget
      // is the one that has it while the window is active).
      EXPECT_EQ(Widget(dialog)->focusWidget(), Widget(controls[3]));

      EXPECT_EQ(Lines(Text(controls[4])).size(), 4u) << "the free-program notice";
      EXPECT_EQ(Lines(Text(controls[5])).size(), 3u) << "why it was written";
      // The invitation, a blank line, then the two contact lines.
      const std::vector<std::string> contact = Lines(Text(controls[6]));
      ASSERT_GE(contact.size(), 4u);
      EXPECT_EQ(contact[contact.size() - 3], "");
      EXPECT_NE(contact[contact.size() - 1].find("@example.com"), std::string::npos);

      QTest::mouseClick(qobject_cast<QPushButton*>(Widget(controls[3])), Qt::LeftButton);
    });
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_APP_ABOUT, 0), 0);
    EXPECT_EQ(ModalDialog(), nullptr);
  });
}

}  // namespace
