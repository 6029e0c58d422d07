// One version number: the project's (CMake's, which the version block is
// built from), the package's changelog, the metainfo's newest release and the
// About box agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "res/tables.h"
#include "read_all.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = PIXDECK_SOURCE_DIR;
const std::string kVersion = PIXDECK_PROJECT_VERSION;

std::string FirstMatch(const std::string& text, const std::regex& re) {
  std::smatch m;
  return std::regex_search(text, m, re) ? m[1].str() : std::string("(none)");
}

std::string Dotted(const WORD (&v)[4]) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

TEST(Version, EveryPlaceGivesTheProjectsNumber) {
  ASSERT_TRUE(std::regex_match(kVersion, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << kVersion;
  // The newest entry of the changelog comes first.
  EXPECT_EQ(FirstMatch(ReadAll(kSource / "debian/changelog"), std::regex(R"re(^pixdeck \(([^)]*)\))re")), kVersion);
  // So does the newest release of the metainfo.
  EXPECT_EQ(FirstMatch(ReadAll(kSource / "data/org.example.pixdeck.metainfo.xml"),
                       std::regex(R"re(<release version="([^"]*)")re")),
            kVersion);
  // The manual pages' footers.
  for (const char* page : {"pixdeck.1", "bmprender.1"}) {
    EXPECT_EQ(FirstMatch(ReadAll(kSource / "data/man" / page), std::regex(R"re("PixDeck ([0-9.]+)")re")), kVersion)
        << page;
  }
}

TEST(Version, VersionBlockCarriesTheProjectsNumber) {
  EXPECT_EQ(Dotted(kVersionBlock.fileVersion), kVersion);
  EXPECT_EQ(Dotted(kVersionBlock.productVersion), kVersion);
  std::string comma = kVersion;
  comma = std::regex_replace(comma, std::regex(R"(\.)"), ", ");
  int found = 0;
  for (const VersionString& s : kVersionBlock.strings) {
    if (std::string(s.key) == "FileVersion" || std::string(s.key) == "ProductVersion") {
      EXPECT_EQ(std::string(s.value), comma) << s.key;
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

// The About box names the major and minor number.
TEST(Version, AboutBoxNamesTheMajorAndMinorNumber) {
  const std::string shortVersion = FirstMatch(kVersion, std::regex(R"(^(\d+\.\d+))"));
  int found = 0;
  for (const DialogItemTemplate& item : kAboutBoxTemplate.items) {
    const std::string text = item.text ? item.text : "";
    if (text.rfind("PixDeck Version ", 0) == 0) {
      EXPECT_EQ(text, "PixDeck Version " + shortVersion);
      ++found;
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
