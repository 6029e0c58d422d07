// `cmake --install` puts the program, its desktop entry and its icons where
// the desktop's application menu finds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs a real install into a fresh temporary folder and inspects the files it leaves there. The
// test reads the desktop entry and both icons through ReadAll, which gives an empty string for a
// file that cannot be opened, so a missing one fails the content checks.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(InstallTest, InstallsTheProgramTheDesktopEntryAndTheIcons) {
  std::string pattern = (fs::temp_directory_path() / "pixdeck-install-XXXXXX").string();
  // mkdtemp writes the final name into the pattern itself, so the prefix is taken from it only
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path prefix = pattern;
  const std::string command = std::string("\"") + CMAKE_COMMAND + "\" --install \"" + PIXDECK_BINARY_DIR +
                              "\" --prefix \"" + prefix.string() + "\" >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const fs::path program = prefix / "bin" / "pixdeck";
  ASSERT_TRUE(fs::exists(program));
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

  const std::string entry = ReadAll(prefix / "share" / "applications" / "pixdeck.desktop");
  // A search from position 0 backwards matches only at the very start; the newlines around the
  // keys below make each match a whole line.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nName=PixDeck\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=pixdeck %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=pixdeck\n"), std::string::npos);

  for (int size : {32, 16}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = ReadAll(prefix / "share" / "icons" / "hicolor" / dim / "apps" / "pixdeck.png");
    // The height's last byte is at offset 23, so 24 bytes keep every read below in range.
    ASSERT_GE(png.size(), 24u) << dim;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << dim;
    // The IHDR chunk's width and height, big-endian.
    const auto dimension = [&png](std::size_t at) {
      // Bytes 00 00 00 20 give 32; the unsigned casts stop bytes from 80 up being sign-extended.
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(dimension(16), size) << dim;
    EXPECT_EQ(dimension(20), size) << dim;
  }
  std::error_code ec;
  fs::remove_all(prefix, ec);
}

}  // namespace
