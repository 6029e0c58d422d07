// The order of sorted lists: NameLess, and SortNames giving that order for
// lists small enough for one core and large enough to be sorted in parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "winapi/kernel/name_order.h"

namespace {

TEST(NameOrder, FoldedTextsFirstAndBytesForTies) {
  EXPECT_TRUE(pixdeck::NameLess("Alpha", "alpha"));  // ties of the fold by bytes
  EXPECT_FALSE(pixdeck::NameLess("alpha", "Alpha"));
  EXPECT_TRUE(pixdeck::NameLess("alpha", "Beta"));
  EXPECT_TRUE(pixdeck::NameLess("[..]", "a"));
  EXPECT_TRUE(pixdeck::NameLess("zeta", "Über"));  // "ü" folds to bytes above ASCII
  EXPECT_TRUE(pixdeck::NameLess("über", "ÜBERALL"));
  EXPECT_FALSE(pixdeck::NameLess("same", "same"));
}

// Names that the sort's quick key of sixteen folded bytes cannot order by
// itself: ties of those bytes, characters that fold to another length, and
// characters across the sixteenth byte.
std::vector<std::string> HardNames() {
  return {"abcdefghijklmnop",   "ABCDEFGHIJKLMNOP",   "abcdefghijklmnopq", "abcdefghijklmnoP1",
          "abcdefghijklmnoÄ",   "abcdefghijklmnoä",   "abcdefghijklmnoz",  "abcdefghijklmno\xC3",
          "\xC5\xBF" "abcdefghijklmno", "sabcdefghijklmno", "Sabcdefghijklmnp",
          "\xE2\x84\xAA" "elvin", "kelvin", "Kelvin", "ΣΟΦΙΑ.bmp", "σοφια.bmp", "ς", "", "a", "A", "\xFF", "\xFE\xFF"};
}

void ExpectSortedLikeNameLess(std::vector<std::string> names) {
  std::vector<std::string> expected = names;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return pixdeck::NameLess(a, b); });
  pixdeck::SortNames(names);
  ASSERT_EQ(names.size(), expected.size());
  EXPECT_TRUE(names == expected);
}

TEST(NameOrder, SortNamesGivesTheOrderOfNameLess) {
  std::mt19937 shuffle(11);
  std::vector<std::string> small = HardNames();
  for (int round = 0; round < 10; ++round) {
    std::shuffle(small.begin(), small.end(), shuffle);
    ExpectSortedLikeNameLess(small);
  }
  // Large enough for parts on several cores: the hard names many times
  // over, each time with one of 977 numbers appended, shuffled.
  std::vector<std::string> large;
  for (int i = 0; i < 100000; ++i) {
    const std::string& base = small[static_cast<std::size_t>(i) % small.size()];
    large.push_back(base + std::to_string(i % 977));
  }
  std::shuffle(large.begin(), large.end(), shuffle);
  ExpectSortedLikeNameLess(large);
  ExpectSortedLikeNameLess({});
}

// List entries sort by their texts, each with its value and its place of
// typing, also when the list is sorted in parts on several cores.
TEST(NameOrder, EntriesSortByTextAndKeepWhatTravelsWithThem) {
  std::mt19937 shuffle(5);
  std::vector<ListBoxItem> items;
  std::map<std::string, LPARAM> valueOf;
  const std::vector<std::string> names = HardNames();
  for (int i = 0; i < 100000; ++i) {
    std::string text = names[static_cast<std::size_t>(i) % names.size()] + "#" + std::to_string(i);
    ASSERT_TRUE(valueOf.emplace(text, i).second);
    items.push_back(ListBoxItem{text, static_cast<LPARAM>(i), static_cast<std::uint8_t>(i % 3)});
  }
  std::shuffle(items.begin(), items.end(), shuffle);
  pixdeck::SortNames(items);
  ASSERT_EQ(items.size(), valueOf.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    const ListBoxItem& item = items[k];
    ASSERT_EQ(item.data, valueOf.at(item.text)) << item.text;
    ASSERT_EQ(item.typeFrom, item.data % 3) << item.text;
    if (k > 0) {
      ASSERT_FALSE(pixdeck::NameLess(item.text, items[k - 1].text)) << item.text;
    }
  }
}

// Entries sorted while they are added come out as SortNames puts them, at
// every length about the sorter's runs of 16384 (none, part of one, exactly
// one, one more, several merged as they pair up and a short one left),
// each with its value.
TEST(NameOrder, EntriesSortedWhileAddedComeAsSortNamesPutsThem) {
  std::mt19937 shuffle(7);
  const std::vector<std::string> names = HardNames();
  for (std::size_t count : {0, 1, 16383, 16384, 16385, 3 * 16384 + 5, 7 * 16384}) {
    SCOPED_TRACE(count);
    std::vector<ListBoxItem> items;
    for (std::size_t i = 0; i < count; ++i)
      items.push_back(ListBoxItem{names[i % names.size()] + std::to_string(i % 4093) + "." + std::to_string(i),
                                  static_cast<LPARAM>(i), static_cast<std::uint8_t>(i % 3)});
    std::shuffle(items.begin(), items.end(), shuffle);
    std::vector<ListBoxItem> expected = items;
    pixdeck::SortNames(expected);

    std::vector<ListBoxItem> added;
    pixdeck::NameSorter sorter;
    for (const ListBoxItem& item : items) {
      added.push_back(item);
      sorter.Added(added);
    }
    const pixdeck::SortedEntries sorted = sorter.Finish(std::move(added));
    ASSERT_EQ(sorted.Items().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(sorted.Items()[k].text, expected[k].text) << k;
      ASSERT_EQ(sorted.Items()[k].data, expected[k].data) << k;
      ASSERT_EQ(sorted.Items()[k].typeFrom, expected[k].typeFrom) << k;
    }
  }
}

}  // namespace
