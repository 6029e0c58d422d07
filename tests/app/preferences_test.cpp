// The Preferences dialog: the editor's location read afresh from WIN.INI at
// every opening, stored whole at OK and never otherwise, with every other
// byte of the profile left as it was.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/app/harness.h"

namespace fs = std::filesystem;

namespace {

enum class CloseBy { OkButton, Enter, CancelButton, Escape, CloseBox };

class PreferencesTest : public ProgramTest {
 protected:
  fs::path WinIni() const { return dir_ / "config" / "pixdeck" / "WIN.INI"; }

  void WriteWinIni(const std::string& bytes) const {
    fs::create_directories(WinIni().parent_path());
    std::ofstream(WinIni(), std::ios::binary) << bytes;
  }
  std::string ReadWinIni() const {
    std::ifstream in(WinIni(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static QLineEdit* Field(HWND dialog) { return qobject_cast<QLineEdit*>(Widget(GetDlgItem(dialog, IDC_EDITOR))); }

  // Opens the dialog with the File menu's command, runs `inside` while it
  // is up and closes it the way given; returns whether it came up.
  static bool Open(CloseBy how, std::function<void(HWND dialog)> inside = {}) {
    auto ran = std::make_shared<bool>(false);
    WhenDialogUp([ran, how, inside](HWND dialog) {
      *ran = true;
      if (inside) inside(dialog);
      Close(dialog, how);
    });
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_FILE_PREFERENCES, 0), 0);
    return *ran;
  }

  // The field's text at an opening closed with Cancel.
  static std::string Shown() {
    auto text = std::make_shared<std::string>();
    EXPECT_TRUE(Open(CloseBy::CancelButton, [text](HWND dialog) { *text = Text(GetDlgItem(dialog, IDC_EDITOR)); }));
    return *text;
  }

  // Replaces the field's text by typing, as the user does.
  static void Type(HWND dialog, const QString& text) {
    QLineEdit* field = Field(dialog);
    SetFocus(GetDlgItem(dialog, IDC_EDITOR));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    // Letters beyond ASCII come as the keyboard layout gives them: a key
    // event carrying the text.
    for (const QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(field, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  static void Close(HWND dialog, CloseBy how) {
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : Widget(dialog);
    switch (how) {
      case CloseBy::OkButton:
        QTest::mouseClick(qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDOK))), Qt::LeftButton);
        break;
      case CloseBy::CancelButton:
        QTest::mouseClick(qobject_cast<QPushButton*>(Widget(GetDlgItem(dialog, IDCANCEL))), Qt::LeftButton);
        break;
      case CloseBy::Enter:
        QTest::keyClick(focused, Qt::Key_Return);
        break;
      case CloseBy::Escape:
        QTest::keyClick(focused, Qt::Key_Escape);
        break;
      case CloseBy::CloseBox:
        Widget(dialog)->close();
        break;
    }
  }
};

TEST_F(PreferencesTest, OpensAtTheOwnersCornerWithOkFocusedAndAnEmptyFieldOnFirstUse) {
  RunProgram([this] {
    EXPECT_TRUE(Open(CloseBy::CancelButton, [](HWND dialog) {
      EXPECT_EQ(Text(dialog), "Preferences");
      EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDITOR)), "");
      EXPECT_FALSE(IsWindowEnabled(MainWindow())) << "modal over the main window";
      EXPECT_EQ(Widget(dialog)->focusWidget(), Widget(GetDlgItem(dialog, IDOK)));

      // Template position (0, 0): the top-left corner of the owner's client area.
      POINT origin{0, 0};
      ClientToScreen(MainWindow(), &origin);
      RECT placed{};
      GetWindowRect(dialog, &placed);
      EXPECT_EQ(placed.left, origin.x);
      EXPECT_EQ(placed.top, origin.y);
      RECT size{0, 0, 278, 68};
      MapDialogRect(dialog, &size);
      RECT client{};
      GetClientRect(dialog, &client);
      EXPECT_EQ(client.right, size.right);
      EXPECT_EQ(client.bottom, size.bottom);
    }));
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
    EXPECT_FALSE(fs::exists(WinIni())) << "Cancel writes nothing, not even an empty profile";

    // OK with the empty field stores the key with an empty value.
    EXPECT_TRUE(Open(CloseBy::OkButton));
    EXPECT_EQ(ReadWinIni(), "[PixDeck]\nEditor=\n");
    EXPECT_EQ(Shown(), "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(WinIni().parent_path()))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"WIN.INI"}) << "no lock or temporary file stays beside it";
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// Every way to close the dialog after an edit: only OK and Enter store,
// and they change the one line; the other bytes of WIN.INI stay as they are.
struct CloseCase {
  const char* name;
  CloseBy how;
  bool stores;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PreferencesCloseTest : public PreferencesTest, public testing::WithParamInterface<CloseCase> {};

const char kWinIniBefore[] =
    "; the system profile\r\n"
    "[Desktop]\r\n"
    "Wallpaper = tiles.bmp \r\n"
    "\r\n"
    "[pixdeck]\r\n"
    "; the editor of the browser\r\n"
    "editor=/usr/bin/old\r\n"
    "Other=1\r\n"
    "[Fonts]\r\n"
    "Editor=not this one\r\n";

TEST_P(PreferencesCloseTest, OnlyOkAndEnterStoreTheEditedText) {
  const CloseCase c = GetParam();
  WriteWinIni(kWinIniBefore);
  RunProgram([this, c] {
    EXPECT_TRUE(Open(c.how, [](HWND dialog) {
      EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDITOR)), "/usr/bin/old");
      Type(dialog, QStringLiteral("/opt/new editor/ed"));
    }));
    std::string expected = kWinIniBefore;
    if (c.stores) expected.replace(expected.find("editor=/usr/bin/old"), 19, "Editor=/opt/new editor/ed");
    EXPECT_EQ(ReadWinIni(), expected);
    EXPECT_EQ(Shown(), c.stores ? "/opt/new editor/ed" : "/usr/bin/old");
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, PreferencesCloseTest,
                         testing::Values(CloseCase{"OkButton", CloseBy::OkButton, true},
                                         CloseCase{"Enter", CloseBy::Enter, true},
                                         CloseCase{"CancelButton", CloseBy::CancelButton, false},
                                         CloseCase{"Escape", CloseBy::Escape, false},
                                         CloseCase{"CloseBox", CloseBy::CloseBox, false}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Set by keyboard alone: Alt+F, P opens the dialog with OK focused, Tab
// reaches the field (OK, Cancel, then the field), Enter stores.
TEST_F(PreferencesTest, SetByKeyboardAlone) {
  RunProgram([this] {
    auto ran = std::make_shared<bool>(false);
    WhenDialogUp([ran](HWND dialog) {
      *ran = true;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), Field(dialog));
      QTest::keyClicks(QApplication::focusWidget(), "/usr/bin/ed");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    MainWidget()->activateWindow();
    ASSERT_TRUE(ActivateAndWait(MainWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    Settle();
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Alt+F opens the File menu";
    QTest::keyClick(menu, Qt::Key_P);
    for (int i = 0; i < 100 && !*ran; ++i) Settle();
    EXPECT_TRUE(*ran);
    EXPECT_EQ(ReadWinIni(), "[PixDeck]\nEditor=/usr/bin/ed\n");
  });
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// Pipes in place of both profiles: the program starts, the dialog shows an
// empty field, OK stores nothing (and says so), and the program ends
// normally with the pipes left as they are.
TEST_F(PreferencesTest, PipesAsProfilesNeitherBlockNorBreakTheProgram) {
  fs::create_directories(WinIni().parent_path());
  const fs::path settings = WinIni().parent_path() / "pixdeck.INI";
  ASSERT_EQ(mkfifo(WinIni().c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  const int code = RunProgram([] {
    EXPECT_TRUE(Open(CloseBy::CancelButton, [](HWND dialog) {
      EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDITOR)), "");
      Type(dialog, QStringLiteral("/usr/bin/ed"));
      Close(dialog, CloseBy::OkButton);
    }));
    EXPECT_EQ(Shown(), "");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::is_fifo(WinIni()));
  EXPECT_TRUE(fs::is_fifo(settings));
  EXPECT_EQ(dialogs_.boxes.size(), 1u) << "the location OK could not store is told";
}

// A WIN.INI that cannot take the location, or a location it cannot keep:
// OK tells why and where, and the dialog stays up with the text, so that
// nothing the user typed is lost; Cancel then leaves the profile as it was.
TEST_F(PreferencesTest, ALocationTheProfileDidNotTakeIsToldAndStaysInTheDialog) {
  const std::string before = "[PixDeck]\nEditor=/usr/bin/old\n";
  int heldLock = -1;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    QString typed;  // pasted, as a line break cannot be typed into the field
    const char* why;
  } cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, QStringLiteral("/usr/bin/ed"),
       "it is not a regular file"},
      {"read-only",
       [&](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << before;
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       QStringLiteral("/usr/bin/ed"), "access denied"},
      {"larger than 32 MB",
       [&](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << before;
         fs::resize_file(p, (32u << 20) + 1);  // a hole: no disk is used for it
       },
       QStringLiteral("/usr/bin/ed"), "the file is larger than 32 MB"},
      {"a line break in the location", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << before; },
       QStringLiteral("/usr/bin/ed\n[Drives]"), "the location holds a line break, which the file cannot keep"},
      // Another writer holds the lock throughout, as one stopped mid-write
      // would: the write gives up instead of freezing the dialog.
      {"held by another writer",
       [&](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << before;
         heldLock = ::open((p.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
         ASSERT_GE(heldLock, 0);
         ASSERT_EQ(::flock(heldLock, LOCK_EX), 0);
       },
       QStringLiteral("/usr/bin/ed"), "another program is writing it; try again in a moment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(WinIni().parent_path());
    heldLock = -1;
    c.make(WinIni());
    const fs::file_type kind = fs::status(WinIni()).type();
    const std::uintmax_t size = kind == fs::file_type::regular ? fs::file_size(WinIni()) : 0;
    dialogs_.boxes.clear();
    RunProgram([&] {
      EXPECT_TRUE(Open(CloseBy::CancelButton, [&](HWND dialog) {
        QLineEdit* field = Field(dialog);
        field->selectAll();
        QApplication::clipboard()->setText(c.typed);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(field->text(), c.typed);
        Close(dialog, CloseBy::OkButton);
        Settle();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_EQ(dialogs_.boxes[0].text,
                  "The location of the viewer could not be saved in " + DrivePath(WinIni()) + ": " + c.why + ".");
        EXPECT_EQ(dialogs_.boxes[0].caption, "PixDeck");
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays up";
        EXPECT_EQ(field->text(), c.typed) << "with the text as it was";
      }));
    });
    EXPECT_EQ(fs::status(WinIni()).type(), kind);
    if (kind == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(WinIni()), size);
      std::ifstream in(WinIni(), std::ios::binary);
      std::string head(before.size(), '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      EXPECT_EQ(head, before);
    }
    if (heldLock >= 0) {
      ::close(heldLock);
      fs::remove(WinIni().string() + ".lock");
    }
    fs::permissions(WinIni(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(WinIni());
  }
}

TEST_F(PreferencesTest, AValueChangedOutsideTheProgramShowsAtTheNextOpening) {
  WriteWinIni("[PixDeck]\nEditor=/usr/bin/first\n");
  RunProgram([this] {
    EXPECT_EQ(Shown(), "/usr/bin/first");
    WriteWinIni("[PixDeck]\nEditor=/usr/bin/second\n");
    EXPECT_EQ(Shown(), "/usr/bin/second");
    fs::remove(WinIni());
    EXPECT_EQ(Shown(), "");
  });
}

TEST_F(PreferencesTest, ALongLocationIsStoredWholeAndReadBackCutOnACharacterBoundary) {
  // 254 ASCII letters, then "é" (2 bytes) across the 255-byte cut, then more.
  const QString typed = QString(254, QChar('a')) + QChar(0xE9) + QString(60, QChar('z'));
  const std::string stored = typed.toUtf8().toStdString();
  RunProgram([this, typed, stored] {
    EXPECT_TRUE(Open(CloseBy::OkButton, [typed](HWND dialog) { Type(dialog, typed); }));
    EXPECT_EQ(ReadWinIni(), "[PixDeck]\nEditor=" + stored + "\n");
    EXPECT_EQ(Shown(), std::string(254, 'a'));
    // OK on the cut text stores what the field shows.
    EXPECT_TRUE(Open(CloseBy::OkButton));
    EXPECT_EQ(ReadWinIni(), "[PixDeck]\nEditor=" + std::string(254, 'a') + "\n");
  });
}

// The text goes to the profile exactly as typed, blanks, quotes and letter
// case included; the profile's read trims the blanks around a value, as the
// platform's does, so the next opening shows the text without them.
TEST_F(PreferencesTest, TheTextIsStoredAsTypedAndReadBackTrimmed) {
  const struct {
    QString typed;
    std::string stored;
    std::string shown;
  } cases[] = {
      {QStringLiteral("  /opt/My Editor/ed  "), "  /opt/My Editor/ed  ", "/opt/My Editor/ed"},
      {QStringLiteral("\"C:\\Program Files\\ed.exe\""), "\"C:\\Program Files\\ed.exe\"",
       "\"C:\\Program Files\\ed.exe\""},
      {QString::fromUtf8("/opt/\xC3\xA9" "diteur"), "/opt/\xC3\xA9" "diteur", "/opt/\xC3\xA9" "diteur"},
  };
  RunProgram([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.stored);
      EXPECT_TRUE(Open(CloseBy::OkButton, [&c](HWND dialog) { Type(dialog, c.typed); }));
      EXPECT_EQ(ReadWinIni(), "[PixDeck]\nEditor=" + c.stored + "\n");
      EXPECT_EQ(Shown(), c.shown);
    }
  });
}

// A second [PixDeck] further down, as a merged dotfile leaves it: the
// dialog shows and stores the first section's value only.
TEST_F(PreferencesTest, ALaterSectionOfTheSameNameIsNeitherShownNorWritten) {
  const std::string later = "[pixdeck]\nEditor=/usr/bin/planted\n";
  WriteWinIni("[PixDeck]\nOther=1\n\n[Drives]\n\n" + later);
  RunProgram([&] {
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Open(CloseBy::OkButton, [](HWND dialog) { Type(dialog, QStringLiteral("/usr/bin/ed")); }));
    EXPECT_EQ(ReadWinIni(), "[PixDeck]\nOther=1\nEditor=/usr/bin/ed\n\n[Drives]\n\n" + later);
    EXPECT_EQ(Shown(), "/usr/bin/ed");
  });
}

// OK on the text as it was, and an exit with the recent-file list as it
// was, write nothing: both profiles keep their inode and their hard links.
TEST_F(PreferencesTest, StoringWhatIsStoredAlreadyLeavesTheProfilesAlone) {
  const fs::path settings = dir_ / "config" / "pixdeck" / "pixdeck.INI";
  WriteWinIni("; kept by hand\n[PixDeck]\nEditor=/usr/bin/ed\n");
  std::ofstream(settings, std::ios::binary) << "[Recent File List]\nFile1=C:\\pics\\a.bmp\n";
  fs::create_directories(dir_ / "dotfiles");
  fs::create_hard_link(WinIni(), dir_ / "dotfiles" / "win.ini");
  fs::create_hard_link(settings, dir_ / "dotfiles" / "pixdeck.ini");
  struct stat winBefore {};
  struct stat settingsBefore {};
  ASSERT_EQ(stat(WinIni().c_str(), &winBefore), 0);
  ASSERT_EQ(stat(settings.c_str(), &settingsBefore), 0);
  RunProgram([] {
    EXPECT_TRUE(Open(CloseBy::OkButton,
                     [](HWND dialog) { EXPECT_EQ(Text(GetDlgItem(dialog, IDC_EDITOR)), "/usr/bin/ed"); }));
    EXPECT_TRUE(Open(CloseBy::Enter));
  });
  for (const auto& [path, before] : {std::pair{WinIni(), winBefore}, std::pair{settings, settingsBefore}}) {
    SCOPED_TRACE(path.string());
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_nlink, 2u) << "its hard link was broken";
  }
  EXPECT_EQ(ReadWinIni(), "; kept by hand\n[PixDeck]\nEditor=/usr/bin/ed\n");
}

}  // namespace
