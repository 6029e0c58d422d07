// The entries of a directory listing, in one place: how a list spells the
// drives ("[-c-]"), the parent ("[..]"), the subfolders ("[name]") and the
// files (the bare name), which entries of a folder it shows, and what a
// chosen entry names again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/drives.h"

// Appends one "[-x-]" entry per configured drive, in drive order.
void AppendDriveEntries(std::vector<std::string>& items);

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
                        std::vector<std::string>* folders, std::vector<std::string>* files);

// What a list entry stands for: a drive (name: its letter), a folder (name:
// "..", or the folder's name) or a file (name: the entry itself).
enum class EntryKind { file, folder, drive };
struct ListEntry {
  EntryKind kind = EntryKind::file;
  std::string_view name;
};
ListEntry ReadListEntry(std::string_view entry);
