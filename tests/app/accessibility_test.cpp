// What a screen reader reads of the program: the main window as a frame
// and the About box as a modal dialog, their controls right below them,
// each named by its label.
#include <QAccessible>
#include <QMenuBar>
#include <QWindow>

#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "tests/app/harness.h"

namespace {

using AccessibilityTest = ProgramTest;

// Qt keeps one interface per object, so asking twice for the same window gives the same pointer.
// The tests rely on this when they compare interfaces with EXPECT_EQ instead of comparing names.
QAccessibleInterface* Of(HWND hwnd) { return QAccessible::queryAccessibleInterface(static_cast<QWidget*>(WidgetOf(hwnd))); }

// A null interface gives "-", so a missing control fails as a readable text mismatch instead of a
// crash.
std::string Name(QAccessibleInterface* iface) { return iface ? iface->text(QAccessible::Name).toStdString() : "-"; }

// The interfaces a relation of `iface` leads to.
std::vector<QAccessibleInterface*> Related(QAccessibleInterface* iface, QAccessible::Relation relation) {
  std::vector<QAccessibleInterface*> found;
  for (const auto& [other, kind] : iface->relations(relation)) {
    // The argument to relations() is a set of flags, so only pairs of exactly the kind asked for
    // are kept.
    if (kind == relation) found.push_back(other);
  }
  return found;
}

// Takes the form's child windows as the reference order and holds the accessible tree against it,
// both downwards (child) and upwards (parent, indexOfChild). The labels are then looked up by
// their place in the same order.
TEST_F(AccessibilityTest, MainWindowIsAFrameWhoseControlsAreItsChildrenNamedByTheirLabels) {
  RunProgram([] {
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(MainWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(Name(frame), "Untitled - PixDeck");
    EXPECT_EQ(frame->parent(), QAccessible::queryAccessibleInterface(qApp));
    EXPECT_GE(frame->parent()->indexOfChild(frame), 0) << "reachable from the application";

    // The menu bar, then the form's ten controls in template order; no
    // level in between.
    const std::vector<HWND> controls = GetChildWindows(Form());
    // Guards the indexing below. A failed ASSERT leaves only the lambda it stands in, not the
    // whole test.
    ASSERT_EQ(controls.size(), 10u);
    ASSERT_EQ(frame->childCount(), 11);
    EXPECT_EQ(frame->child(0), QAccessible::queryAccessibleInterface(MainWidget()->findChild<QMenuBar*>()));
    for (int i = 0; i < 10; ++i) {
      // The menu bar takes child 0, so each control sits one place further on: controls[0] is
      // child 1 and controls[9] is child 10.
      QAccessibleInterface* child = frame->child(i + 1);
      EXPECT_EQ(child, Of(controls[static_cast<std::size_t>(i)])) << "control " << i + 1;
      // The controls are child windows of the form, yet their accessible parent must be the frame
      // itself, so the form may not appear as a level of its own.
      EXPECT_EQ(child->parent(), frame) << child->parent()->role() << " " << Name(child->parent()) << " " << typeid(*child).name();
      EXPECT_EQ(frame->indexOfChild(child), i + 1);
      EXPECT_NE(child->role(), QAccessible::Client) << "control " << i + 1;
    }

    struct Expected {
      int id;
      QAccessible::Role role;
      const char* name;
      int labelIndex;  // the label's place in the template, -1 for none
    };
    const Expected expected[] = {
        {IDC_DIRECTORY, QAccessible::EditableText, "Directory:", 0},
        {IDC_DIRLIST, QAccessible::List, "Dir/Drive List:", 1},
        {IDC_BMPLIST, QAccessible::List, "BMP Files:", 2},
        {IDC_IMAGEVIEW, QAccessible::Graphic, "Image View:", 4},
        {IDC_EDITIMAGE, QAccessible::Button, "Edit Image", -1},
        {IDC_REFRESH, QAccessible::Button, "Refresh", -1},
    };
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      QAccessibleInterface* control = Of(Control(e.id));
      EXPECT_EQ(control->role(), e.role);
      EXPECT_EQ(Name(control), e.name);
      // A button carries its name in its own text, so no label may be tied to it.
      if (e.labelIndex < 0) {
        EXPECT_TRUE(Related(control, QAccessible::Label).empty());
        continue;
      }
      QAccessibleInterface* label = Of(controls[static_cast<std::size_t>(e.labelIndex)]);
      EXPECT_EQ(label->role(), QAccessible::StaticText);
      EXPECT_EQ(Name(label), e.name) << "the label says it without its mnemonic";
      // The relation must hold from both ends and lead to exactly one partner, so a label tied to
      // two controls fails here as well.
      EXPECT_EQ(Related(control, QAccessible::Label), std::vector<QAccessibleInterface*>{label});
      EXPECT_EQ(Related(label, QAccessible::Labelled), std::vector<QAccessibleInterface*>{control});
    }
    // The shortcut is read from the accelerator text, since the name "Edit Image" above comes
    // without the mnemonic mark.
    EXPECT_EQ(Of(Control(IDC_EDITIMAGE))->text(QAccessible::Accelerator).toStdString(), "Alt+E");
  });
}

TEST_F(AccessibilityTest, ListEntriesAndTheFieldsTextAreRead) {
  MakeFile("b.bmp", "BM");
  MakeFile("a.bmp", "BM");
  RunProgram([] {
    HWND list = Control(IDC_BMPLIST);
    const std::vector<std::string> entries = {"a.bmp", "b.bmp"};
    // The entries are put in directly and already in alphabetical order, so index i means the same
    // entry whether or not the list sorts.
    ListBoxSetItems(list, entries);
    QAccessibleInterface* iface = Of(list);
    ASSERT_EQ(iface->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
      QAccessibleInterface* entry = iface->child(i);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->role(), QAccessible::ListItem);
      EXPECT_EQ(Name(entry), entries[static_cast<std::size_t>(i)]);
      EXPECT_EQ(entry->parent(), iface);
      EXPECT_EQ(iface->indexOfChild(entry), i);
    }
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_FALSE(iface->child(0)->state().selected);
    // A new listing brings new entries.
    ListBoxSetItems(list, {"c.bmp"});
    // The interface fetched before the relisting is asked again: its count must go from 2 to 1, so
    // it has to follow the list's present content.
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(Name(iface->child(0)), "c.bmp");

    SetWindowTextA(Control(IDC_DIRECTORY), "C:\\tmp");
    QAccessibleInterface* field = Of(Control(IDC_DIRECTORY));
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "C:\\tmp");
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->characterCount(), 6);
    // The end offset is exclusive: of the six characters in C:\tmp, offsets 3 to 5 are "tmp".
    EXPECT_EQ(field->textInterface()->text(3, 6).toStdString(), "tmp");
  });
}

TEST_F(AccessibilityTest, AboutBoxIsAModalDialogOfItsOwn) {
  RunProgram([] {
    bool seen = false;
    // The step must be set before the command is sent, because SendMessageA returns only after the
    // modal box has closed.
    WhenDialogUp([&](HWND dialog) {
      seen = true;
      QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Widget(dialog));
      EXPECT_EQ(box->role(), QAccessible::Dialog);
      EXPECT_TRUE(box->state().modal);
      EXPECT_EQ(Name(box), "About PixDeck");
      EXPECT_EQ(box->parent(), QAccessible::queryAccessibleInterface(qApp));
      ASSERT_EQ(box->childCount(), 7);
      EXPECT_EQ(box->child(3)->role(), QAccessible::Button);
      EXPECT_EQ(Name(box->child(3)), "OK");
      EXPECT_EQ(Name(box->child(1)), "PixDeck Version 1.0");
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(MainWidget())->state().modal);
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(ID_APP_ABOUT, 0), 0);
    // Without this check a box that never came up would pass, as none of the expectations in the
    // step would have run.
    EXPECT_TRUE(seen);
  });
}

// Every dialog the user meets, real (no recorder in its place): a screen
// reader hears which button Enter presses, and a message box as an alert;
// the window manager frames each as a dialog of the main window.
struct DialogCase {
  const char* name;
  UINT command;  // the command that brings it up; 0: a click on a file that is no picture
  QAccessible::Role role;
  const char* defaultButton;
};

// googletest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogRoleTest : public ProgramTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogRoleTest, IsADialogOfTheMainWindowWhoseDefaultButtonSaysSo) {
  const DialogCase& c = GetParam();
  StartInPicturesOnP();
  // Sixteen bytes that begin with the bitmap signature but are too short for the 14-byte file
  // header and an info header after it, so the click ends in a message box.
  MakeFile("pics/bad.bmp", "BM not a picture");
  // With the recorder in place a message box would only be noted down, and no window would come up
  // for the step to examine.
  SetShellDialogs(nullptr);
  bool seen = false;
  RunProgram([&] {
    WhenDialogUp([&](HWND dialog) {
      seen = true;
      QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Widget(dialog));
      EXPECT_EQ(box->role(), c.role);
      // Collecting every default button, not just the first, lets one comparison check both that
      // there is exactly one and that it has the right name.
      std::vector<std::string> defaults;
      int buttons = 0;
      for (int i = 0; i < box->childCount(); ++i) {
        QAccessibleInterface* child = box->child(i);
        if (child->role() != QAccessible::Button) continue;
        ++buttons;
        if (child->state().defaultButton) defaults.push_back(Name(child));
      }
      EXPECT_GE(buttons, 1);
      EXPECT_EQ(defaults, std::vector<std::string>{c.defaultButton});
      // And the window manager sees a dialog of the main window, with a
      // dialog's frame: no minimise or maximise button, no sizing.
      QWidget* window = Widget(dialog);
      EXPECT_EQ(window->windowType(), Qt::Dialog);
      // A widget has no window handle until its native window exists, and the next line
      // dereferences it.
      ASSERT_NE(window->windowHandle(), nullptr);
      EXPECT_EQ(window->windowHandle()->transientParent(), MainWidget()->windowHandle());
      EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
      EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
      // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
      EXPECT_EQ(window->minimumSize(), window->maximumSize());
      SendMessageA(dialog, WM_CLOSE, 0, 0);
    });
    if (c.command != 0) {
      // A zero high word marks the command as coming from a menu.
      SendMessageA(MainWindow(), WM_COMMAND, MAKELONG(c.command, 0), 0);
    } else {
      ClickEntry(IDC_BMPLIST, "bad.bmp");
    }
    EXPECT_TRUE(seen);
  });
}

// The case names become part of the test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogRoleTest,
    ::testing::Values(DialogCase{"Preferences", ID_FILE_PREFERENCES, QAccessible::Dialog, "OK"},
                      DialogCase{"About", ID_APP_ABOUT, QAccessible::Dialog, "OK"},
                      DialogCase{"Open", ID_FILE_OPEN, QAccessible::Dialog, "OK"},
                      DialogCase{"MessageBox", 0, QAccessible::AlertMessage, "OK"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
