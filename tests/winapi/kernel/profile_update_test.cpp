// A section changed from what the file holds at the moment of the change:
// the reading and the write under one lock, nothing written when nothing
// changes, and a bad entry refusing the whole update.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/winapi/kernel/profile_fixture.h"
#include "winapi/kernel/profile.h"

namespace {

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct UpdateCase {
  const char* name;
  const char* before;
  std::vector<ProfileEntry> changes;
  bool result;
  const char* after;  // null: the file as it was, not written again
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

const UpdateCase kUpdates[] = {
    {"SetsAndAddsKeysLeavingTheRest",
     "; mine\n[Other]\nFile1=x\n[List]\nFile1 = old\nKeep=1\n",
     {{"File1", "new"}, {"File2", "two"}},
     true,
     "; mine\n[Other]\nFile1=x\n[List]\nFile1=new\nKeep=1\nFile2=two\n"},
    {"SameValueWritesNothing", "[List]\nFile1 =  same  \n", {{"File1", "same"}}, true, nullptr},
    {"NoChangeWritesNothing", "[List]\nFile1=a\n", {}, true, nullptr},
    {"KeyThatReadsAsAnotherLineRefusesAll", "[List]\nFile1=a\n", {{"File1", "b"}, {"[File2", "c"}}, false, nullptr},
    {"LineBreakInAValueRefusesAll", "[List]\nFile1=a\n", {{"File2", "b"}, {"File1", "c\nd=e"}}, false, nullptr},
};

class ProfileUpdateTest : public ProfileTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ProfileUpdateTest, ChangesOnlyWhatItReturns) {
  const UpdateCase& c = GetParam();
  tree.WriteFile("config/pixdeck/U.INI", c.before);
  const ino_t before = InodeOf(Ini("U.INI"));
  std::vector<std::optional<std::string>> seen;
  const BOOL result = UpdatePrivateProfileSectionA(
      "List",
      [&](const ProfileSectionReader& read) {
        seen = {read("File1"), read(" file1 "), read("File9")};
        return c.changes;
      },
      "U.INI");
  EXPECT_EQ(result, c.result ? TRUE : FALSE);
  // The reading is the section's own, keys matched as every read matches them.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].has_value());
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_FALSE(seen[2].has_value());
  EXPECT_EQ(tree.ReadFile("config/pixdeck/U.INI"), c.after ? c.after : c.before);
  if (!c.after) {
    EXPECT_EQ(InodeOf(Ini("U.INI")), before) << "written again";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileUpdateTest, ::testing::ValuesIn(kUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, AnUpdateOfAMissingProfileReadsNothingAndMakesIt) {
  std::optional<std::string> seen = "unset";
  EXPECT_TRUE(UpdatePrivateProfileSectionA(
      "List",
      [&](const ProfileSectionReader& read) {
        seen = read("File1");
        return std::vector<ProfileEntry>{{"File1", "C:\\a.bmp"}};
      },
      "NEW.INI"));
  EXPECT_FALSE(seen.has_value());
  EXPECT_EQ(tree.ReadFile("config/pixdeck/NEW.INI"), "[List]\nFile1=C:\\a.bmp\n");
}

// Each update reads a count and writes it one higher: only a reading taken
// under the write's own lock ends at the sum of both writers' updates.
TEST_F(ProfileTest, UpdatesOfTwoWritersReadEachOthersWrites) {
  constexpr int kUpdatesEach = 100;
  tree.WriteFile("config/pixdeck/COUNT.INI", "[Count]\nn=0\n");
  RunInChildren(2, [](int) {
    bool ok = true;
    for (int i = 0; i < kUpdatesEach; ++i) {
      ok = UpdatePrivateProfileSectionA(
               "Count",
               [](const ProfileSectionReader& read) {
                 const int n = std::stoi(read("n").value_or("0"));
                 return std::vector<ProfileEntry>{{"n", std::to_string(n + 1)}};
               },
               "COUNT.INI") &&
           ok;
    }
    return ok;
  });
  EXPECT_EQ(GetPrivateProfileIntA("Count", "n", -1, "COUNT.INI"), static_cast<UINT>(2 * kUpdatesEach));
}

}  // namespace
