// The bulk fill of a sorted list: the same order as entries added one by
// one, also where the quick sort key of its first folded bytes cannot
// decide (ties there, characters that fold to another length).
#include <algorithm>
#include <random>

#include "user_test_support.h"

namespace {

class ListBoxFillTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    frame_ = CreateTestFrame();
  }

  HWND SortedList(int id) {
    return CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | LBS_SORT, 10, 10, 200, 300, frame_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0);
  }

  static std::vector<std::string> Entries(HWND list) {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      entries.push_back(text);
    }
    return entries;
  }

  HWND frame_ = nullptr;
};

TEST_F(ListBoxFillTest, SortsAsEntriesAddedOneByOne) {
  std::vector<std::string> items = {
      "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefgH1", "abcdefg", "Abcdefg",  // short ones and their ties
      "abcdefghijklmnop", "ABCDEFGHIJKLMNOP", "abcdefghijklmnopq", "abcdefghijklmnoP1",  // ties of the key's bytes
      "abcdefghijklmnoÄ", "abcdefghijklmnoä", "abcdefghijklmnoz", "abcdefghijklmno\xC3",  // a character across its end
      "\xC5\xBF" "abcdefghijklmno", "sabcdefghijklmno", "Sabcdefghijklmnp",  // long s folds to one byte
      "\xE2\x84\xAA" "elvin", "kelvin", "Kelvin",                              // the Kelvin sign too
      "ΣΟΦΙΑ.bmp", "σοφια.bmp", "ς", "[..]", "[-c-]", "", "a", "A", "\xFF", "\xFE\xFF",
  };
  std::mt19937 shuffle(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(items.begin(), items.end(), shuffle);
    HWND oneByOne = SortedList(100 + 2 * round);
    HWND bulk = SortedList(101 + 2 * round);
    for (const std::string& item : items) SendMessageA(oneByOne, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ListBoxSetItems(bulk, items);
    ASSERT_EQ(Entries(bulk), Entries(oneByOne)) << "round " << round;
  }
}

}  // namespace
