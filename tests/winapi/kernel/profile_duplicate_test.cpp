// A profile with two sections of one name, as hand edits and merged
// dotfiles leave them: the first section is the only one read or written,
// so a later copy can neither supply a value nor take a write.
#include <gtest/gtest.h>

#include <string>

#include "tests/winapi/kernel/profile_fixture.h"
#include "winapi/kernel/profile.h"

namespace {

struct DuplicateCase {
  const char* name;
  const char* text;
  const char* expected;  // what [PixDeck] Editor reads as, "(default)" when absent
};

const DuplicateCase kDuplicates[] = {
    {"a later copy supplies a missing key",
     "[PixDeck]\nOther=1\n\n[Drives]\n\n[PixDeck]\nEditor=/usr/bin/planted\n", "(default)"},
    {"a later copy in other letter case", "[PixDeck]\n[pixdeck]\nEditor=/usr/bin/planted\n", "(default)"},
    {"a later copy spelled with blanks", "[PixDeck]\n[ PixDeck ]\nEditor=/usr/bin/planted\n", "(default)"},
    {"both copies hold the key", "[PixDeck]\nEditor=/usr/bin/first\n[PixDeck]\nEditor=/usr/bin/second\n",
     "/usr/bin/first"},
    {"the first copy holds the key after another section",
     "[Drives]\n[PixDeck]\nEditor=/usr/bin/first\n[Other]\n[PixDeck]\nEditor=/usr/bin/second\n", "/usr/bin/first"},
};

TEST_F(ProfileTest, OnlyTheFirstSectionOfANameIsRead) {
  for (const DuplicateCase& c : kDuplicates) {
    SCOPED_TRACE(c.name);
    tree.WriteFile("config/pixdeck/WIN.INI", c.text);
    char area[256];
    GetProfileStringA("PixDeck", "Editor", "(default)", area, sizeof area);
    EXPECT_STREQ(area, c.expected);
    EXPECT_EQ(GetProfileIntA("PixDeck", "Editor", -1), -1u) << "no number either";
  }
}

TEST_F(ProfileTest, AWriteGoesToTheFirstSectionOfANameAndLeavesLaterCopies) {
  const std::string later = "[PixDeck]\nEditor=/usr/bin/planted\n";
  tree.WriteFile("config/pixdeck/WIN.INI", "[PixDeck]\nOther=1\n\n" + later);
  ASSERT_TRUE(WriteProfileStringA("PixDeck", "Editor", "/usr/bin/ed"));
  EXPECT_EQ(tree.ReadFile("config/pixdeck/WIN.INI"), "[PixDeck]\nOther=1\nEditor=/usr/bin/ed\n\n" + later);
  char area[256];
  GetProfileStringA("PixDeck", "Editor", nullptr, area, sizeof area);
  EXPECT_STREQ(area, "/usr/bin/ed");
}

}  // namespace
