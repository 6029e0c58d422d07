// What a name typed into the open-file dialog stands for. The dialog keeps
// a folder of its own, so a relative name is read from that folder, not
// from the process's current directory, which it leaves alone.
#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"
#include "winapi/kernel/text.h"
#include "winapi/user/open_dialog.h"

namespace user_internal {

namespace {

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The typed name as a full drive path; empty for one that cannot be a path
// (an unknown drive, a character no name may hold).
std::string FullPathOf(const DriveFolder& at, std::string_view typed) {
  const std::string here = pixdeck::JoinDrivePath(at.letter, at.folders);
  std::string path;
  if (pixdeck::HasDrivePart(typed)) {
    const bool rooted = typed.size() > 2 && pixdeck::IsPathSeparator(typed[2]);
    const bool sameDrive = pixdeck::DriveLetterUpper(typed[0]) == at.letter;
    path = (rooted || !sameDrive) ? std::string(typed) : here + "\\" + std::string(typed.substr(2));
  } else if (!typed.empty() && pixdeck::IsPathSeparator(typed[0])) {
    path = std::string(1, at.letter) + ":" + std::string(typed);
  } else {
    path = here + "\\" + std::string(typed);
  }
  return GetFullDrivePath(path);
}

}  // namespace

std::string PathIn(const DriveFolder& folder, std::string_view name) {
  std::string path = pixdeck::JoinDrivePath(folder.letter, folder.folders);
  if (!path.ends_with('\\')) path += '\\';
  path += name;
  return path;
}

TypedName ReadTypedName(const DriveFolder& at, std::string_view typed) {
  TypedName result;
  const pixdeck::PathPattern split = pixdeck::SplitPathPattern(typed);
  if (HasWildcard(split.mask) && !HasWildcard(split.folder)) {
    result.mask = std::string(split.mask);
    result.folder = at;
    if (!split.folder.empty()) {
      result.drivePath = FullPathOf(at, split.folder);
      result.folder = ResolveDriveFolder(result.drivePath);
      if (result.drivePath.empty() || result.folder.error != 0) {
        if (result.drivePath.empty()) result.drivePath = std::string(split.folder);
        return result;  // missingFolder
      }
    }
    result.kind = TypedName::Kind::mask;
    return result;
  }

  result.drivePath = FullPathOf(at, typed);
  if (result.drivePath.empty()) {
    result.drivePath = std::string(typed);
    result.kind = HasWildcard(typed) || split.folder.empty() ? TypedName::Kind::missingFile
                                                             : TypedName::Kind::missingFolder;
    return result;
  }
  result.folder = ResolveDriveFolder(result.drivePath);
  if (result.folder.error == 0) {
    result.kind = TypedName::Kind::folder;
    return result;
  }
  const pixdeck::PathPattern parts = pixdeck::SplitPathPattern(result.drivePath);
  result.folder = ResolveDriveFolder(parts.folder);
  if (parts.mask.empty() || result.folder.error != 0) return result;  // missingFolder

  // The file's own spelling on the host: the exact name, else the first
  // that matches without regard to case.
  const HostNameMatch match = FindHostName(result.folder.hostPath, parts.mask);
  if (match.name.empty()) {
    result.drivePath = PathIn(result.folder, parts.mask);
    result.kind = TypedName::Kind::missingFile;
    return result;
  }
  result.drivePath = PathIn(result.folder, match.name);
  const pixdeck::host::Status status = pixdeck::host::StatusOf(pixdeck::host::JoinPath(result.folder.hostPath, match.name));
  result.kind = status.kind == pixdeck::host::Kind::regular ? TypedName::Kind::file
                : status.kind == pixdeck::host::Kind::missing ? TypedName::Kind::missingFile
                                                               : TypedName::Kind::notAFile;
  return result;
}

}  // namespace user_internal
