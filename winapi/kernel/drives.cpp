#include "winapi/kernel/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"
#include "winapi/kernel/ini.h"
#include "winapi/kernel/text.h"
#include "winapi/kernel/windows_directory.h"

// The drive table and the current directories live for the process and are
// used from the user-interface thread only, like every service of this system.
namespace {

struct Drive {
  char letter = 'C';
  std::string root;                  // host folder, absolute, without a trailing "/" (except "/")
  std::string realRoot;              // the same with links resolved, when it differs
  std::vector<std::string> current;  // current directory below the root, in the host's spelling
};

struct DriveTable {
  bool initialized = false;
  std::vector<Drive> drives;  // sorted by letter
  char currentDrive = 'C';
};

DriveTable& Table() {
  static DriveTable table;
  return table;
}

Drive* FindDrive(char letter) {
  letter = pixdeck::DriveLetterUpper(letter);
  for (Drive& d : Table().drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

// A drive root from the profile: an absolute host path. Paths that climb
// with ".." are refused rather than guessed at, as are relative ones, whose
// meaning would change with the working directory.
std::optional<std::string> DriveRootFromProfile(std::string_view value) {
  if (value.empty() || value.front() != '/') return std::nullopt;
  std::string root;
  for (const std::string& part : pixdeck::host::SplitPath(value)) {
    if (part == "..") return std::nullopt;
    root += '/';
    root += part;
  }
  return root.empty() ? std::string("/") : root;
}

struct Located {
  char letter = 0;
  std::vector<std::string> parts;
};

// The drive and the folders below its root that name `hostPath`, by the
// drive whose root is the longest prefix of it.
std::optional<Located> LocateHostPath(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  std::vector<std::string> parts;
  for (std::string& part : pixdeck::host::SplitPath(hostPath)) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(std::move(part));
    }
  }
  const Drive* best = nullptr;
  std::size_t bestLength = 0;
  for (const Drive& d : Table().drives) {
    for (const std::string* root : {&d.root, &d.realRoot}) {
      if (root->empty()) continue;
      std::vector<std::string> rootParts = pixdeck::host::SplitPath(*root);
      if (rootParts.size() > parts.size() || !std::equal(rootParts.begin(), rootParts.end(), parts.begin())) continue;
      if (best == nullptr || rootParts.size() > bestLength) {
        best = &d;
        bestLength = rootParts.size();
      }
    }
  }
  if (best == nullptr) return std::nullopt;
  Located located{best->letter, std::vector<std::string>(parts.begin() + static_cast<long>(bestLength), parts.end())};
  // A host folder whose name no drive path can spell has no drive path.
  for (const std::string& part : located.parts)
    if (!IsWindowsName(part)) return std::nullopt;
  return located;
}

void EnsureDrives() {
  if (!Table().initialized) InitDrives();
}

// A drive path resolved without touching the host: drive, current directory
// and "." and ".." folded. ".." stops at the drive's root.
struct Lexical {
  Drive* drive = nullptr;
  std::vector<std::string> parts;
  int error = 0;
};

Lexical ResolveLexically(std::string_view path) {
  Lexical result;
  if (path.empty()) {
    result.error = ENOENT;
    return result;
  }
  char letter = Table().currentDrive;
  if (pixdeck::HasDrivePart(path)) {
    if (!pixdeck::IsDriveLetter(path[0])) {
      result.error = EINVAL;
      return result;
    }
    letter = path[0];
    path.remove_prefix(2);
  }
  result.drive = FindDrive(letter);
  if (result.drive == nullptr) {
    result.error = ENOENT;
    return result;
  }
  if (path.empty() || !pixdeck::IsPathSeparator(path.front())) result.parts = result.drive->current;
  for (std::string_view part : pixdeck::SplitDrivePathComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!result.parts.empty()) result.parts.pop_back();
      continue;
    }
    if (!IsWindowsName(part)) {
      result.error = EINVAL;
      result.drive = nullptr;
      return result;
    }
    result.parts.emplace_back(part);
  }
  return result;
}

// A lexically resolved path matched against the host, component by
// component. `parts` comes back in the host's spelling.
int MatchOnHost(const Drive& drive, std::vector<std::string>& parts, std::string& hostPath,
                pixdeck::host::Status* seen = nullptr) {
  // Every name as it was given, when the whole path is there: each folder
  // on the way was then found by its exact name and is a folder, which is
  // what the walk below would find one look at a time. A preview opens a
  // file of the current folder on every key; one look instead of three,
  // and the open takes it for its own look at what the name is.
  if (!parts.empty()) {
    std::string whole = drive.root;
    for (const std::string& part : parts) whole = pixdeck::host::JoinPath(whole, part);
    const pixdeck::host::Status status = pixdeck::host::StatusOf(whole);
    if (status.error == 0) {
      hostPath = std::move(whole);
      if (seen != nullptr) *seen = status;
      return 0;
    }
  }
  hostPath = drive.root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    HostNameMatch match = FindHostName(hostPath, parts[i]);
    if (match.error != 0) return match.error;
    if (match.name.empty()) {
      if (!last) return ENOENT;
      hostPath = pixdeck::host::JoinPath(hostPath, parts[i]);  // a new file keeps the name it was given
      return 0;
    }
    parts[i] = match.name;
    hostPath = pixdeck::host::JoinPath(hostPath, match.name);
    if (!last) {
      if (int error = pixdeck::host::CheckFolder(hostPath)) return error;
    }
  }
  return 0;
}

// A drive path matched on the host: its drive, its folders in the host's
// spelling and the host path; nothing but the error on failure.
DriveFolder MatchDrivePath(std::string_view drivePath, pixdeck::host::Status* seen = nullptr) {
  EnsureDrives();
  DriveFolder match;
  Lexical lexical = ResolveLexically(drivePath);
  if (lexical.error == 0) lexical.error = MatchOnHost(*lexical.drive, lexical.parts, match.hostPath, seen);
  if (lexical.error != 0) {
    match.error = lexical.error;
    match.hostPath.clear();
    return match;
  }
  match.letter = lexical.drive->letter;
  match.folders = std::move(lexical.parts);
  return match;
}

}  // namespace

void InitDrives() {
  DriveTable& table = Table();
  table.initialized = true;
  table.drives.clear();
  table.drives.push_back(Drive{'C', "/", "", {}});

  std::string profile = GetSystemProfilePath();
  pixdeck::ini::FileText text = pixdeck::ini::ReadWholeFile(profile);
  // Entries that name no single letter or no absolute folder are passed over;
  // the first entry of a letter counts, as a lookup of that key would find it.
  // A folder that does not exist still makes a drive: its listing fails.
  bool rootFromProfile = false;
  for (const auto& [key, value] : pixdeck::ini::SectionEntries(text.text, "Drives")) {
    if (key.size() != 1 || !pixdeck::IsDriveLetter(key[0])) continue;
    std::optional<std::string> root = DriveRootFromProfile(value);
    if (!root) continue;
    char letter = pixdeck::DriveLetterUpper(key[0]);
    if (letter == 'C') {
      if (!rootFromProfile) table.drives.front().root = *root;
      rootFromProfile = true;
    } else if (FindDrive(letter) == nullptr) {
      table.drives.push_back(Drive{letter, *root, "", {}});
    }
  }
  std::sort(table.drives.begin(), table.drives.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  for (Drive& d : table.drives) {
    d.realRoot = pixdeck::host::ResolvedPath(d.root);
    if (d.realRoot == d.root) d.realRoot.clear();
  }

  // A working directory that no drive covers has no drive path to show, so
  // the current directory becomes C:'s root. The process itself stays where
  // it is (a host path given on the command line still means what it meant)
  // until the first change of directory moves it along; names given to the
  // services resolve against C:'s root meanwhile.
  table.currentDrive = 'C';
  const std::string cwd = pixdeck::host::WorkingFolder();
  if (cwd.empty()) return;
  if (std::optional<Located> located = LocateHostPath(cwd)) {
    table.currentDrive = located->letter;
    FindDrive(located->letter)->current = std::move(located->parts);
  }
}

std::vector<char> GetDriveLetters() {
  EnsureDrives();
  std::vector<char> letters;
  for (const Drive& d : Table().drives) letters.push_back(d.letter);
  return letters;
}

HostPathResult DriveToHostPath(std::string_view drivePath) {
  HostPathResult result;
  result.status.error = -1;
  DriveFolder match = MatchDrivePath(drivePath, &result.status);
  result.hostPath = std::move(match.hostPath);
  result.error = match.error;
  result.looked = match.error == 0 && result.status.error == 0;
  return result;
}

std::string HostToDrivePath(std::string_view hostPath) {
  EnsureDrives();
  std::optional<Located> located = LocateHostPath(hostPath);
  return located ? pixdeck::JoinDrivePath(located->letter, located->parts) : std::string();
}

std::string GetFullDrivePath(std::string_view drivePath) {
  EnsureDrives();
  Lexical lexical = ResolveLexically(drivePath);
  if (lexical.error != 0) return std::string();
  return pixdeck::JoinDrivePath(lexical.drive->letter, lexical.parts);
}

DriveFolder ResolveDriveFolder(std::string_view drivePath) {
  DriveFolder folder = MatchDrivePath(drivePath);
  if (folder.error == 0) folder.error = pixdeck::host::CheckFolder(folder.hostPath);
  if (folder.error != 0) folder.hostPath.clear();
  return folder;
}

BOOL EnterDriveFolder(const DriveFolder& folder) {
  EnsureDrives();
  Drive* drive = folder.error == 0 ? FindDrive(folder.letter) : nullptr;
  if (drive == nullptr) {
    errno = folder.error != 0 ? folder.error : ENOENT;
    return FALSE;
  }
  if (int error = pixdeck::host::ChangeWorkingFolder(folder.hostPath)) {
    errno = error;
    return FALSE;
  }
  drive->current = folder.folders;
  Table().currentDrive = drive->letter;
  return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (path == nullptr) return FALSE;
  return EnterDriveFolder(ResolveDriveFolder(path));
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  const std::string path = GetCurrentDirectoryPath();
  DWORD needed = static_cast<DWORD>(path.size() + 1);
  if (buffer == nullptr || size < needed) return needed;
  std::memcpy(buffer, path.c_str(), needed);
  return needed - 1;
}

std::string GetCurrentDirectoryPath() {
  EnsureDrives();
  return GetDriveCurrentDirectory(Table().currentDrive);
}

std::string GetDriveCurrentDirectory(char letter) {
  EnsureDrives();
  const Drive* d = FindDrive(letter);
  return d == nullptr ? std::string() : pixdeck::JoinDrivePath(d->letter, d->current);
}
