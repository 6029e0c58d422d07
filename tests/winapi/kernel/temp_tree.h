// A temporary folder for one test, with the settings folder pointed into it,
// removed again with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Builds a uniquely named folder under the system's temporary folder and, while it lives, points
// XDG_CONFIG_HOME at "config" inside it. The constructor saves the old variable and the working
// directory; the destructor puts both back before it deletes the folder. Both belong to the whole
// process, so objects whose lives overlap must end in the reverse order of their making. The
// helpers take names relative to the root, except Names, which uses its path as given.
class TempTree {
 public:
  TempTree() {
    // mkdtemp replaces the six X's in place, so it gets the string's own writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "pixdeck-kernel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    // The real path, so that it compares with what getcwd reports.
    char resolved[PATH_MAX];
    m_root = ::realpath(pattern.c_str(), resolved) != nullptr ? resolved : pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) m_oldCwd = cwd;
  }
  ~TempTree() {
    // Leave the tree first: a test may have changed into a folder that is about to be deleted.
    if (!m_oldCwd.empty() && ::chdir(m_oldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
    if (m_oldConfig.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    std::error_code ignored;
    // A test may have taken away rights on the root, without which its entries could not be
    // removed.
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_root, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return m_root; }
  std::string Path(const std::string& relative) const { return relative.empty() ? m_root : m_root + "/" + relative; }
  std::string WindowsDir() const { return Path("config/pixdeck"); }

  void MakeDir(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = Path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone still exists here.
    return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ignored));
  }
  // The names in a host folder, sorted.
  static std::vector<std::string> Names(const std::string& hostDir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(hostDir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string m_root;
  std::string m_oldConfig;
  std::string m_oldCwd;
};
