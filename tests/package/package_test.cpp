// The installed tree as a distribution packages it (installed stripped by
// the suite's fixture), and the desktop files checked by the desktop's own
// validators where they are installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "read_all.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = PIXDECK_SOURCE_DIR;

// Runs a shell command line of the test's own; returns its exit code and
// what it printed on either stream.
int Shell(const std::string& command, std::string* output = nullptr) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const char* name) { return Shell(std::string("command -v ") + name + " >/dev/null") == 0; }

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// The width and height in a PNG file's IHDR chunk.
std::pair<int, int> PngSize(const std::string& png) {
  const auto at = [&png](std::size_t i) {
    return (static_cast<unsigned char>(png[i]) << 24) | (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  if (png.size() < 24 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {0, 0};
  return {at(16), at(20)};
}

// The tree that the fixture PackageRoot.InstallStripped installed.
class InstalledTree : public ::testing::Test {
 protected:
  const fs::path prefix_ = PIXDECK_PACKAGE_ROOT;
};

TEST_F(InstalledTree, ProgramsAreInstalledStrippedAndRun) {
  for (const char* name : {"pixdeck", "bmprender"}) {
    const fs::path program = prefix_ / "bin" / name;
    ASSERT_TRUE(fs::is_regular_file(program)) << name;
    EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none) << name;
    if (HaveTool("readelf")) {
      std::string sections;
      Shell("readelf -S " + Quote(program), &sections);
      EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << name << " is not stripped";
    }
  }
  // Stripped, bmprender still starts: without arguments it shows its usage.
  std::string output;
  EXPECT_EQ(Shell(Quote(prefix_ / "bin" / "bmprender"), &output), 2);
  EXPECT_EQ(output.rfind("usage: bmprender", 0), 0u) << output;
}

TEST_F(InstalledTree, IconsAreInTheThemeAtEverySize) {
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const auto [w, h] = PngSize(ReadAll(prefix_ / "share/icons/hicolor" / dim / "apps/pixdeck.png"));
    EXPECT_EQ(w, size) << dim;
    EXPECT_EQ(h, size) << dim;
  }
  const std::string svg = ReadAll(prefix_ / "share/icons/hicolor/scalable/apps/pixdeck.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
}

TEST_F(InstalledTree, DesktopEntryAndMetainfoNameEachOther) {
  const std::string entry = ReadAll(prefix_ / "share/applications/pixdeck.desktop");
  EXPECT_NE(entry.find("\nExec=pixdeck\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=pixdeck\n"), std::string::npos);
  const std::string metainfo = ReadAll(prefix_ / "share/metainfo/org.example.pixdeck.metainfo.xml");
  EXPECT_NE(metainfo.find("<id>org.example.pixdeck</id>"), std::string::npos);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">pixdeck.desktop</launchable>"), std::string::npos);
  EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
}

TEST_F(InstalledTree, ManualPagesAreWhereManFindsThem) {
  for (const char* name : {"pixdeck", "bmprender"}) {
    const fs::path page = prefix_ / "share/man/man1" / (std::string(name) + ".1");
    const std::string text = ReadAll(page);
    EXPECT_EQ(text.rfind(".TH " + std::string(name == std::string("pixdeck") ? "PIXDECK" : "BMPRENDER") + " 1", 0),
              0u)
        << name;
    if (!HaveTool("man")) continue;
    // Formatted by man itself, from the installed tree's manual path.
    std::string shown;
    EXPECT_EQ(Shell("MANPATH=" + Quote(prefix_ / "share/man") + " MANWIDTH=80 man -P cat " + name, &shown), 0) << shown;
    EXPECT_NE(shown.find("EXIT STATUS"), std::string::npos) << name;
  }
}

// The validators a software centre and a distribution run; skipped where the
// tools are not installed (scripts/setup test installs them).
TEST(DesktopFiles, DesktopEntryPassesDesktopFileValidate) {
  if (!HaveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  std::string output;
  EXPECT_EQ(Shell("desktop-file-validate " + Quote(kSource / "data/pixdeck.desktop"), &output), 0) << output;
  EXPECT_EQ(output, "");
}

TEST(DesktopFiles, MetainfoPassesAppstreamValidationWithoutWarnings) {
  if (!HaveTool("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
  std::string output;
  EXPECT_EQ(Shell("appstreamcli validate --no-net --strict --pedantic " +
                    Quote(kSource / "data/org.example.pixdeck.metainfo.xml"),
                &output),
            0)
      << output;
  EXPECT_EQ(output.find("\nW:"), std::string::npos) << output;
}

TEST(DesktopFiles, ManualPagesFormatWithoutWarnings) {
  if (!HaveTool("groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"pixdeck.1", "bmprender.1"}) {
    std::string output;
    EXPECT_EQ(Shell("groff -man -Tutf8 -ww -z " + Quote(kSource / "data/man" / page), &output), 0) << page;
    EXPECT_EQ(output, "") << page;
  }
}

}  // namespace
