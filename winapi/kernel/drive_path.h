// The grammar of drive paths, in one place: the drive prefix ("C:"), the
// separators ("\" and "/" alike), the split of a path pattern into its
// folder and its mask, and the drive path spelled from a letter and the
// folders below the drive's root. Text only: nothing here looks at the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pixdeck {

bool IsPathSeparator(char c);

// An ASCII letter, the only kind of character that names a drive.
bool IsDriveLetter(char c);
// The letter as the drive table and every drive path spell it: capital.
// Letter case is decided by the one case fold that names match by.
char DriveLetterUpper(char letter);
// The same letter as a listing of drives shows it, "[-c-]".
char DriveLetterLower(char letter);

// True when the path begins with a drive part: a character and a colon
// ("C:", and also "1:", which is a drive part that names no drive).
bool HasDrivePart(std::string_view path);

// True when `path` is written as a drive path rather than as some other
// text: it holds a "\" or begins with a drive letter and its colon.
bool LooksLikeDrivePath(std::string_view path);

// True when `name` names more than a bare file name: it holds a separator
// or a drive's colon, so it is looked up as a path, not in a search folder.
bool HasFolderPart(std::string_view name);

// A path pattern ("C:\home\ann\*.bmp", "[sub]\*.", "*.bmp") cut after its
// last separator, or after the drive's colon when it has none.
struct PathPattern {
  std::string_view folder;  // "C:", "C:\dir\", "dir\" ...; empty for a mask alone
  std::string_view mask;    // what follows
};
PathPattern SplitPathPattern(std::string_view pattern);

// The components of the part of a drive path after its drive part, in
// order, empty ones (doubled separators) left out.
std::vector<std::string_view> SplitDrivePathComponents(std::string_view path);

// "C:\" and the folders below the root joined by "\".
std::string JoinDrivePath(char letter, const std::vector<std::string>& folders);

}  // namespace pixdeck
