// The Windows directory, $XDG_CONFIG_HOME/pixdeck (default ~/.config/pixdeck),
// where the system profile WIN.INI and programs' settings files live. It
// stands below both the drives, which read their map from WIN.INI, and the
// profiles, which map drive paths: it knows only host paths.
#pragma once

#include <string>
#include <string_view>

// The Windows directory as a host path.
std::string GetWindowsDirectoryPath();
// The host path of the file `name` in the Windows directory: its names match
// without regard to case like any other folder's, so a hand-made "win.ini"
// is the system profile too. `name` as it is when no entry matches.
std::string WindowsDirectoryFile(std::string_view name);
// The host path of the system profile, WIN.INI in the Windows directory.
std::string GetSystemProfilePath();
