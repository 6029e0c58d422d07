/*
 * Works on the text of drive paths: tests characters, cuts a pattern or path into pieces and
 * spells a path from its pieces. The splitting functions return views into the caller's text,
 * which must outlive them, while the joining one builds a new string.
 */
#include "winapi/kernel/drive_path.h"

#include "winapi/kernel/text.h"

namespace pixdeck {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

namespace {

// The folded letter: 'a' to 'z' for a drive letter, anything else as it is.
char FoldedLetter(char letter) {
  const std::string folded = FoldCase(std::string_view(&letter, 1));
  return folded.size() == 1 ? folded.front() : letter;
}

}  // namespace

char DriveLetterLower(char letter) { return IsDriveLetter(letter) ? FoldedLetter(letter) : letter; }

char DriveLetterUpper(char letter) {
  if (!IsDriveLetter(letter)) return letter;
  static constexpr char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char folded = FoldedLetter(letter);
  // The folded letter's distance from 'a' indexes the capitals: 'p' gives 15, hence 'P'. The range
  // check keeps the index inside the table.
  return folded >= 'a' && folded <= 'z' ? kCapitals[folded - 'a'] : letter;
}

bool HasDrivePart(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

bool LooksLikeDrivePath(std::string_view path) {
  return path.find('\\') != std::string_view::npos || (HasDrivePart(path) && IsDriveLetter(path[0]));
}

bool HasFolderPart(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

PathPattern SplitPathPattern(std::string_view pattern) {
  // Starting past the colon keeps a drive part in the folder even without a separator: "C:*.bmp"
  // gives "C:" and "*.bmp".
  std::size_t cut = HasDrivePart(pattern) ? 2 : 0;
  for (std::size_t i = cut; i < pattern.size(); ++i)
    if (IsPathSeparator(pattern[i])) cut = i + 1;
  return PathPattern{pattern.substr(0, cut), pattern.substr(cut)};
}

std::vector<std::string_view> SplitDrivePathComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    // After the last component this is size + 1, which ends the loop.
    pos = end + 1;
  }
  return parts;
}

std::string JoinDrivePath(char letter, const std::vector<std::string>& folders) {
  std::string s(1, letter);
  s += ":\\";
  // No folders leaves the root, "C:\".
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) s += '\\';
    s += folders[i];
  }
  return s;
}

}  // namespace pixdeck
