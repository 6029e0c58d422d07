// The one case fold and the one copy into a fixed-size text area.
#include <gtest/gtest.h>

#include <string>

#include "winapi/kernel/ini.h"
#include "winapi/kernel/text.h"

namespace {

struct FoldCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(CaseFold, MatchesEveryLetterWithoutRegardToCase) {
  // Where the Unicode tables are missing, the program refuses to start with
  // this sentence, and the cases below beyond ASCII could not hold.
  EXPECT_EQ(pixdeck::CaseFoldProblem(), nullptr) << pixdeck::CaseFoldProblem();
  const FoldCase cases[] = {
      {"x.BMP", "x.bmp", true},
      {"Ä.bmp", "ä.BMP", true},
      {"ÜBER", "über", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"ς", "Σ", true},           // final sigma
      {"ſ", "S", true},           // long s
      {"\xE2\x84\xAA", "k", true},  // Kelvin sign
      {"ДОМ", "дом", true},
      {"x.bmp", "x.bmpx", false},
      {"a", "á", false},
      {"\xFF", "\xFF", true},  // not UTF-8: compared as bytes
      {"\xFF", "\xFE", false},
      {"", "", true},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(pixdeck::EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(pixdeck::CompareNoCase(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
    // The profile's names use the same fold.
    EXPECT_EQ(pixdeck::ini::EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(CaseFold, OrdersByTheFoldedText) {
  EXPECT_LT(pixdeck::CompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(pixdeck::CompareNoCase("b", "A"), 0);
  EXPECT_LT(pixdeck::CompareNoCase("ab", "ABC"), 0);
  EXPECT_LT(pixdeck::CompareNoCase("Zebra", "Äpfel"), 0);  // by code point after folding
  EXPECT_EQ(pixdeck::CompareNoCase("ÄPFEL", "äpfel"), 0);
  EXPECT_TRUE(pixdeck::StartsWithNoCase("Über.bmp", "üb"));
  EXPECT_TRUE(pixdeck::StartsWithNoCase("x", ""));
  EXPECT_FALSE(pixdeck::StartsWithNoCase("x", "xy"));
}

struct CopyCase {
  const char* text;
  std::size_t size;
  const char* expected;
};

TEST(TextArea, CopiesAtMostSizeLessOneWithoutSplittingACharacter) {
  const CopyCase cases[] = {
      {"abc", 10, "abc"},
      {"abc", 3, "ab"},
      {"abc", 1, ""},
      {"aä", 3, "a"},          // "ä" is two bytes: the cut backs off before it
      {"aä", 4, "aä"},
      {"a€b", 4, "a"},         // three-byte character
      {"a\xF0\x9F\x96\xBC", 5, "a"},  // four-byte character
      {"\x80\x80\x80\x80\x80", 3, "\x80\x80"},  // no character: cut where it falls
  };
  for (const CopyCase& c : cases) {
    char area[16];
    std::fill(std::begin(area), std::end(area), '#');
    const std::size_t n = pixdeck::CopyToArea(c.text, area, c.size);
    EXPECT_EQ(std::string(area), c.expected) << c.text << " in " << c.size;
    EXPECT_EQ(n, std::string(c.expected).size());
    EXPECT_EQ(area[c.size], '#') << "nothing is written past the area";
  }
  char untouched = '#';
  EXPECT_EQ(pixdeck::CopyToArea("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
}

}  // namespace
