#include "platform/DlgDir.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/directory.h"
#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/folder_listing.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/listing.h"
#include "winapi/kernel/name_order.h"
#include "winapi/kernel/text.h"

namespace {

// Whether a pattern's folder part is the current directory: none at all, or
// one whose full drive path is the current one.
bool NamesCurrentDirectory(std::string_view folder) {
  if (folder.empty()) return true;
  const std::string full = GetFullDrivePath(folder);
  return !full.empty() && pixdeck::EqualNoCase(full, GetCurrentDirectoryPath());
}

// The current directory that no longer exists on the host, as a folder
// with nothing in it: its drive and its place, no host path.
DriveFolder VanishedCurrentFolder() {
  const std::string current = GetCurrentDirectoryPath();
  DriveFolder folder;
  if (!pixdeck::HasDrivePart(current)) return folder;
  folder.letter = current[0];
  for (std::string_view part : pixdeck::SplitDrivePathComponents(std::string_view(current).substr(2)))
    folder.folders.emplace_back(part);
  return folder;
}

// What the listing shows, gathered in the one pass over the folder: the
// drives and folders into `items`, or else the files into `files`. A
// listing of drives or folders holds no plain files.
int Gather(const DriveFolder& target, std::string_view mask, UINT fileType, std::vector<ListBoxItem>& items,
           std::optional<pixdeck::SortedEntries>& files) {
  EntryFilter filter;
  filter.hidden = (fileType & DDL_HIDDEN) != 0;
  filter.readOnly = (fileType & DDL_READONLY) != 0;
  if (fileType & DDL_DRIVES) {
    AppendDriveEntries(items);
    // A listing of the drives alone needs nothing of the folder: reading it
    // would cost a pass over a large folder at every Refresh and double-click.
    if (!(fileType & DDL_DIRECTORY)) return 0;
  }
  if (fileType & DDL_DIRECTORY) return ListFolder(target, mask, filter, &items, nullptr);
  return ListFolder(target, mask, filter, nullptr, &files.emplace());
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
    errno = target.error;
    return FALSE;
  }
  // A folder to move to must be one that can be read, also when the listing
  // reads nothing of it (the drives alone); opening it is enough. One that
  // may be entered but not read would become current with the BMP list
  // still showing the files of the folder before, and a click on one of
  // them would open a file of this folder under that name. The current
  // folder itself, closed since it was entered, still lists the drives.
  if (!currentGone && !NamesCurrentDirectory(split.folder)) {
    if (int error = pixdeck::host::FolderReader(target.hostPath).Error()) {
      errno = error;
      return FALSE;
    }
  }
  std::vector<ListBoxItem> items;
  std::optional<pixdeck::SortedEntries> files;
  if (int error = Gather(target, mask, fileType, items, files)) {
    errno = error;
    return FALSE;
  }
  // Also for a mask alone: the process's working directory then surely is
  // the folder listed, so a bare name from the list opens that file.
  if (!currentGone && !EnterDriveFolder(target)) return FALSE;  // errno set

  // The mask is never longer than the pattern it ends, so it fits the area.
  if (pathPattern != nullptr && !split.folder.empty()) std::memmove(pathPattern, split.mask.data(), split.mask.size() + 1);
  if (HWND list = GetDlgItem(dialog, listId)) {
    // The files as listed, shared with the listing kept for the action's
    // next listing of them: a large folder's files are not copied per list.
    if (files)
      ListBoxShareEntries(list, *files);
    else
      ListBoxSetEntries(list, std::move(items));
  }
  if (pathFieldId != 0) SetDlgItemTextA(dialog, pathFieldId, GetCurrentDirectoryPath().c_str());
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
  // What the entry stands for came with it from the listing: a folder named
  // "-c-" shows as "[-c-]" as drive C does, and names that folder.
  const LPARAM data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);

  const ListEntry read = ReadListEntry(entry, data);
  std::string chosen(read.name);
  if (read.kind == EntryKind::drive) chosen += ':';
  if (read.kind == EntryKind::folder) chosen += '\\';
  const BOOL isDirectory = read.kind != EntryKind::file;
  pixdeck::CopyToArea(chosen, buffer, static_cast<std::size_t>(count));
  return isDirectory;
}
