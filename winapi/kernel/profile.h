// Profiles: INI files edited the Windows way. Every line the program does not
// change stays byte for byte; section and key names match without regard to
// case. A write never leaves a torn file and holds a lock from read to
// rename, so two programs writing one file lose nothing of each other's.
#pragma once

#include <string>

#include "winapi/types.h"

// The Windows directory: $XDG_CONFIG_HOME/pixdeck (default ~/.config/pixdeck),
// where the system profile WIN.INI and programs' settings files live.
std::string GetWindowsDirectoryPath();
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// A bare file name is taken in the Windows directory; a name with a directory
// is a drive path (or a host path starting with "/").
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// A null value deletes the key; a null key deletes the section. Creates the
// Windows directory and the file when needed.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The system profile, WIN.INI in the Windows directory.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
