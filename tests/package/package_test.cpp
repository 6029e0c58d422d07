// The installed tree as a distribution packages it (installed stripped by
// the suite's fixture), and the desktop files checked by the desktop's own
// validators where they are installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
  EXPECT_NE(entry.find("\nExec=pixdeck %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=image/bmp;image/x-bmp;image/x-ms-bmp;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=pixdeck\n"), std::string::npos);
  const std::string metainfo = ReadAll(prefix_ / "share/metainfo/org.example.pixdeck.metainfo.xml");
  EXPECT_NE(metainfo.find("<id>org.example.pixdeck</id>"), std::string::npos);
  EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">pixdeck.desktop</launchable>"), std::string::npos);
  EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
}

// A file manager offers the installed entry for a bitmap: the desktop's
// MIME look-up (GIO's, as GNOME's and other file managers use it) finds it
// for the type of a real BMP file once the entry's folder is indexed.
TEST_F(InstalledTree, DesktopEntryIsOfferedForABitmap) {
  if (!HaveTool("gio") || !HaveTool("update-desktop-database")) GTEST_SKIP() << "gio or desktop-file-utils missing";
  std::string pattern = (fs::temp_directory_path() / "pixdeck-mime-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path home = pattern;
  fs::create_directories(home / "share/applications");
  fs::create_directories(home / "config");
  fs::create_directories(home / "data");
  fs::copy_file(prefix_ / "share/applications/pixdeck.desktop", home / "share/applications/pixdeck.desktop");
  std::string output;
  ASSERT_EQ(Shell("update-desktop-database " + Quote(home / "share/applications"), &output), 0) << output;
  // The system's MIME database stays in the search path to tell a file's
  // type; no user's or system's settings take part. The entry's TryExec
  // must find the program, as it does once the package is installed.
  const std::string env = "env PATH=" + Quote(prefix_ / "bin") + ":\"$PATH\" XDG_DATA_DIRS=" + Quote(home / "share") +
                          ":/usr/share XDG_DATA_HOME=" + Quote(home / "data") +
                          " XDG_CONFIG_HOME=" + Quote(home / "config") + " XDG_CONFIG_DIRS=" + Quote(home / "config") +
                          " ";

  std::string info;
  ASSERT_EQ(
      Shell(env + "gio info -a standard::content-type " + Quote(fs::path(PIXDECK_TEST_DATA) / "pal8_3x2.bmp"), &info),
      0)
      << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(standard::content-type: (\S+))"))) << info;
  const std::string type = m[1];
  EXPECT_EQ(type, "image/bmp");

  std::string apps;
  EXPECT_EQ(Shell(env + "gio mime " + type, &apps), 0) << apps;
  const std::size_t registered = apps.find("Registered applications:");
  ASSERT_NE(registered, std::string::npos) << apps;
  EXPECT_NE(apps.find("pixdeck.desktop", registered), std::string::npos) << apps;
  std::error_code ec;
  fs::remove_all(home, ec);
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

// Tags of the metainfo that a validator older than the given version does
// not know: it reports them as unknown, which says nothing of the file.
struct NewerTag {
  const char* tag;
  int major, minor;
};
constexpr NewerTag kNewerTags[] = {
    {"developer", 1, 0},  // replaces developer_name, which 1.0 reports as deprecated
};

// The findings of a validator's text report: "I: id:line: tag hint".
std::vector<std::pair<std::string, std::string>> Findings(const std::string& report) {
  std::vector<std::pair<std::string, std::string>> findings;
  const std::regex line(R"(^[EWIP]: [^ ]*: ([a-z0-9-]+) ?(.*)$)");
  std::istringstream in(report);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) findings.emplace_back(m[1].str(), m[2].str());
  }
  return findings;
}

TEST(DesktopFiles, MetainfoPassesAppstreamValidationWithoutWarnings) {
  if (!HaveTool("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
  std::string version;
  ASSERT_EQ(Shell("appstreamcli --version", &version), 0) << version;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(version, m, std::regex(R"((\d+)\.(\d+)\.)"))) << version;
  const std::pair<int, int> validator{std::stoi(m[1]), std::stoi(m[2])};

  std::string output;
  const int status = Shell(
      "appstreamcli validate --no-net --strict --pedantic " + Quote(kSource / "data/org.example.pixdeck.metainfo.xml"),
      &output);
  const auto findings = Findings(output);
  // Every finding counts but an unknown tag that this validator predates.
  for (const auto& [tag, hint] : findings) {
    bool predates = false;
    for (const NewerTag& newer : kNewerTags) {
      predates |= tag == "unknown-tag" && hint == newer.tag && validator < std::pair{newer.major, newer.minor};
    }
    EXPECT_TRUE(predates) << tag << " " << hint << "\n" << output;
  }
  // A failure must show in the findings: else the report was not read.
  if (findings.empty()) {
    EXPECT_EQ(status, 0) << output;
  }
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
