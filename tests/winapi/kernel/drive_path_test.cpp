// The drive-path grammar: patterns cut into folder and mask, what counts as
// a drive path or a bare name, and drive letters in both spellings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winapi/kernel/drive_path.h"

namespace {

using pixdeck::PathPattern;

struct SplitCase {
  const char* pattern;
  const char* folder;
  const char* mask;
};

TEST(PathPatterns, SplitAfterTheLastSeparatorOrTheDrive) {
  const SplitCase cases[] = {
      {"*.bmp", "", "*.bmp"},
      {"C:\\*.bmp", "C:\\", "*.bmp"},
      {"C:*.bmp", "C:", "*.bmp"},
      {"C:\\home\\ann\\*.bmp", "C:\\home\\ann\\", "*.bmp"},
      {"C:\\home\\\\*.bmp", "C:\\home\\\\", "*.bmp"},
      {"pics/*.bmp", "pics/", "*.bmp"},
      {"\\*.bmp", "\\", "*.bmp"},
      {"[dir]\\*.", "[dir]\\", "*."},
      {"abc*.bmp", "", "abc*.bmp"},
      {"C:", "C:", ""},
      {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    PathPattern split = pixdeck::SplitPathPattern(c.pattern);
    EXPECT_EQ(split.folder, c.folder) << c.pattern;
    EXPECT_EQ(split.mask, c.mask) << c.pattern;
  }
}

struct KindCase {
  const char* text;
  bool drivePath;   // handed on as the host path it names
  bool folderPart;  // looked up as a path rather than on PATH or in the Windows directory
};

TEST(PathKinds, TellDrivePathsAndBareNames) {
  const KindCase cases[] = {
      {"C:\\pics\\a.bmp", true, true},
      {"c:a.bmp", true, true},
      {"pics\\a.bmp", true, true},
      {"\\a.bmp", true, true},
      {"1:a", false, true},  // a colon after no letter names no drive
      {"/usr/bin/gimp", false, true},
      {"--new-window", false, false},
      {"a.bmp", false, false},
      {"", false, false},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(pixdeck::LooksLikeDrivePath(c.text), c.drivePath) << c.text;
    EXPECT_EQ(pixdeck::HasFolderPart(c.text), c.folderPart) << c.text;
  }
}

TEST(DriveLetters, AreSpelledCapitalInPathsAndSmallInListings) {
  for (char letter : {'c', 'C'}) {
    EXPECT_EQ(pixdeck::DriveLetterUpper(letter), 'C');
    EXPECT_EQ(pixdeck::DriveLetterLower(letter), 'c');
  }
  EXPECT_EQ(pixdeck::DriveLetterUpper('z'), 'Z');
  EXPECT_FALSE(pixdeck::IsDriveLetter('1'));
  EXPECT_EQ(pixdeck::DriveLetterUpper('1'), '1');
  EXPECT_EQ(pixdeck::JoinDrivePath('P', {}), "P:\\");
  EXPECT_EQ(pixdeck::JoinDrivePath('P', {"home", "ann"}), "P:\\home\\ann");
}

TEST(DrivePathComponents, LeaveOutEmptyOnes) {
  EXPECT_EQ(pixdeck::SplitDrivePathComponents("\\home\\\\ann/pics\\"),
            (std::vector<std::string_view>{"home", "ann", "pics"}));
  EXPECT_TRUE(pixdeck::SplitDrivePathComponents("\\").empty());
}

}  // namespace
