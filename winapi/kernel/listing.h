// The entries of a directory listing, in one place: how a list spells the
// drives ("[-c-]"), the parent ("[..]"), the subfolders ("[name]") and the
// files (the bare name), which entries of a folder it shows, and what a
// chosen entry names again. Each entry carries what it stands for, so that
// a folder whose name looks like a drive's entry ("-c-") stays a folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/name_order.h"
#include "winapi/list_item.h"

// What a list entry stands for, as the value that travels with it.
enum class EntryKind : LPARAM { file = 0, folder = 1, drive = 2 };

// Appends one "[-x-]" entry per configured drive, in drive order.
void AppendDriveEntries(std::vector<ListBoxItem>& items);

struct EntryFilter {
  bool hidden = false;     // names starting with "." too
  bool readOnly = true;    // files that nobody may write too
  bool plainOnly = false;  // regular files only: no FIFO, device or socket
};

// Reads `folder` once. Into `folders`, when given: "[..]" below a drive's
// root, then "[name]" for each subfolder. Into `files`, when given: each
// file whose name matches `mask` (a Windows wildcard). A folder without a
// host path (one that vanished) has no entries but its parent. Returns 0,
// or errno when the folder cannot be read.
int AppendFolderEntries(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                        std::vector<ListBoxItem>* folders, std::vector<ListBoxItem>* files);

// The same, with the files into `files` in name order: they are sorted
// while the folder is read, so a large folder's sort costs little after the
// read. On an error `files` is left as it was.
int ListFolderEntries(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                      std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files);

// What a list entry names: a drive (name: its letter), a folder (name: "..",
// or the folder's name) or a file (name: the entry itself), read by the
// kind that came with it, never from the look of its text.
struct ListEntry {
  EntryKind kind = EntryKind::file;
  std::string_view name;
};
ListEntry ReadListEntry(std::string_view text, LPARAM data);
