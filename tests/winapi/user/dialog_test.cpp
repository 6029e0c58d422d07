// Dialogs from templates: controls in template order with their texts and
// dialog-unit geometry, keyboard order, label mnemonics, and modal runs.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <functional>

#include "user_test_support.h"

namespace {

// Checks dialogs built from templates against Qt's widgets and the Win32 calls that report on
// them. FormTest makes a modeless form in a frame, while the modal tests block in
// DialogBoxIndirectParamA and so work through g_probe: ModalProc finds the probe there, queues its
// act to run inside the modal loop, records the WM_COMMAND that follows and ends the dialog with
// that id. Expected pixels come from MulDiv, which rounds to the nearest whole number, halves up
// for values not below zero: MulDiv(3, 6, 4) is (36 + 4) / 8 = 5 for 4.5.
int MulDiv(int v, int n, int d) { return static_cast<int>((static_cast<long long>(v) * n * 2 + d) / (2LL * d)); }

std::string TextOf(HWND hwnd) {
  char buffer[256];
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

// Only the top left corner is mapped from screen to parent coordinates; the size is the difference
// of the screen edges, which a shift of origin leaves alone.
RECT RectInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT topLeft{r.left, r.top};
  ScreenToClient(GetParent(control), &topLeft);
  return RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
}

class FormTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame(900, 700);
    ASSERT_NE(frame_, nullptr);
    // The 77 is the init parameter that InitDialogCarriesTheInitParameter later looks for in the
    // message log.
    form_ = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_FORM), frame_, LoggingDialogProc, 77);
    ASSERT_NE(form_, nullptr);
    // A form shows when its view says so, as the framework's views do.
    EXPECT_FALSE(IsWindowVisible(form_));
    ShowWindow(form_, SW_SHOW);
    // The keyboard tests send their keys to QApplication::focusWidget(), which is null while no
    // window of the program is active.
    ActivateWindow(frame_);
  }
  HWND frame_ = nullptr;
  HWND form_ = nullptr;
};

TEST_F(FormTest, ControlsComeInTemplateOrderWithTheirClassesTextsAndIds) {
  struct Expected {
    const char* cls;
    int id;
    const char* text;
  };
  const Expected expected[] = {
      {"STATIC", -1, "&Directory:"}, {"STATIC", -1, "D&ir/Drive List:"}, {"STATIC", -1, "&BMP Files:"},
      {"LISTBOX", IDC_FORM_LIST, ""}, {"STATIC", -1, "Image View:"},     {"STATIC", IDC_FORM_FRAME, ""},
      {"LISTBOX", IDC_FORM_DIRLIST, ""}, {"EDIT", IDC_FORM_FIELD, ""},    {"BUTTON", IDC_FORM_BUTTON, "&Edit Image"},
  };
  const std::vector<HWND> children = GetChildWindows(form_);
  // Fatal on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(children.size(), std::size(expected));
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetClassNameOf(children[i]), expected[i].cls);
    EXPECT_EQ(GetDlgCtrlID(children[i]), expected[i].id);
    EXPECT_EQ(TextOf(children[i]), expected[i].text);
    EXPECT_EQ(GetParent(children[i]), form_);
  }
  // The label shows its mnemonic as Qt's, not a literal "&".
  auto* label = qobject_cast<QLabel*>(Widget(children[4]));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString("Image View:"));
}

TEST_F(WindowSystemTest, HiddenScrollingFormMeasuresItsClientAreaBeforeItIsShown) {
  HWND frame = CreateTestFrame(900, 700);
  HWND form = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_FORM), frame, LoggingDialogProc, 0);
  ASSERT_NE(form, nullptr);
  SetScrollExtent(form, 400, 300);
  struct Case {
    int width, height;
    bool vertical, horizontal;
  };
  // The extent is 400 by 300. At 500 by 200 only the height falls short, so a vertical bar appears
  // and narrows the client area; at 300 by 200 both bars appear and both sides shrink.
  const Case cases[] = {{500, 400, false, false}, {500, 200, true, false}, {300, 400, false, true}, {300, 200, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.height);
    MoveWindow(form, 0, 0, c.width, c.height, FALSE);
    RECT client{};
    ASSERT_TRUE(GetClientRect(form, &client));
    EXPECT_EQ(client.right < c.width, c.vertical);
    EXPECT_EQ(client.bottom < c.height, c.horizontal);
  }
  // Once shown, Qt's own layout agrees.
  ShowWindow(form, SW_SHOW);
  ActivateWindow(frame);
  RECT before{};
  GetClientRect(form, &before);
  // The form still has the last case's 300 by 200, so this compares the sizes with both bars
  // present.
  const QWidget* viewport = Widget(form)->findChild<QScrollArea*>()->viewport();
  EXPECT_EQ(before.right, viewport->width());
  EXPECT_EQ(before.bottom, viewport->height());
}

TEST_F(FormTest, InitDialogCarriesTheInitParameter) {
  bool seen = false;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.hwnd == form_ && m.message == WM_INITDIALOG) {
      seen = true;
      EXPECT_EQ(m.lParam, 77);
    }
  }
  // Without this the test would pass when no WM_INITDIALOG reached the form at all.
  EXPECT_TRUE(seen);
}

TEST_F(FormTest, BaseUnitsComeFromTheSansSerifFallbackAtEightPoints) {
  // "MS Sans Serif" is not installed: the system's sans-serif face stands in.
  QFont font("Sans Serif", 8);
  font.setStyleHint(QFont::SansSerif);
  const QFontMetrics metrics(font);
  const int total = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const SIZE units = GetDialogBaseUnits(form_);
  // The average width of the 52 letters, rounded to the nearest pixel in whole-number steps: a
  // total of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
  EXPECT_EQ(units.cx, (total / 26 + 1) / 2);
  EXPECT_EQ(units.cy, metrics.height());
  EXPECT_GT(units.cx, 3);
  // QFontInfo names the face actually in use, where QFont::family() would only repeat the one
  // asked for.
  EXPECT_EQ(QFontInfo(Widget(form_)->font()).family(), QFontInfo(font).family());
}

TEST_F(WindowSystemTest, ATemplateFontThatIsInstalledIsKeptInAnyCaseAndAMissingOneFallsBack) {
  // An installed face of the machine, as the font database lists it.
  QString installed;
  for (const QString& family : QFontDatabase::families()) {
    // "Sans Serif" is passed over because it is also the fallback: a kept name could not be told
    // from a replaced one. Names with a bracket carry a foundry after the family.
    if (!family.contains('[') && family.compare("Sans Serif", Qt::CaseInsensitive) != 0) {
      installed = family;
      break;
    }
  }
  ASSERT_FALSE(installed.isEmpty());
  struct Case {
    QString name;
    QString family;  // what the dialog's font asks for
  };
  const Case cases[] = {
      {installed, installed},
      {installed.toUpper(), installed.toUpper()},
      {installed.toLower(), installed.toLower()},
      {"MS Sans Serif", "Sans Serif"},
      {installed + " Missing", "Sans Serif"},
  };
  HWND frame = CreateTestFrame(900, 700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // The template holds a bare pointer to the name, so this string has to outlive the creation
    // call.
    const std::string name = c.name.toStdString();
    const DialogTemplate form = {.style = WS_CHILD | DS_SETFONT, .exStyle = 0, .x = 0, .y = 0, .cx = 100, .cy = 50,
                                 .caption = "", .fontName = name.c_str(), .pointSize = 8, .items = {}};
    HWND hwnd = CreateDialogIndirectParamA(&form, frame, LoggingDialogProc, 0);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(Widget(hwnd)->font().family().toStdString(), c.family.toStdString());
    EXPECT_EQ(Widget(hwnd)->font().pointSize(), 8);
    DestroyWindow(hwnd);
  }
}

// Horizontal units are quarters of the base width and vertical ones eighths of the base height.
// With a base of 7 by 13, the list at 233, 15 lands at 407.75 and 24.375, that is pixel 408, 24.
TEST_F(FormTest, ControlsSitWhereTheirDialogUnitsSay) {
  struct Case {
    int id;
    int x, y, cx, cy;
  };
  const Case cases[] = {
      {IDC_FORM_LIST, 233, 15, 91, 75},   {IDC_FORM_FRAME, 51, 97, 264, 119}, {IDC_FORM_DIRLIST, 52, 32, 137, 57},
      {IDC_FORM_FIELD, 52, 13, 137, 12},  {IDC_FORM_BUTTON, 3, 111, 44, 14},
  };
  const SIZE units = GetDialogBaseUnits(form_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const RECT r = RectInParent(GetDlgItem(form_, c.id));
    EXPECT_EQ(r.left, MulDiv(c.x, units.cx, 4));
    EXPECT_EQ(r.top, MulDiv(c.y, units.cy, 8));
    // The size is scaled on its own, not taken from two scaled edges. With a base width of 6 the
    // list starts at 350 and is 137 wide, ending at 487, while its right edge of 324 units alone
    // would scale to 486. So only the left and top are compared with the mapped rectangle.
    EXPECT_EQ(r.right - r.left, MulDiv(c.cx, units.cx, 4));
    EXPECT_EQ(r.bottom - r.top, MulDiv(c.cy, units.cy, 8));
    RECT mapped{c.x, c.y, c.x + c.cx, c.y + c.cy};
    ASSERT_TRUE(MapDialogRect(form_, &mapped));
    EXPECT_EQ(mapped.left, r.left);
    EXPECT_EQ(mapped.top, r.top);
  }
  RECT client{};
  ASSERT_TRUE(GetClientRect(form_, &client));
  EXPECT_EQ(client.right, MulDiv(335, units.cx, 4));
  EXPECT_EQ(client.bottom, MulDiv(222, units.cy, 8));
}

TEST_F(FormTest, TabWalksTheTabStopsInTemplateOrderAndWraps) {
  // The first id comes again at the end, so the fourth Tab tests the wrap.
  const int order[] = {IDC_FORM_LIST, IDC_FORM_DIRLIST, IDC_FORM_FIELD, IDC_FORM_BUTTON, IDC_FORM_LIST};
  SetFocus(GetDlgItem(form_, order[0]));
  ASSERT_EQ(GetFocus(), GetDlgItem(form_, order[0]));
  for (std::size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[i]) << "after " << i << " tabs";
  }
}

TEST_F(FormTest, LabelMnemonicsMoveTheFocusToTheNextTabStop) {
  // Each label leads to the first control with a tab stop after it in
  // template order; for these three that is the first list.
  const Qt::Key keys[] = {Qt::Key_D, Qt::Key_I, Qt::Key_B};
  for (Qt::Key key : keys) {
    // Start away from the list each time, or a key that did nothing would still pass after the
    // first round.
    SetFocus(GetDlgItem(form_, IDC_FORM_BUTTON));
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FORM_LIST) << "key " << key;
  }
}

TEST_F(FormTest, ScrollExtentScrollsChildrenThatKeepTheirCoordinates) {
  MoveWindow(form_, 0, 0, 100, 80, TRUE);
  const RECT before = RectInParent(GetDlgItem(form_, IDC_FORM_BUTTON));
  SetScrollExtent(form_, 600, 500);
  PumpMessages();
  const RECT after = RectInParent(GetDlgItem(form_, IDC_FORM_BUTTON));
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  RECT client{};
  GetClientRect(form_, &client);
  EXPECT_LT(client.right, 100);  // a vertical scroll bar took its share
  // Being scrolled out of view does not hide a window: at a base height of 13 the button's top is
  // at 180, well below the 80 pixel form.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(form_, IDC_FORM_BUTTON)));
}

// ------------------------------------------------------------ modal dialogs

struct ModalProbe {
  HWND dialog = nullptr;
  HWND owner = nullptr;
  // Starts as TRUE so that a run in which the queued step never sampled it fails the test.
  BOOL ownerEnabledInside = TRUE;
  RECT dialogRect{};
  POINT ownerClientOrigin{};
  SIZE units{};
  std::vector<int> commands;
  std::function<void(HWND)> act;
};
// Points at a probe on the running test's stack and is null between runs. ModalProc uses it
// unchecked, so it must be set before the dialog is created and stay valid until the modal call
// returns.
ModalProbe* g_probe = nullptr;

LRESULT ModalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_probe->dialog = hwnd;
    // The zero delay puts the step off until the modal loop handles events, when the WM_INITDIALOG
    // handler has returned. Acting at once would test a dialog that is not yet running.
    QTimer::singleShot(0, [hwnd] {
      if (!IsWindow(hwnd)) return;
      // A transient window counts as active with its owner: wait for the
      // dialog itself.
      EXPECT_TRUE(WaitUntilActive(Widget(hwnd)));
      // These values have to be taken now: after the run the owner is enabled again and the dialog
      // is gone.
      g_probe->ownerEnabledInside = IsWindowEnabled(g_probe->owner);
      GetWindowRect(hwnd, &g_probe->dialogRect);
      g_probe->units = GetDialogBaseUnits(hwnd);
      g_probe->act(hwnd);
      // Every act ends the dialog before it returns; one that did not must
      // not leave the run hanging in the modal loop.
      if (g_probe->commands.empty()) {
        ADD_FAILURE() << "the dialog is still up";
        // No case expects -2, so the result check fails too, and it cannot be mistaken for the -1
        // of a failed creation.
        EndDialog(hwnd, -2);
      }
    });
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // The control's id is in the low word; the high word carries the notification code.
    const int id = LOWORD(static_cast<DWORD>(wParam));
    g_probe->commands.push_back(id);
    EndDialog(hwnd, id);
    return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// The result is expected twice: as the id in the single WM_COMMAND and as the modal call's return
// value.
struct ModalCase {
  const char* name;
  int templateId;
  std::function<void(HWND)> act;
  INT_PTR result;
};

// GoogleTest finds this by its name and argument type and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class ModalDialogTest : public WindowSystemTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalDialogTest, EndsWithTheRightIdAndGivesTheOwnerBack) {
  HWND owner = CreateTestFrame();
  ActivateWindow(owner);
  ModalProbe probe;
  probe.owner = owner;
  probe.act = GetParam().act;
  // The origin starts as client point 0, 0 and becomes its place on the screen, the base for the
  // position checks below.
  ClientToScreen(owner, &probe.ownerClientOrigin);
  g_probe = &probe;
  // Blocks until EndDialog, so the probe's fields are complete once it returns.
  const INT_PTR result = DialogBoxIndirectParamA(FindDialogTemplate(GetParam().templateId), owner, ModalProc, 0);
  g_probe = nullptr;

  EXPECT_EQ(result, GetParam().result);
  ASSERT_EQ(probe.commands.size(), 1u);
  EXPECT_EQ(probe.commands[0], GetParam().result);
  EXPECT_FALSE(probe.ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(probe.dialog));
  // Placed at the template's position from the owner's client-area origin.
  const DialogTemplate* tpl = FindDialogTemplate(GetParam().templateId);
  EXPECT_EQ(probe.dialogRect.left, probe.ownerClientOrigin.x + MulDiv(tpl->x, probe.units.cx, 4));
  EXPECT_EQ(probe.dialogRect.top, probe.ownerClientOrigin.y + MulDiv(tpl->y, probe.units.cy, 8));
}

// The key names no target window, so the dialog must already be active; ModalProc waits for that
// before it runs the act.
void KeyToFocus(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// Qt tells the main Return key from the keypad's Enter, and the first and last cases send one
// each. The last expects 7, which shows that the id comes from the default button and is not a
// fixed IDOK. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModalDialogTest,
    ::testing::Values(
        ModalCase{"EnterInTheField", IDD_TEST_DIALOG, [](HWND) { KeyToFocus(Qt::Key_Return); }, IDOK},
        ModalCase{"EscapeInTheField", IDD_TEST_DIALOG, [](HWND) { KeyToFocus(Qt::Key_Escape); }, IDCANCEL},
        ModalCase{"CloseBox", IDD_TEST_DIALOG, [](HWND d) { Widget(d)->close(); }, IDCANCEL},
        ModalCase{"ClickCancel", IDD_TEST_DIALOG,
                  [](HWND d) { QTest::mouseClick(Widget(GetDlgItem(d, IDCANCEL)), Qt::LeftButton); }, IDCANCEL},
        ModalCase{"EnterGivesTheDefaultButtonsId", IDD_TEST_DIALOG_DEFAULT7,
                  [](HWND) { KeyToFocus(Qt::Key_Enter); }, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowSystemTest, ModalDialogFieldKeepsItsOwnCopyAndPaste) {
  HWND owner = CreateTestFrame();
  ActivateWindow(owner);
  ModalProbe probe;
  probe.owner = owner;
  std::string fieldText;
  probe.act = [&](HWND d) {
    HWND field = GetDlgItem(d, 10);
    QWidget* w = Widget(field);
    SetFocus(field);
    QApplication::clipboard()->setText("pasted");
    // Selects the whole text, so the paste replaces what the field held and the result is exactly
    // "pasted".
    SendMessageA(field, EM_SETSEL, 0, -1);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    char buffer[64];
    GetWindowTextA(field, buffer, sizeof buffer);
    // Read before Escape ends the dialog, since the field does not outlive it.
    fieldText = buffer;
    KeyToFocus(Qt::Key_Escape);
  };
  g_probe = &probe;
  DialogBoxIndirectParamA(FindDialogTemplate(IDD_TEST_DIALOG), owner, ModalProc, 0);
  g_probe = nullptr;
  EXPECT_EQ(fieldText, "pasted");
}

// A dialog frame offers closing only: no minimise or maximise button, and no
// sizing border.
TEST_F(WindowSystemTest, ModalDialogFrameCanOnlyBeClosed) {
  HWND owner = CreateTestFrame();
  ActivateWindow(owner);
  ModalProbe probe;
  probe.owner = owner;
  Qt::WindowFlags flags;
  QSize minimum, maximum, size;
  probe.act = [&](HWND d) {
    // Copied out while the dialog exists; its widget cannot be asked after the modal call returns.
    flags = Widget(d)->windowFlags();
    minimum = Widget(d)->minimumSize();
    maximum = Widget(d)->maximumSize();
    size = Widget(d)->size();
    KeyToFocus(Qt::Key_Escape);
  };
  g_probe = &probe;
  DialogBoxIndirectParamA(FindDialogTemplate(IDD_TEST_DIALOG), owner, ModalProc, 0);
  g_probe = nullptr;
  // Qt honours the button hints only under the customize hint.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Equal minimum, maximum and current sizes leave the user nothing to resize.
  EXPECT_EQ(minimum, size);
  EXPECT_EQ(maximum, size);
}

TEST_F(WindowSystemTest, ModalDialogThatCannotBeCreatedReturnsMinusOne) {
  HWND owner = CreateTestFrame();
  // g_probe is null here, so both calls have to fail before ModalProc is sent WM_INITDIALOG.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, owner, ModalProc, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParamA(FindDialogTemplate(IDD_TEST_FORM), owner, ModalProc, 0), -1);
  // A failed call must not leave the owner disabled, as no dialog exists whose end would enable it
  // again.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(WindowSystemTest, IconStaticShowsTheIconsLargeImage) {
  HWND owner = CreateTestFrame();
  HWND dialog = CreateDialogIndirectParamA(FindDialogTemplate(IDD_TEST_DIALOG), owner, LoggingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Children come in template order, so the icon is the template's first item.
  auto* icon = qobject_cast<QLabel*>(Widget(GetChildWindows(dialog)[0]));
  ASSERT_NE(icon, nullptr);
  const QImage shown = icon->pixmap().toImage();
  EXPECT_EQ(shown.width(), 32);
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(0, 0, 255));
  HICON loaded = LoadIconA(IDR_TEST_ICON);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LoadIconA(9999), nullptr);
  EXPECT_TRUE(SetWindowIcon(owner, loaded));
  EXPECT_EQ(GetWindowIcon(owner), loaded);
  EXPECT_FALSE(Widget(owner)->windowIcon().isNull());
}

}  // namespace
