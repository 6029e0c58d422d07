// A write that leaves the profile's text as it was does not touch the
// file: a profile kept under two names (a hard link into a folder of
// dotfiles) stays one file, and its inode and time stay.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/winapi/kernel/profile_fixture.h"
#include "winapi/kernel/profile.h"

namespace {

// Makes writes that leave a profile's text as it stands, and checks that the file on disk was not
// replaced, rewritten or cut off from its second name. A table of cases feeds one test body, which
// lays down the starting text, adds a hard link, stats the file, makes the call and stats it
// again. A null value asks for a key to be deleted, and a null key for the whole section.
struct UnchangedCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* value;
};

const UnchangedCase kUnchanged[] = {
    {"the same value", "; mine\n[PixDeck]\nEditor=/usr/bin/ed\n", "PixDeck", "Editor", "/usr/bin/ed"},
    {"the same value, line endings CRLF", "[PixDeck]\r\nEditor=/usr/bin/ed\r\n", "PixDeck", "Editor", "/usr/bin/ed"},
    {"the same empty value", "[PixDeck]\nEditor=\n", "PixDeck", "Editor", ""},
    {"an absent key deleted", "[PixDeck]\nEditor=/usr/bin/ed\n", "PixDeck", "Other", nullptr},
    {"a key of an absent section deleted", "[PixDeck]\nEditor=/usr/bin/ed\n", "Other", "Editor", nullptr},
    {"an absent section deleted", "[PixDeck]\nEditor=/usr/bin/ed\n", "Other", nullptr, nullptr},
    {"the framework's recent file, as written at exit", "[Recent File List]\nFile1=P:\\a.bmp\n",
     "Recent File List", "File1", "P:\\a.bmp"},
};

TEST_F(ProfileTest, AWriteThatChangesNoTextLeavesTheFileAndItsLinks) {
  for (const UnchangedCase& c : kUnchanged) {
    SCOPED_TRACE(c.name);
    ::unlink(tree.Path("dotfiles/win.ini").c_str());
    tree.WriteFile("config/pixdeck/WIN.INI", c.text);
    tree.MakeDir("dotfiles");
    // link() refuses a name that exists, so the one left by the previous case has to be gone by
    // now.
    ASSERT_EQ(::link(Ini("WIN.INI").c_str(), tree.Path("dotfiles/win.ini").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(Ini("WIN.INI").c_str(), &before), 0);

    EXPECT_TRUE(WriteProfileStringA(c.section, c.key, c.value));
    struct stat after {};
    ASSERT_EQ(::stat(Ini("WIN.INI").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_nlink, 2u) << "the link to it was broken";
    // A rewrite in place would keep the inode and both links, so only the modification time can
    // show it.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(tree.ReadFile("dotfiles/win.ini"), c.text);
  }
}

}  // namespace
