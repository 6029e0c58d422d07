// Reading a folder and matching masks: what the directory listings are
// built on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/directory.h"

namespace {

// One row of the mask table. PrintTo below must stay in the same namespace as this type, because
// GoogleTest finds it by argument-dependent lookup.
struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

// Failures name the case, not its bytes.
void PrintTo(const MaskCase& c, std::ostream* out) {
  *out << '"' << c.name << "\" ~ \"" << c.mask << "\" " << (c.matches ? "matches" : "does not match");
}

// Case folding has to reach past ASCII, as the Ü rows show, and the dot in a mask such as "*.bmp"
// must be present in the name, so "bmp" fails. The last row has many stars and a final "c" that
// the name lacks: a matcher that retries every split for every star would take exponential time
// there.
const MaskCase kMaskCases[] = {
    {"sea.bmp", "*.bmp", true},
    {"sea.BMP", "*.bmp", true},
    {"Sea.Bmp", "*.BMP", true},
    {"sea.bmpx", "*.bmp", false},
    {"sea.bmp.txt", "*.bmp", false},
    {"a.b.bmp", "*.bmp", true},
    {".bmp", "*.bmp", true},
    {"bmp", "*.bmp", false},
    {"Über.bmp", "über*.bmp", true},
    {"über.bmp", "ÜBER.BMP", true},
    {"sea", "*.", true},  // "*." takes the names without an extension
    {"sea.bmp", "*.", false},
    {"sea", "*.*", true},
    {"sea.bmp", "*.*", true},
    {"sea", "*", true},
    {"abc.bmp", "abc*.bmp", true},
    {"abd.bmp", "abc*.bmp", false},
    {"a.bmp", "?.bmp", true},
    {"ä.bmp", "?.bmp", true},  // "?" is one character, not one byte
    {"ab.bmp", "?.bmp", false},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
};

class Masks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masks, MatchLikeWindowsWildcards) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, Masks, ::testing::ValuesIn(kMaskCases));

TEST(DirectoryEntries, ComeWithTheirKindAndWithoutNamesWindowsCannotHold) {
  TempTree tree;
  tree.MakeDir("d/Sub");
  tree.MakeDir("d/.hidden");
  tree.WriteFile("d/a.bmp", "x");
  tree.WriteFile("d/bad:name.bmp", "x");
  tree.WriteFile("d/bad\xFF.bmp", "x");
  ASSERT_EQ(::symlink("Sub", tree.Path("d/LinkToSub").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Path("d/dangling.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("a.bmp", tree.Path("d/LinkToA.bmp").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.Path("d/pipe.bmp").c_str(), 0600), 0);

  // "/" for a folder, "+" for a plain file.
  std::vector<std::string> seen;
  auto take = [&](const DirectoryEntry& e) {
    seen.push_back(std::string(e.name) + (e.isDirectory ? "/" : "") + (e.isPlainFile ? "+" : "") +
                   (e.isHidden ? " hidden" : ""));
  };
  ASSERT_EQ(ReadDirectoryEntries(tree.Path("d"), take), 0);
  std::sort(seen.begin(), seen.end());
  // A name in a legacy code page is listed by its bytes; one with a
  // character no Windows name may hold is not.
  EXPECT_EQ(seen, (std::vector<std::string>{".hidden/ hidden", "LinkToA.bmp+", "LinkToSub/", "Sub/", "a.bmp+",
                                            "bad\xFF.bmp+", "dangling.bmp", "pipe.bmp"}));

  seen.clear();
  EXPECT_EQ(ReadDirectoryEntries(tree.Path("missing"), take), ENOENT);
  EXPECT_EQ(ReadDirectoryEntries(tree.Path("d/a.bmp"), take), ENOTDIR);
  EXPECT_TRUE(seen.empty());
}

TEST(DirectoryEntries, ReadOnlyIsAFileNobodyMayWrite) {
  TempTree tree;
  tree.WriteFile("ro.bmp", "x");
  tree.WriteFile("rw.bmp", "x");
  // 0444 clears the write bit for owner, group and others alike.
  ASSERT_EQ(::chmod(tree.Path("ro.bmp").c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnlyEntry(tree.Root(), "ro.bmp"));
  EXPECT_FALSE(IsReadOnlyEntry(tree.Root(), "rw.bmp"));
  // A missing file counts as not read-only.
  EXPECT_FALSE(IsReadOnlyEntry(tree.Root(), "missing.bmp"));
}

}  // namespace
