// List boxes: sorted order, look-ups, and notifications only for what the
// user does and only when the selection really changes.
#include <QAccessible>
#include <QListView>

#include <algorithm>
#include <functional>
#include <iterator>

#include "user_test_support.h"
#include "winapi/kernel/name_order.h"

namespace {

// Drives a list box with LB_ messages and with Qt mouse, key and accessibility input, then
// compares its entries, its selection and the commands its parent frame got. The fixture makes a
// sorted, notifying list with id 42 in an active frame; View() and Row() lead from its handle to
// the Qt view and to a point to click. Codes() reads the message log without emptying it, so codes
// from earlier steps show up again unless the log is cleared in between. Tests that need another
// style make a list of their own.
class ListBoxTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame();
    list_ = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT,
                            10, 10, 200, 300, frame_, reinterpret_cast<HMENU>(42), 0);
    ASSERT_NE(list_, nullptr);
    ActivateWindow(frame_);
  }

  // The list sorts, so the order of the calls is not the order of the rows.
  void Add(const char* text) { SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

  std::vector<std::string> Entries() { return ListBoxEntries(list_); }

  // The notification codes the frame got from the list.
  std::vector<WORD> Codes() {
    std::vector<WORD> codes;
    for (const LoggedMessage& m : CommandsTo(frame_)) {
      // The sender is checked along with each code: a command from another control fails the test
      // here, even where only the number of codes is compared.
      EXPECT_EQ(LOWORD(static_cast<DWORD>(m.wParam)), 42);
      EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(list_));
      codes.push_back(HIWORD(static_cast<DWORD>(m.wParam)));
    }
    return codes;
  }

  QListView* View() { return qobject_cast<QListView*>(Widget(list_)); }
  // The centre of the row in viewport coordinates, which is why the clicks go to
  // View()->viewport() and not to the view itself.
  QPoint Row(int row) { return View()->visualRect(View()->model()->index(row, 0)).center(); }

  HWND frame_ = nullptr;
  HWND list_ = nullptr;
};

// "[" (0x5B) lies between the capital and the small letters, so "[..]" comes first only if letters
// are compared as small ones. "Alpha" and "alpha" tie without case, and the byte of "A" (0x41) is
// below that of "a" (0x61). "Charlie" then goes behind the four entries up to "beta", to index 4.
TEST_F(ListBoxTest, SortedListInsertsWithoutRegardToCaseTiesByBytes) {
  for (const char* text : {"beta", "alpha", "Gamma", "Alpha", "[..]", "delta"}) Add(text);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"[..]", "Alpha", "alpha", "beta", "delta", "Gamma"}));
  // The returned index is where it went.
  EXPECT_EQ(SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Charlie")), 4);
}

TEST_F(ListBoxTest, FindAndSelectStringMatchPrefixesWithoutCaseAndWrap) {
  for (const char* text : {"apple", "Banana", "berry", "cherry"}) Add(text);
  struct Case {
    int start;
    const char* prefix;
    LRESULT found;
  };
  // The search starts behind the given entry and wraps; -1 starts at the top. From 1, "B" meets
  // "berry" at 2; from 2, "b" passes "cherry" and "apple" and ends at "Banana", 1. The empty
  // prefix fits the first entry it meets, 0.
  const Case cases[] = {{-1, "b", 1}, {1, "B", 2}, {2, "b", 1}, {-1, "CH", 3}, {-1, "x", LB_ERR}, {-1, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(SendMessageA(list_, LB_FINDSTRING, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.prefix)),
              c.found);
  }
  EXPECT_EQ(SendMessageA(list_, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ber")), 2);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 2);
  // A failed search leaves the selection where it was.
  EXPECT_EQ(SendMessageA(list_, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz")), LB_ERR);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 2);
  // Unlike LB_FINDSTRING above, LB_SELECTSTRING finds nothing for an empty string.
  EXPECT_EQ(SendMessageA(list_, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("")), LB_ERR);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(ListBoxTest, OutOfRangeRequestsFail) {
  Add("one");
  EXPECT_EQ(SendMessageA(list_, LB_GETTEXTLEN, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list_, LB_DELETESTRING, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list_, LB_SETCURSEL, 3, 0), LB_ERR);
  // The refused LB_SETCURSEL has selected nothing.
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), LB_ERR);
  // A deletion answers with the number of entries left, so 0 is success here and not an index.
  EXPECT_EQ(SendMessageA(list_, LB_DELETESTRING, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, ClickNotifiesOnlyARealChange) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Row(1));
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
  // The entry already selected: no change, no word.
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Row(1));
  // The log was not cleared, so the one code is still that of the first click.
  EXPECT_EQ(Codes().size(), 1u);
}

TEST_F(ListBoxTest, ProgrammaticSelectionAndFillingNeverNotify) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  SendMessageA(list_, LB_SETCURSEL, 2, 0);
  // -1 takes the selection away; this too is silent.
  SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendMessageA(list_, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("b"));
  ListBoxSetItems(list_, {"x", "y"});
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  EXPECT_TRUE(Codes().empty());
}

// A click is compared with the present selection, whoever set it, and not with the last entry the
// user clicked. Entry 2 is set by message, so clicking it tells nothing, while entry 0 is a
// change.
TEST_F(ListBoxTest, ClickAfterProgrammaticSelectionOfTheSameEntryIsNoChange) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  SendMessageA(list_, LB_SETCURSEL, 2, 0);
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Row(2));
  EXPECT_TRUE(Codes().empty());
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Row(0));
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
}

// The order matters to a handler of LBN_DBLCLK that asks for the current selection: it must
// already be the entry under the mouse.
TEST_F(ListBoxTest, DoubleClickNotifiesDoubleClickAfterTheSelectionChange) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, Row(2));
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBoxTest, ArrowKeyMovesTheSelectionAndNotifies) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  SendMessageA(list_, LB_SETCURSEL, 0, 0);
  SetFocus(list_);
  QTest::keyClick(View(), Qt::Key_Down);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
  // At the end of the list the key changes nothing.
  QTest::keyClick(View(), Qt::Key_End);
  // End went from entry 1 to 2 and gave the second code; Down on the last entry adds none.
  QTest::keyClick(View(), Qt::Key_Down);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));
}

// With nothing selected, a moving key selects where it leads from outside
// the list, the first entry included, and tells it as a click does.
TEST_F(ListBoxTest, MovingKeysWithNothingSelectedSelectTheEntryTheyReach) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  struct Case {
    const char* name;
    Qt::Key key;
    LRESULT selected;
  };
  // Up leads to the first entry just as Down does, not to the last.
  const Case cases[] = {{"Down", Qt::Key_Down, 0}, {"Up", Qt::Key_Up, 0}, {"Home", Qt::Key_Home, 0},
                        {"End", Qt::Key_End, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away what the previous case selected, so that each key starts from nothing.
    SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetFocus(list_);
    MessageLog().clear();
    QTest::keyClick(View(), c.key);
    EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
  }
  // Once an entry is selected the keys move from it.
  MessageLog().clear();
  // The last case, End, left entry 2 selected, so Up leads to 1.
  QTest::keyClick(View(), Qt::Key_Up);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
}

// Without a first or last entry there is nothing for Home or End to reach, so the selection stays
// LB_ERR and the frame hears nothing.
TEST_F(ListBoxTest, MovingKeysInAnEmptyListSelectNothing) {
  SetFocus(list_);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Home, Qt::Key_End}) QTest::keyClick(View(), key);
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Codes().empty());
}

// Enter on the selected entry is its double-click; with nothing selected
// it is no double-click at all.
TEST_F(ListBoxTest, EnterOnTheSelectedEntryNotifiesADoubleClick) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  SetFocus(list_);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    MessageLog().clear();
    QTest::keyClick(View(), key);
    EXPECT_TRUE(Codes().empty()) << "nothing selected";
    // A selection by message is silent, so the double-click below must be the only code.
    SendMessageA(list_, LB_SETCURSEL, 1, 0);
    // Qt reports the Enter of the number pad as Key_Enter with KeypadModifier, so a list that
    // takes Enter only without modifiers would miss it.
    QTest::keyClick(View(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_DBLCLK}));
    EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
  }
}

// A list of one selection never lets the user clear it: what would take
// the entry out of the selection, or choose where there is no entry,
// leaves the selection as it was and tells nothing.
TEST_F(ListBoxTest, NothingTheUserDoesClearsTheSelection) {
  for (const char* text : {"a", "b"}) Add(text);
  const QPoint blank(Row(0).x(), View()->viewport()->height() - 5);
  ASSERT_FALSE(View()->indexAt(blank).isValid());
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"ClickOnTheBlankArea", [&] { QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, blank); }},
      {"DoubleClickOnTheBlankArea", [&] { QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, blank); }},
      {"CtrlClickOnTheEntry",
       [&] { QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier, Row(1)); }},
      {"CtrlSpaceOnTheEntry", [&] { QTest::keyClick(View(), Qt::Key_Space, Qt::ControlModifier); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(list_);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Row(1));
    ASSERT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
    MessageLog().clear();
    c.act();
    EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(View()->currentIndex().row(), 1) << "the keys go on from the entry";
    EXPECT_TRUE(Codes().empty());
    QTest::keyClick(View(), Qt::Key_Up);
    EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 0);
  }
  // A click on the blank area still takes the keys to the list.
  HWND field = CreateWindowExA(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 300, 10, 100, 24, frame_,
                               reinterpret_cast<HMENU>(43), 0);
  SetFocus(field);
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, blank);
  EXPECT_EQ(GetFocus(), list_);
}

// The value that travels with each entry stays with it through the sort,
// and where the user's typing starts to match: "s" reaches "[Sea]" past
// its bracket, "p" the drive "[-p-]", and a bracket still what begins
// with one.
TEST_F(ListBoxTest, EntriesKeepTheirValuesAndTypeAheadMatchesTheNamePart) {
  const std::vector<ListBoxItem> items = {
      {"sun.bmp", 0, 0}, {"[suite]", 1, 1}, {"[-p-]", 2, 2}, {"[Sea]", 1, 1}, {"[-c-]", 2, 2}, {"[..]", 1, 1}};
  ListBoxSetEntries(list_, items);
  const std::vector<std::string> sorted = {"[-c-]", "[-p-]", "[..]", "[Sea]", "[suite]", "sun.bmp"};
  ASSERT_EQ(Entries(), sorted);
  for (int row = 0; row < static_cast<int>(sorted.size()); ++row) {
    const auto was = std::find_if(items.begin(), items.end(), [&](const ListBoxItem& i) { return i.text == sorted[row]; });
    EXPECT_EQ(SendMessageA(list_, LB_GETITEMDATA, row, 0), was->data) << sorted[row];
  }
  EXPECT_EQ(SendMessageA(list_, LB_SETITEMDATA, 5, 7), TRUE);
  EXPECT_EQ(SendMessageA(list_, LB_GETITEMDATA, 5, 0), 7);
  EXPECT_EQ(SendMessageA(list_, LB_GETITEMDATA, 6, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list_, LB_SETITEMDATA, 6, 7), LB_ERR);

  // Each case from nothing selected, in a list of its own.
  struct Case {
    const char* keys;  // one key, pressed again and again
    std::vector<std::string> selected;  // after each press
  };
  const Case cases[] = {
      {"s", {"[Sea]"}},
      {"P", {"[-p-]"}},
      {"c", {"[-c-]"}},
      {"[", {"[-c-]"}},
      {".", {"[..]"}},
      {"sss", {"[Sea]", "[suite]", "sun.bmp"}},
      {"x", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HWND list = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 220,
                                10, 200, 300, frame_, reinterpret_cast<HMENU>(45), 0);
    ListBoxSetEntries(list, items);
    SetFocus(list);
    MessageLog().clear();
    for (std::size_t i = 0; i < c.selected.size(); ++i) {
      QTest::keyClick(Widget(list), c.keys[i]);
      const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
      EXPECT_EQ(row == LB_ERR ? "" : sorted[static_cast<std::size_t>(row)], c.selected[i]);
    }
    EXPECT_EQ(CommandsTo(frame_).size(), c.selected.front().empty() ? 0u : c.selected.size()) << "told as a click is";
    DestroyWindow(list);
  }
}

// Two lists that show one listing's entries without copies of their own:
// whatever one of them changes (an entry added, taken away, its value set)
// changes neither the listing nor the other list.
TEST_F(ListBoxTest, SharedEntriesStayTheListingsWhateverAListChanges) {
  const pixdeck::SortedEntries listing =
      pixdeck::SortedEntries::Sort({{"b.bmp", 0, 0}, {"A.bmp", 0, 0}, {"c.bmp", 0, 0}});
  const std::vector<std::string> sorted = {"A.bmp", "b.bmp", "c.bmp"};
  HWND other = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | LBS_SORT, 220, 10, 200, 300, frame_,
                               reinterpret_cast<HMENU>(45), 0);
  SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Add("old.bmp");
  SendMessageA(list_, LB_SETCURSEL, 0, 0);
  const std::function<void()> changes[] = {
      [&] { Add("B.bmp"); },
      [&] { SendMessageA(list_, LB_DELETESTRING, 0, 0); },
      [&] { SendMessageA(list_, LB_SETITEMDATA, 1, 9); },
  };
  const std::vector<std::string> after[] = {{"A.bmp", "B.bmp", "b.bmp", "c.bmp"}, {"b.bmp", "c.bmp"}, sorted};
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    ListBoxShareEntries(list_, listing);
    ListBoxShareEntries(other, listing);
    // Shown as a new listing is: nothing selected, nothing told.
    EXPECT_EQ(Entries(), sorted);
    EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), LB_ERR);
    MessageLog().clear();
    changes[i]();
    EXPECT_EQ(Entries(), after[i]) << i;
    EXPECT_EQ(SendMessageA(list_, LB_GETITEMDATA, 1, 0), i == 2 ? 9 : 0) << i;
    EXPECT_EQ(ListBoxEntries(other), sorted) << i;
    EXPECT_EQ(SendMessageA(other, LB_GETITEMDATA, 1, 0), 0) << i;
    std::vector<std::string> texts;
    for (const ListBoxItem& item : listing.Items()) texts.push_back(item.text);
    EXPECT_EQ(texts, sorted) << i;
    EXPECT_EQ(listing.Items()[1].data, 0) << i;
    EXPECT_TRUE(Codes().empty());
  }
  DestroyWindow(other);
}

// What an assistive tool does to an entry counts as the user's doing: its
// default action, the first, is the entry's double-click, and focusing it
// chooses it as a click does.
TEST_F(ListBoxTest, AnEntrysDefaultActionIsItsDoubleClick) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(View());
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->state().multiSelectable);
  QAccessibleActionInterface* entry = list->child(2)->actionInterface();
  ASSERT_NE(entry, nullptr);
  ASSERT_FALSE(entry->actionNames().isEmpty());
  EXPECT_EQ(entry->actionNames().first(), QAccessibleActionInterface::pressAction());
  // Nothing is selected yet, so the press first selects entry 2 and then counts as its
  // double-click, with the same two codes as the mouse gives.
  entry->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_TRUE(list->child(2)->state().selected);

  MessageLog().clear();
  // Focusing only chooses the entry: one selection change and no double-click.
  list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));

  // A disabled list takes no action.
  EnableWindow(list_, FALSE);
  MessageLog().clear();
  list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Still entry 0 from the focus action above, not entry 1.
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Codes().empty());
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
TEST_F(ListBoxTest, ListIsASelectionOfOneEntry) {
  for (const char* text : {"a", "b", "c"}) Add(text);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(View());
  QAccessibleSelectionInterface* selection = list->selectionInterface();
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->selectedItemCount(), 0);
  // Selecting through the interface counts as the user's doing, so unlike LB_SETCURSEL it
  // notifies.
  EXPECT_TRUE(selection->select(list->child(1)));
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SELCHANGE}));
  EXPECT_EQ(selection->selectedItemCount(), 1);
  EXPECT_TRUE(selection->isSelected(list->child(1)));
  EXPECT_FALSE(selection->isSelected(list->child(0)));
  // Refused, and the message below confirms that entry 1 stays selected.
  EXPECT_FALSE(selection->unselect(list->child(1))) << "a single-selection list keeps its entry";
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 1);
}
#endif

// This list lacks LBS_NOTIFY: a double-click still moves its selection, but neither the change nor
// the double-click reaches the frame.
TEST_F(ListBoxTest, WithoutNotifyStyleTheUserChangesSilently) {
  HWND quiet = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE, 220, 10, 100, 100, frame_,
                               reinterpret_cast<HMENU>(43), 0);
  SendMessageA(quiet, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  SendMessageA(quiet, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
  auto* view = qobject_cast<QListView*>(Widget(quiet));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
  EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
  // Asks for the frame's commands directly, since Codes() expects them to come from the fixture's
  // list.
  EXPECT_TRUE(CommandsTo(frame_).empty());
}

TEST_F(ListBoxTest, SetItemsFillsManyEntriesSortedInOneGo) {
  std::vector<std::string> items;
  constexpr int kCount = 100000;
  // Added from the highest number down, so the fill has to reorder them. The numbers run from
  // 100000 to 199999, six digits each, so byte order is also number order. Odd ones begin with
  // "File" and even ones with "file"; a sort that minds case would not put "File100001" right
  // behind "file100000".
  for (int i = kCount - 1; i >= 0; --i) items.push_back((i % 2 ? "File" : "file") + std::to_string(100000 + i));
  ListBoxSetItems(list_, items);
  ASSERT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), kCount);
  // The view's model must hold all the rows at once, in step with the count the message gives.
  EXPECT_EQ(View()->model()->rowCount(), kCount);
  const std::vector<std::string> entries = Entries();
  EXPECT_EQ(entries.front(), "file100000");
  EXPECT_EQ(entries[1], "File100001");
  EXPECT_EQ(entries.back(), "File199999");
  // A fill leaves nothing selected.
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(ListBoxTest, UnsortedListKeepsTheGivenOrder) {
  HWND plain = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE, 220, 10, 100, 100, frame_,
                               reinterpret_cast<HMENU>(44), 0);
  ListBoxSetItems(plain, {"zeta", "Alpha", "beta"});
  // Without LBS_SORT an added string goes to the end, while LB_INSERTSTRING puts its string at the
  // given index, here 0, and moves the others down.
  SendMessageA(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("aaa"));
  SendMessageA(plain, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
  // LB_GETTEXT is not told the size of the buffer; the longest entries here have five characters
  // and a terminator.
  char buffer[16];
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) {
    SendMessageA(plain, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    got.push_back(buffer);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"first", "zeta", "Alpha", "beta", "aaa"}));
}

// What the list shows in a rectangle of its own coordinates.
QImage Shown(QWidget* widget, const QRect& area) { return widget->grab(area).toImage(); }

// Compares pictures of the same area with and without the focus, so no colour or line of the
// current style has to be known. The edit field is there to take the focus away from the list.
TEST_F(ListBoxTest, FocusedListShowsAFocusedFrameAndAFocusRectangleOnItsEntry) {
  HWND field = CreateWindowExA(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 300, 10, 100, 24, frame_,
                               reinterpret_cast<HMENU>(43), 0);
  // The fixture's list has no border and sorts. Its replacement has WS_BORDER, and storing it in
  // list_ lets Add() and View() work on the new one.
  DestroyWindow(list_);
  list_ = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 10, 10, 200,
                          300, frame_, reinterpret_cast<HMENU>(42), 0);
  for (const char* text : {"alpha", "beta", "gamma"}) Add(text);
  // Fetched after the replacement, as the widget of the old list went with its window.
  QListView* view = View();
  const int frame = view->frameWidth();
  // Only as wide as the frame, so that a change inside an entry cannot pass for a change of the
  // frame.
  const QRect left(0, 0, frame, view->height());  // the frame's left edge
  // A row of the viewport, in the list's own coordinates.
  auto rowArea = [&](int row) {
    // visualRect counts from the viewport but grab() from the view's own corner, so the viewport's
    // offset is added.
    return view->visualRect(view->model()->index(row, 0)).translated(view->viewport()->pos());
  };

  struct Case {
    const char* name;
    int current;  // -1: nothing chosen yet
    int cued;     // the row that shows the focus rectangle
  };
  // With nothing chosen the focus rectangle falls on row 0, otherwise on the chosen row. Row 2 is
  // neither in both cases and serves as the entry that must not change.
  for (const Case& c : {Case{"NothingChosen", -1, 0}, Case{"SecondChosen", 1, 1}}) {
    SCOPED_TRACE(c.name);
    SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(c.current), 0);
    // The focus set by the program (as at start-up), not by a key.
    SetFocus(field);
    // The pictures without the focus come after the selection is set, so the focus is the only
    // thing that differs later.
    const QImage frameWithout = Shown(view, left);
    const QImage rowWithout = Shown(view, rowArea(c.cued));
    const QImage otherWithout = Shown(view, rowArea(2));
    SetFocus(list_);
    // Without the focus the comparisons below would say nothing about how it is shown.
    ASSERT_TRUE(view->hasFocus());
    EXPECT_NE(Shown(view, left), frameWithout) << "the frame shows the focus";
    EXPECT_NE(Shown(view, rowArea(c.cued)), rowWithout) << "the entry shows a focus rectangle";
    EXPECT_EQ(Shown(view, rowArea(2)), otherWithout) << "another entry shows none";
  }

  // An empty list shows its focus rectangle where a first entry would go.
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  // The loop above left the focus on the list, so it has to go before the picture without it is
  // taken.
  SetFocus(field);
  // An empty list has no row to ask for its rectangle, so a strip one line of text high at the top
  // of the viewport stands in for it.
  const QRect top = QRect(0, 0, view->viewport()->width(), view->fontMetrics().height()).translated(view->viewport()->pos());
  const QImage emptyWithout = Shown(view, top);
  SetFocus(list_);
  EXPECT_NE(Shown(view, top), emptyWithout);
}

// The focused frame of a list taller than the bands it is drawn in: each
// edge is unbroken from one corner to the other, with no seam where one band
// of rows ends and the next begins.
TEST_F(ListBoxTest, FocusedFrameOfATallListIsUnbroken) {
  DestroyWindow(list_);
  list_ = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 10, 10, 200,
                          301, frame_, reinterpret_cast<HMENU>(42), 0);
  Add("alpha");
  QListView* view = View();
  SetFocus(list_);
  ASSERT_TRUE(view->hasFocus());
  const QImage shown = view->grab().toImage();
  const int edge = view->frameWidth();
  ASSERT_GT(edge, 0);
  // The corners are rounded; between them every row of an edge is alike.
  const int corner = 4, middle = shown.height() / 2;
  for (int x : {0, edge - 1, shown.width() - edge, shown.width() - 1}) {
    for (int y = corner; y < shown.height() - corner; ++y) {
      ASSERT_EQ(shown.pixel(x, y), shown.pixel(x, middle)) << "column " << x << ", row " << y;
    }
  }
  EXPECT_NE(shown.pixel(0, middle), shown.pixel(edge + 2, middle)) << "the frame is drawn";
}

}  // namespace
