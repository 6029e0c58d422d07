/*
 * Turns one folder's contents and the configured drives into list entries, and turns a chosen
 * entry back into the name it stands for. Both folder listings run through one ReadFolder pass,
 * which filters each directory entry and reports each kept file to a callback: a no-op for the
 * plain listing, the sorter for the ordered one. The kind stored in an entry's data must come back
 * with its text, since ReadListEntry picks the brackets to strip by it.
 */
#include "winapi/kernel/listing.h"

#include "winapi/kernel/directory.h"
#include "winapi/kernel/drive_path.h"

namespace {

// The brackets of a folder's entry, and the "[-" of a drive's, are not what
// the user types to reach it.
constexpr std::uint8_t kFolderNameFrom = 1;
constexpr std::uint8_t kDriveLetterFrom = 2;

}  // namespace

void AppendDriveEntries(std::vector<ListBoxItem>& items) {
  for (char letter : GetDriveLetters()) {
    items.push_back(ListBoxItem{std::string("[-") + pixdeck::DriveLetterLower(letter) + "-]",
                                static_cast<LPARAM>(EntryKind::drive), kDriveLetterFrom});
  }
}

namespace {

// The one pass over a folder of both: `added` is told after each file.
template <typename Added>
int ReadFolder(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
               std::vector<ListBoxItem>* folders, std::vector<ListBoxItem>* files, Added added) {
  // Added before the folder is read, so it stays in the list even when the read then fails.
  if (folders != nullptr && !folder.folders.empty())  // no parent above a root
    folders->push_back(ListBoxItem{"[..]", static_cast<LPARAM>(EntryKind::folder), kFolderNameFrom});
  if (folder.hostPath.empty() || (folders == nullptr && files == nullptr)) return 0;
  const FileMask fileMask(mask);
  // Only the entries shown are kept, each name copied once, into its entry.
  return ReadDirectoryEntries(folder.hostPath, [&](const DirectoryEntry& e) {
    if (e.isHidden && !filter.hidden) return;
    if (e.isDirectory) {
      if (folders == nullptr) return;
      ListBoxItem& item = folders->emplace_back();
      item.text.reserve(e.name.size() + 2);
      item.text += '[';
      item.text += e.name;
      item.text += ']';
      item.data = static_cast<LPARAM>(EntryKind::folder);
      item.typeFrom = kFolderNameFrom;
      return;
    }
    // The mask applies to files alone: with "*.bmp" a subfolder "[docs]" was already added above.
    if (files == nullptr || (filter.plainOnly && !e.isPlainFile) || !fileMask.Matches(e.name)) return;
    if (!filter.readOnly && IsReadOnlyEntry(folder.hostPath, e.name)) return;
    files->emplace_back().text = e.name;
    added(*files);
  });
}

}  // namespace

int AppendFolderEntries(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                        std::vector<ListBoxItem>* folders, std::vector<ListBoxItem>* files) {
  return ReadFolder(folder, mask, filter, folders, files, [](const std::vector<ListBoxItem>&) {});
}

int ListFolderEntries(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                      std::vector<ListBoxItem>* folders, pixdeck::SortedEntries* files) {
  std::vector<ListBoxItem> found;
  pixdeck::NameSorter sorter;
  // The sorter is told of files only as they land in `found`, so both must live until Finish takes
  // the vector.
  const int error = ReadFolder(folder, mask, filter, folders, files != nullptr ? &found : nullptr,
                               [&](const std::vector<ListBoxItem>& soFar) { sorter.Added(soFar); });
  if (error == 0 && files != nullptr) *files = sorter.Finish(std::move(found));
  return error;
}

ListEntry ReadListEntry(std::string_view text, LPARAM data) {
  const auto kind = static_cast<EntryKind>(data);
  // "[-c-]" gives "c" as a drive but "-c-" as a folder. The name is a view into `text` and must
  // not outlive it.
  if (kind == EntryKind::drive && text.size() == 5) return {EntryKind::drive, text.substr(2, 1)};
  if (kind == EntryKind::folder && text.size() >= 2) return {EntryKind::folder, text.substr(1, text.size() - 2)};
  return {EntryKind::file, text};
}
