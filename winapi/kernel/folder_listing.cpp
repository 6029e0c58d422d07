#include "winapi/kernel/folder_listing.h"

#include "winapi/kernel/host_files.h"

namespace {

FolderListings& Process() {
  static FolderListings listings(3.0);
  return listings;
}

bool SameFilter(const EntryFilter& a, const EntryFilter& b) {
  return a.hidden == b.hidden && a.readOnly == b.readOnly && a.plainOnly == b.plainOnly;
}

void Append(std::vector<ListBoxItem>* to, const std::vector<ListBoxItem>& from) {
  if (to != nullptr) to->insert(to->end(), from.begin(), from.end());
}

}  // namespace

int FolderListings::List(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                         std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files) {
  // A listing of files that leaves out the read-only ones depends on more
  // than the folder's own stamp shows: it is never kept.
  const bool keepable = !folder.hostPath.empty() && (files == nullptr || filter.readOnly);
  pixdeck::host::FolderStamp stamp;
  if (!keepable || !pixdeck::host::StampOf(folder.hostPath, stamp) || stamp.age < settleSeconds_) {
    std::vector<ListBoxItem> found;
    const int error = ListFolderEntries(folder, mask, filter, folders != nullptr ? &found : nullptr, files);
    if (error == 0) Append(folders, found);
    return error;
  }
  Kept& kept = kept_;
  const bool same = kept.hostPath == folder.hostPath && kept.stamp == stamp && kept.hidden == filter.hidden;
  const bool filesKept = same && kept.hasFiles && kept.mask == mask && SameFilter(kept.fileFilter, filter);
  if (same && (files == nullptr || filesKept)) {
    Append(folders, kept.folders);
    if (files != nullptr) *files = kept.files;
    return 0;
  }
  // One pass for what is asked and for the subfolders, which the action's
  // next listing wants.
  Kept fresh;
  fresh.hostPath = folder.hostPath;
  fresh.stamp = stamp;
  fresh.hidden = filter.hidden;
  fresh.hasFiles = files != nullptr;
  fresh.mask = mask;
  fresh.fileFilter = filter;
  const int error = ListFolderEntries(folder, mask, filter, &fresh.folders, files != nullptr ? &fresh.files : nullptr);
  if (error != 0) {
    Forget();
    return error;
  }
  Append(folders, fresh.folders);
  if (files != nullptr) *files = fresh.files;
  kept = std::move(fresh);
  return 0;
}

int ListFolder(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
               std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files) {
  return Process().List(folder, mask, filter, folders, files);
}

void ForgetFolderListings() { Process().Forget(); }
