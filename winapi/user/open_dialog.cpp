// The open-file dialog of our own: the files of a folder, its subfolders
// and the drives, the way the directory-list services spell them, and a
// name field. It moves through folders of its own, leaves the process's
// current directory alone, keeps nothing on disk, and answers with an
// existing file's drive path.
#include <algorithm>
#include <vector>

#include "winapi/kernel/directory.h"
#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/listing.h"
#include "winapi/kernel/name_order.h"
#include "winapi/user/open_dialog.h"
#include "winapi/user/shell_dialogs.h"
#include "winapi/user/window_record.h"

namespace user_internal {

namespace {

struct OpenRun {
  const OpenFileRequest* request = nullptr;
  std::string filterName;
  std::vector<std::string> patterns;  // of the filter, or a wildcard the user typed
  std::string typedMask;              // that wildcard; empty while the filter's patterns hold
  DriveFolder folder;                 // the one shown
  std::string chosen;
};

// The first filter of the "name\0pattern\0..." list; "*.*" when there is none.
void TakeFilter(const std::string& filter, OpenRun& run) {
  const std::size_t nameEnd = filter.find('\0');
  std::string pattern = "*.*";
  if (nameEnd != std::string::npos && nameEnd > 0) {
    run.filterName = filter.substr(0, nameEnd);
    const std::size_t patternEnd = filter.find('\0', nameEnd + 1);
    pattern = filter.substr(nameEnd + 1, patternEnd == std::string::npos ? std::string::npos : patternEnd - nameEnd - 1);
  }
  run.patterns.clear();
  std::size_t pos = 0;
  while (pos <= pattern.size()) {
    std::size_t end = pattern.find(';', pos);
    if (end == std::string::npos) end = pattern.size();
    if (end > pos) run.patterns.push_back(pattern.substr(pos, end - pos));
    pos = end + 1;
  }
  if (run.patterns.empty()) run.patterns.push_back("*.*");
  if (run.filterName.empty()) run.filterName = pattern;
}

std::string TextOf(HWND item) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(item)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

// The selected entry's text and the value that came with it; an empty text
// when nothing is selected.
ListBoxItem SelectedEntry(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return ListBoxItem{};
  ListBoxItem entry;
  entry.text.resize(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0)));
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(entry.text.data()));
  entry.data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return entry;
}

// Lists `target` and shows it; false, with nothing changed, when it cannot
// be read.
bool Show(HWND dialog, OpenRun& run, const DriveFolder& target, const std::vector<std::string>& patterns) {
  std::vector<ListBoxItem> folders;
  std::vector<ListBoxItem> files;
  EntryFilter filter;
  filter.plainOnly = true;  // a FIFO or a device would hang whoever opens it
  if (AppendFolderEntries(target, "*", filter, &folders, &files) != 0) return false;
  if (!(patterns.size() == 1 && patterns.front() == "*.*")) {
    std::vector<FileMask> masks(patterns.begin(), patterns.end());
    std::erase_if(files, [&](const ListBoxItem& file) {
      return std::none_of(masks.begin(), masks.end(), [&](const FileMask& m) { return m.Matches(file.text); });
    });
  }
  // The parent first, the subfolders in name order, then the drives.
  const auto named = folders.begin() + (!folders.empty() && folders.front().text == "[..]" ? 1 : 0);
  std::sort(named, folders.end(),
            [](const ListBoxItem& a, const ListBoxItem& b) { return pixdeck::NameLess(a.text, b.text); });
  AppendDriveEntries(folders);

  run.folder = target;
  run.patterns = patterns;
  ListBoxSetEntries(GetDlgItem(dialog, kOpenFileList), std::move(files));
  ListBoxSetEntries(GetDlgItem(dialog, kOpenFolderList), std::move(folders));
  SetDlgItemTextA(dialog, kOpenFolderText, LiteralText(pixdeck::JoinDrivePath(target.letter, target.folders)).c_str());
  return true;
}

void Complain(HWND dialog, const std::string& path, const char* why) {
  const std::string text = path + "\n" + why;
  MessageBoxA(dialog, text.c_str(), TextOf(dialog).c_str(), MB_OK | MB_ICONEXCLAMATION);
  HWND field = GetDlgItem(dialog, kOpenNameField);
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 0, -1);
}

// A typed wildcard stays in force from folder to folder, so the name field
// shows it in each, as what the files list is filtered by; the type line
// names only the filter's own patterns.
void MoveTo(HWND dialog, OpenRun& run, const DriveFolder& target, const std::string& path) {
  if (target.error != 0 || !Show(dialog, run, target, run.patterns)) {
    Complain(dialog, path, "This folder cannot be opened.");
    return;
  }
  if (!run.typedMask.empty()) SetDlgItemTextA(dialog, kOpenNameField, run.typedMask.c_str());
}

// The folder list's entry, on a double-click or Enter.
void OpenEntry(HWND dialog, OpenRun& run) {
  const ListBoxItem entry = SelectedEntry(dialog, kOpenFolderList);
  if (entry.text.empty()) return;
  const ListEntry read = ReadListEntry(entry.text, entry.data);
  std::string path;
  if (read.kind == EntryKind::drive) {
    // A drive opens at its own current folder, or at its root when that is gone.
    const char letter = pixdeck::DriveLetterUpper(read.name.front());
    path = GetDriveCurrentDirectory(letter);
    DriveFolder target = ResolveDriveFolder(path);
    if (target.error != 0) {
      path = std::string(1, letter) + ":\\";
      target = ResolveDriveFolder(path);
    }
    MoveTo(dialog, run, target, path);
    return;
  }
  if (read.kind != EntryKind::folder) return;
  DriveFolder up = run.folder;
  if (read.name == "..") {
    if (!up.folders.empty()) up.folders.pop_back();
    path = pixdeck::JoinDrivePath(up.letter, up.folders);
  } else {
    path = PathIn(run.folder, read.name);
  }
  MoveTo(dialog, run, ResolveDriveFolder(path), path);
}

// OK, Enter, or a double-click on a file: what the name field names.
void Accept(HWND dialog, OpenRun& run) {
  const std::string typed = ItemText(dialog, kOpenNameField);
  if (typed.empty()) return;
  const TypedName name = ReadTypedName(run.folder, typed);
  switch (name.kind) {
    case TypedName::Kind::folder:
      MoveTo(dialog, run, name.folder, name.drivePath);
      // The folder's name is done with once the dialog is there.
      if (run.folder.hostPath == name.folder.hostPath && run.typedMask.empty())
        SetDlgItemTextA(dialog, kOpenNameField, "");
      return;
    case TypedName::Kind::mask:
      if (!Show(dialog, run, name.folder, {name.mask})) {
        Complain(dialog, name.drivePath.empty() ? typed : name.drivePath, "This folder cannot be opened.");
        return;
      }
      run.typedMask = name.mask;
      SetDlgItemTextA(dialog, kOpenNameField, name.mask.c_str());
      return;
    case TypedName::Kind::file:
      run.chosen = name.drivePath;
      EndDialog(dialog, IDOK);
      return;
    case TypedName::Kind::missingFile:
      if (!(run.request->flags & OFN_FILEMUSTEXIST)) {
        run.chosen = name.drivePath;
        EndDialog(dialog, IDOK);
        return;
      }
      Complain(dialog, name.drivePath, "There is no such file. Check the name and try again.");
      return;
    case TypedName::Kind::missingFolder:
      Complain(dialog, name.drivePath, "There is no such folder. Check the path and try again.");
      return;
    case TypedName::Kind::notAFile:
      Complain(dialog, name.drivePath, "This is not a file that can be opened.");
      return;
  }
}

// Where the dialog starts: the current directory, else its drive's root,
// else the first drive's.
DriveFolder StartFolder() {
  const std::string current = GetCurrentDirectoryPath();
  DriveFolder folder = ResolveDriveFolder(current);
  if (folder.error != 0 && current.size() >= 2) folder = ResolveDriveFolder(current.substr(0, 2) + "\\");
  for (char letter : GetDriveLetters()) {
    if (folder.error == 0) break;
    folder = ResolveDriveFolder(std::string(1, letter) + ":\\");
  }
  return folder;
}

LRESULT OpenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  OpenRun* run = DialogRunOf<OpenRun>(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemTextA(dialog, kOpenFilterText, LiteralText(run->filterName).c_str());
      SetDlgItemTextA(dialog, kOpenNameField, run->request->initialFile.c_str());
      DriveFolder start = StartFolder();
      // A folder that cannot be read still offers its parent and the drives.
      if (!Show(dialog, *run, start, run->patterns)) {
        start.hostPath.clear();
        Show(dialog, *run, start, run->patterns);
      }
      CentreOverOwner(dialog, GetParent(dialog));
      return TRUE;
    }
    case WM_COMMAND: {
      if (!run) return 0;
      const int id = LOWORD(static_cast<DWORD>(wParam));
      const WORD code = HIWORD(static_cast<DWORD>(wParam));
      if (id == IDOK) {
        Accept(dialog, *run);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      } else if (id == kOpenFileList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const ListBoxItem entry = SelectedEntry(dialog, kOpenFileList);
        if (entry.text.empty()) return 0;
        SetDlgItemTextA(dialog, kOpenNameField, entry.text.c_str());
        if (code == LBN_DBLCLK) Accept(dialog, *run);
      } else if (id == kOpenFolderList && code == LBN_DBLCLK) {
        OpenEntry(dialog, *run);
      }
      return 0;
    }
    default:
      return DefDlgProcA(dialog, message, wParam, lParam);
  }
}

}  // namespace

bool RunOpenDialog(const OpenFileRequest& request, HWND owner, std::string& drivePath) {
  OpenRun run;
  run.request = &request;
  TakeFilter(request.filter, run);
  const DialogTemplate dialog = OpenDialogTemplate(request.title.c_str());
  if (DialogBoxIndirectParamA(&dialog, owner, OpenProc, reinterpret_cast<LPARAM>(&run)) != IDOK) return false;
  drivePath = run.chosen;
  return !drivePath.empty();
}

}  // namespace user_internal
