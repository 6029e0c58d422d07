/*
 * Builds the text entries of a directory list and reads a chosen entry back into its kind and
 * name. The brackets added by the two Append functions are what ReadListEntry goes by, so the
 * spelling must change on both sides together.
 */
#include "winapi/kernel/listing.h"

#include "winapi/kernel/directory.h"
#include "winapi/kernel/drive_path.h"

void AppendDriveEntries(std::vector<std::string>& items) {
  for (char letter : GetDriveLetters()) items.push_back(std::string("[-") + pixdeck::DriveLetterLower(letter) + "-]");
}

int AppendFolderEntries(const DriveFolder& folder, std::string_view mask, const EntryFilter& filter,
                        std::vector<std::string>* folders, std::vector<std::string>* files) {
  if (folders != nullptr && !folder.folders.empty()) folders->emplace_back("[..]");  // no parent above a root
  if (folder.hostPath.empty() || (folders == nullptr && files == nullptr)) return 0;
  const FileMask fileMask(mask);
  // Only the entries shown are kept, each name copied once, into its entry.
  return ReadDirectoryEntries(folder.hostPath, [&](const DirectoryEntry& e) {
    if (e.isHidden && !filter.hidden) return;
    if (e.isDirectory) {
      if (folders == nullptr) return;
      std::string& item = folders->emplace_back();
      item.reserve(e.name.size() + 2);
      item += '[';
      item += e.name;
      item += ']';
      return;
    }
    // The mask applies to files alone; subfolders are listed whatever it says.
    if (files == nullptr || (filter.plainOnly && !e.isPlainFile) || !fileMask.Matches(e.name)) return;
    if (!filter.readOnly && IsReadOnlyEntry(folder.hostPath, e.name)) return;
    files->emplace_back(e.name);
  });
}

ListEntry ReadListEntry(std::string_view entry) {
  // The drive form is tested first because it also fits the folder form: "[-c-]" gives drive "c",
  // "[..]" gives folder "..". The name is a view into `entry` and lasts only as long as that text.
  if (entry.size() == 5 && entry.starts_with("[-") && entry.ends_with("-]")) return {EntryKind::drive, entry.substr(2, 1)};
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
    return {EntryKind::folder, entry.substr(1, entry.size() - 2)};
  return {EntryKind::file, entry};
}
