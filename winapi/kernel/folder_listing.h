// A folder's listing taken once for one user action. A double-click in a
// directory list lists the new folder three times in a row (its files for the
// BMP list, its subfolders, its files again, as the field's change asks), and
// each pass over a large folder costs as much as the rest of the action; so
// the first pass keeps what the next ones ask for. What is kept serves only
// while the folder's stamp is the one it was read under, and is dropped when
// the action is over (the window system calls ForgetFolderListings whenever
// it goes back to waiting for input).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/listing.h"
#include "winapi/kernel/name_order.h"

// The last folder listed, kept for the listings that follow it.
class FolderListings {
 public:
  // `settleSeconds`: how old a folder's times must be for its listing to be
  // kept. A change made just after a read may leave the same times behind
  // when they are close to the read, as the file system stamps changes by a
  // coarse clock (to 2 s on FAT).
  explicit FolderListings(double settleSeconds) : settleSeconds_(settleSeconds) {}

  // As AppendFolderEntries, appending to `folders` when given; `files`,
  // when given, gets the files in name order, shared with what is kept.
  // Nothing of either changes when the folder cannot be read.
  int List(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
           std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files);
  void Forget() { kept_ = Kept{}; }

 private:
  struct Kept {
    std::string hostPath;
    pixdeck::host::FolderStamp stamp;
    bool hidden = false;
    std::vector<ListBoxItem> folders;  // "[..]" and the subfolders, in the host's order
    bool hasFiles = false;
    std::string mask;
    EntryFilter fileFilter;
    pixdeck::SortedEntries files;
  };
  double settleSeconds_;
  Kept kept_;
};

// The process's own listings (a settle time of 3 s), for the directory-list
// services and the window system.
int ListFolder(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
               std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files);
void ForgetFolderListings();
