// Internal to winapi/user: the open-file dialog of our own, made from a
// template like every dialog of ours, so that it counts in device pixels
// for the program and for assistive tools alike.
#pragma once

#include <string>
#include <string_view>

#include "winapi/kernel/drives.h"
#include "winapi/user/resources.h"
#include "winapi/user/user.h"

struct OpenFileRequest;  // winapi/user/shell_dialogs.h

namespace user_internal {

// The dialog's controls.
constexpr int kOpenFolderText = 101;  // the folder shown, as a drive path
constexpr int kOpenNameField = 102;
constexpr int kOpenFileList = 103;
constexpr int kOpenFolderList = 104;  // [..], the subfolders, the drives
constexpr int kOpenFilterText = 105;  // the filter's name

// The template, captioned `title`.
DialogTemplate OpenDialogTemplate(const char* title);

// What a name typed into the dialog stands for, read from the folder `at`:
// a name relative to it, rooted in its drive ("\dir"), drive-relative
// ("P:name", from that drive's current folder unless it is `at`'s drive) or
// a full drive path; "." and ".." fold, letter case as names match.
struct TypedName {
  enum class Kind {
    folder,         // `folder` is the folder to move to
    mask,           // a wildcard: `folder` to list with `mask`
    file,           // an existing regular file: `drivePath`, the host's spelling
    missingFile,    // no such entry in `folder`: `drivePath` as it would be
    missingFolder,  // the folder part names no folder: `drivePath` as typed, made full
    notAFile,       // something other than a file or folder (a FIFO, a device)
  };
  Kind kind = Kind::missingFolder;
  DriveFolder folder;
  std::string drivePath;
  std::string mask;
};
TypedName ReadTypedName(const DriveFolder& at, std::string_view typed);

// The drive path of `name` inside `folder`.
std::string PathIn(const DriveFolder& folder, std::string_view name);

// Runs the dialog modally over `owner`; false when the user cancelled.
bool RunOpenDialog(const OpenFileRequest& request, HWND owner, std::string& drivePath);

}  // namespace user_internal
