// Profiles: INI files edited the Windows way. Every line the program does not
// change stays byte for byte; section and key names match without regard to
// case. A write never leaves a torn file and holds a lock from read to
// rename, so two programs writing one file lose nothing of each other's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/windows_directory.h"
#include "winapi/types.h"

// Copies the Windows directory (windows_directory.h) as a drive path (the
// host path when no drive covers it); returns its length, or the size
// needed when `size` is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// A bare file name is taken in the Windows directory; a name with a directory
// is a drive path (one starting with "\" or "/" is rooted on the current
// drive); a null name is WIN.INI.
// Values are read with the blanks around them trimmed, as section and key
// names are. A read copies at most size - 1 bytes, never half a character,
// and returns the count copied. A profile that is no regular file (after
// following links) or is larger than a sane bound reads as absent.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// A null value deletes the key; a null key deletes the section. Creates the
// Windows directory and the file when needed. Refuses (FALSE) a line break in
// any of the texts, a key that would read as another line's kind ("=" in it,
// or a leading "[" or ";") and a "]" in a section name: written as they are
// they would read back as other keys or sections than the ones written.
// Fails, leaving the profile as it is, for one that is no regular file, is
// too large to read or has no write permission (the read-only attribute).
// errno tells why: EILSEQ for a refused text, EINVAL for no regular file,
// EFBIG for too large, EACCES for read-only, else the host's own error.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Changes keys of one section from what the file holds at the moment of the
// change: `update` reads the section's keys as they stand under the lock
// that the write holds until its rename (a missing key reads as nothing) and
// returns the keys to set, so that another program's write in between is
// neither lost nor overwritten with an older reading. Keys it does not
// return, and a file it leaves unchanged, stay as they are. Refuses the whole
// update (FALSE, nothing written) where one entry would be refused by
// WritePrivateProfileStringA, and fails as that does.
struct ProfileEntry {
  std::string key;
  std::string value;
};
using ProfileSectionReader = std::function<std::optional<std::string>(std::string_view key)>;
using ProfileSectionUpdate = std::function<std::vector<ProfileEntry>(const ProfileSectionReader& read)>;
BOOL UpdatePrivateProfileSectionA(LPCSTR section, const ProfileSectionUpdate& update, LPCSTR fileName);

// The system profile, WIN.INI in the Windows directory.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
