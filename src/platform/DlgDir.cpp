#include "platform/DlgDir.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/directory.h"
#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/text.h"

namespace {

std::string CurrentDirectory() {
  std::string current(GetCurrentDirectoryA(0, nullptr), '\0');
  current.resize(GetCurrentDirectoryA(static_cast<DWORD>(current.size()), current.data()));
  return current;
}

// Whether a pattern's folder part is the current directory: none at all, or
// one whose full drive path is the current one.
bool NamesCurrentDirectory(std::string_view folder) {
  if (folder.empty()) return true;
  const std::string full = GetFullDrivePath(folder);
  return !full.empty() && pixdeck::EqualNoCase(full, CurrentDirectory());
}

// The current directory that no longer exists on the host, as a folder
// with nothing in it: its drive and its place, no host path.
DriveFolder VanishedCurrentFolder() {
  const std::string current = CurrentDirectory();
  DriveFolder folder;
  if (!pixdeck::HasDrivePart(current)) return folder;
  folder.letter = current[0];
  for (std::string_view part : pixdeck::SplitDrivePathComponents(std::string_view(current).substr(2)))
    folder.folders.emplace_back(part);
  return folder;
}

// What the listing shows, gathered in the one pass over the folder: only
// the entries shown are kept, each name copied once, into its entry.
int Gather(const DriveFolder& target, std::string_view mask, UINT fileType, std::vector<std::string>& items) {
  const bool hidden = (fileType & DDL_HIDDEN) != 0;
  if (fileType & DDL_DRIVES) {
    for (char letter : GetDriveLetters()) items.push_back(std::string("[-") + pixdeck::DriveLetterLower(letter) + "-]");
    // A listing of the drives alone needs nothing of the folder: reading it
    // would cost a pass over a large folder at every Refresh and double-click.
    if (!(fileType & DDL_DIRECTORY)) return 0;
  }
  if (fileType & DDL_DIRECTORY) {
    if (!target.folders.empty()) items.emplace_back("[..]");  // no parent above a drive's root
    if (target.hostPath.empty()) return 0;                     // a vanished folder holds nothing
    return ReadDirectoryEntries(target.hostPath, [&](const DirectoryEntry& e) {
      if (!e.isDirectory || (e.isHidden && !hidden)) return;
      std::string& item = items.emplace_back();
      item.reserve(e.name.size() + 2);
      item += '[';
      item += e.name;
      item += ']';
    });
  }
  // A listing of drives or folders holds no plain files.
  if (target.hostPath.empty()) return 0;
  const FileMask fileMask(mask);
  const bool readOnlyToo = (fileType & DDL_READONLY) != 0;
  return ReadDirectoryEntries(target.hostPath, [&](const DirectoryEntry& e) {
    if (e.isDirectory || (e.isHidden && !hidden) || !fileMask.Matches(e.name)) return;
    if (!readOnlyToo && IsReadOnlyEntry(target.hostPath, e.name)) return;
    items.emplace_back(e.name);
  });
}

}  // namespace

int DlgDirListA(HWND dialog, LPSTR pathPattern, int listId, int pathFieldId, UINT fileType) {
  const std::string pattern = pathPattern != nullptr ? pathPattern : "";
  const pixdeck::PathPattern split = pixdeck::SplitPathPattern(pattern);
  const std::string mask = split.mask.empty() ? std::string("*.*") : std::string(split.mask);

  // Everything that can fail is done before anything changes, so a pattern that
  // names no folder (a path typed half-way) leaves list, field and current
  // directory as they were.
  DriveFolder target = ResolveDriveFolder(split.folder.empty() ? std::string_view(".") : split.folder);
  const bool currentGone = target.error != 0 && NamesCurrentDirectory(split.folder);
  // The current folder itself may have been removed (or shut off) from
  // outside. It then lists as an empty folder, so Refresh still brings the
  // drives back and the BMP list no longer offers files that are gone; any
  // other folder that cannot be reached still changes nothing.
  if (currentGone) {
    target = VanishedCurrentFolder();
  } else if (target.error != 0) {
    return FALSE;
  }
  std::vector<std::string> items;
  if (Gather(target, mask, fileType, items) != 0) return FALSE;
  // Also for a mask alone: the process's working directory then surely is
  // the folder listed, so a bare name from the list opens that file.
  if (!currentGone && !EnterDriveFolder(target)) return FALSE;

  // The mask is never longer than the pattern it ends, so it fits the area.
  if (pathPattern != nullptr && !split.folder.empty()) std::memmove(pathPattern, split.mask.data(), split.mask.size() + 1);
  if (HWND list = GetDlgItem(dialog, listId)) ListBoxSetItems(list, std::move(items));
  if (pathFieldId != 0) SetDlgItemTextA(dialog, pathFieldId, CurrentDirectory().c_str());
  return TRUE;
}

BOOL DlgDirSelectExA(HWND dialog, LPSTR buffer, int count, int listId) {
  HWND list = GetDlgItem(dialog, listId);
  if (list == nullptr || buffer == nullptr || count <= 0) return FALSE;
  const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return FALSE;
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
  if (length == LB_ERR) return FALSE;
  std::string entry(static_cast<std::size_t>(length), '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(entry.data()));

  std::string chosen = entry;
  BOOL isDirectory = FALSE;
  if (entry.size() == 5 && entry.starts_with("[-") && entry.ends_with("-]")) {
    chosen = std::string(1, entry[2]) + ":";
    isDirectory = TRUE;
  } else if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
    chosen = entry.substr(1, entry.size() - 2) + "\\";
    isDirectory = TRUE;
  }
  pixdeck::CopyToArea(chosen, buffer, static_cast<std::size_t>(count));
  return isDirectory;
}
