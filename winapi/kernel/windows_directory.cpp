#include "winapi/kernel/windows_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"

std::string GetWindowsDirectoryPath() {
  // Read at every call, so the folder follows the environment as it is now.
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw != nullptr ? pw->pw_dir : "";
    }
    base = std::string(home) + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") base.clear();
  return base + "/pixdeck";
}

std::string WindowsDirectoryFile(std::string_view name) {
  const std::string dir = GetWindowsDirectoryPath();
  const HostNameMatch match = FindHostName(dir, name);
  return pixdeck::host::JoinPath(dir, match.name.empty() ? name : std::string_view(match.name));
}

std::string GetSystemProfilePath() { return WindowsDirectoryFile("WIN.INI"); }
