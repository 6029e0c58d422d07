#include "winapi/kernel/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"
#include "winapi/kernel/ini.h"
#include "winapi/kernel/text.h"
#include "winapi/kernel/windows_directory.h"

namespace {

constexpr const char* kSystemProfile = "WIN.INI";

// The result points into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// With `error` other than 0, an errno value, `hostPath` is not to be used.
struct ProfileFile {
  std::string hostPath;
  bool inWindowsDirectory = false;
  int error = 0;
};

// A null name becomes WIN.INI, which has no folder part and so ends in the last branch; an empty
// name is an error instead.
ProfileFile LocateProfile(LPCSTR fileName) {
  ProfileFile file;
  std::string_view name = fileName == nullptr ? kSystemProfile : fileName;
  if (name.empty()) {
    file.error = ENOENT;
  } else if (pixdeck::HasFolderPart(name)) {
    HostPathResult mapped = DriveToHostPath(name);
    file.hostPath = std::move(mapped.hostPath);
    file.error = mapped.error;
  } else if (!IsWindowsName(name) || name == "." || name == "..") {
    // "." and ".." would lead to the Windows directory itself or its parent, which are folders.
    file.error = EINVAL;
  } else {
    file.hostPath = WindowsDirectoryFile(name);
    file.inWindowsDirectory = true;
  }
  return file;
}

// The stored value, or nothing when the file, the section or the key is absent.
std::optional<std::string> ReadValue(LPCSTR section, LPCSTR key, LPCSTR fileName) {
  ProfileFile file = LocateProfile(fileName);
  if (file.error != 0) return std::nullopt;
  pixdeck::ini::FileText text = pixdeck::ini::ReadWholeFile(file.hostPath);
  if (text.error != 0) return std::nullopt;
  // Both names must be non-null, since a string_view cannot be made from a null pointer; the two
  // readers check that before they call.
  return pixdeck::ini::FindValue(text.text, TrimBlanks(section), TrimBlanks(key));
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names that, written as they are, read back as the section or key written
// and not as another line's kind.
bool IsSectionName(const std::string& name) { return !HasLineBreak(name) && name.find(']') == std::string::npos; }
bool IsKeyName(const std::string& name) {
  return !HasLineBreak(name) && name.find('=') == std::string::npos &&
         !(!name.empty() && (name.front() == '[' || name.front() == ';'));
}

// Replaces the profile's text by what `change` makes of it, under the lock
// its writers share; creates the Windows directory for a profile kept there.
BOOL Rewrite(LPCSTR fileName, const std::function<std::string(const std::string&)>& change) {
  ProfileFile file = LocateProfile(fileName);
  if (file.error != 0) {
    errno = file.error;
    return FALSE;
  }
  if (file.inWindowsDirectory) {
    if (int error = pixdeck::host::MakeFolders(GetWindowsDirectoryPath())) {
      errno = error;
      return FALSE;
    }
  }
  if (int error = pixdeck::ini::RewriteFile(file.hostPath, change)) {
    errno = error;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  std::string host = GetWindowsDirectoryPath();
  std::string path = HostToDrivePath(host);
  if (path.empty()) path = host;
  UINT needed = static_cast<UINT>(path.size() + 1);
  // The size needed counts the final zero, the length returned on success does not. For
  // "C:\WINDOWS", 10 characters, a size of 10 copies nothing and returns 11, and a size of 11
  // copies it and returns 10.
  if (buffer == nullptr || size < needed) return needed;
  std::memcpy(buffer, path.c_str(), needed);
  return needed - 1;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (buffer == nullptr || size == 0) return 0;
  // Listing the names of sections or keys is a service nobody here asks for.
  if (section == nullptr || key == nullptr) {
    buffer[0] = '\0';
    // A list of names ends with a second zero, so an empty list is two zeros where the buffer has
    // room for them.
    if (size > 1) buffer[1] = '\0';
    return 0;
  }
  std::optional<std::string> value = ReadValue(section, key, fileName);
  // A key that is there with an empty value gives empty text; the default stands in only when
  // nothing was found.
  const std::string_view text = value ? std::string_view(*value) : (defaultValue == nullptr ? "" : defaultValue);
  return static_cast<DWORD>(pixdeck::CopyToArea(text, buffer, size));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  std::optional<std::string> value = ReadValue(section, key, fileName);
  if (!value) return static_cast<UINT>(defaultValue);
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // At least one digit must follow the sign: "-" and "abc" give the default, while "12abc" gives
  // 12.
  if (s.empty() || s.front() < '0' || s.front() > '9') return static_cast<UINT>(defaultValue);
  // Too many digits stop at the limit instead of wrapping round to some other number.
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // One past INT_MAX must still get through, so that "-2147483648" reaches INT_MIN after the
    // sign is applied. Stopping just above it also keeps the next multiplication by ten well
    // inside a long long.
    if (n > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  // A negative number comes back as its unsigned pattern: "-1" gives 4294967295, which the caller
  // casts back to int.
  return static_cast<UINT>(static_cast<int>(n));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (section == nullptr) return key == nullptr && value == nullptr ? TRUE : FALSE;  // a flush: nothing is held back
  std::string sectionName(TrimBlanks(section));
  std::string keyName = key == nullptr ? std::string() : std::string(TrimBlanks(key));
  // A text refused for what it holds says so (EILSEQ), apart from a file
  // that cannot be written, so that a caller can tell the user which it was.
  if (!IsSectionName(sectionName) || (key != nullptr && !IsKeyName(keyName)) ||
      (value != nullptr && HasLineBreak(value))) {
    errno = EILSEQ;
    return FALSE;
  }
  return Rewrite(fileName, [&](const std::string& old) {
    return pixdeck::ini::Edit(old, sectionName, key == nullptr ? nullptr : keyName.c_str(), value);
  });
}

BOOL UpdatePrivateProfileSectionA(LPCSTR section, const ProfileSectionUpdate& update, LPCSTR fileName) {
  if (section == nullptr || !update) return FALSE;
  const std::string sectionName(TrimBlanks(section));
  if (!IsSectionName(sectionName)) return FALSE;
  bool refused = false;
  const BOOL written = Rewrite(fileName, [&](const std::string& old) {
    const std::vector<ProfileEntry> changes =
        update([&](std::string_view key) { return pixdeck::ini::FindValue(old, sectionName, TrimBlanks(key)); });
    // One bad entry refuses the whole update: half of it would be a list
    // that neither this run nor the file's last writer made.
    for (const ProfileEntry& change : changes) {
      if (!IsKeyName(std::string(TrimBlanks(change.key))) || HasLineBreak(change.value)) refused = true;
    }
    if (refused) return old;
    std::string text = old;
    for (const ProfileEntry& change : changes) {
      const std::string keyName(TrimBlanks(change.key));
      // A key that already reads as the value keeps its line as it is.
      if (pixdeck::ini::FindValue(text, sectionName, keyName) == change.value) continue;
      text = pixdeck::ini::Edit(text, sectionName, keyName.c_str(), change.value.c_str());
    }
    return text;
  });
  return written && !refused ? TRUE : FALSE;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, kSystemProfile);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, int defaultValue) {
  return GetPrivateProfileIntA(section, key, defaultValue, kSystemProfile);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, kSystemProfile);
}
