// The platform's file namespace: drive letters, "\" as separator, one
// current directory per drive, names matched without regard to letter case.
// C: is the host's root unless the system profile's [Drives] section maps it
// (or further letters) to host folders, as P=/home/ann/Pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winapi/kernel/host_files.h"
#include "winapi/types.h"

// Reads the drive map from the system profile and takes the current drive
// and directory from the process's working directory mapped back (every
// other drive's current directory is its root). Called at program start,
// and again to take up a changed profile or Windows directory.
void InitDrives();

// The configured drive letters, in order ('C', 'P', ...).
std::vector<char> GetDriveLetters();

struct HostPathResult {
  std::string hostPath;  // empty on failure
  int error = 0;         // 0, or ENOENT / ENOTDIR / EINVAL for a path that cannot be mapped
  // What the host path was found to be when the translation looked at it
  // whole (links followed), so that an open need not look again.
  bool looked = false;
  pixdeck::host::Status status;
};

// Translates a drive path (absolute, drive-relative "C:name", rooted
// "\dir\name" or relative to the current directory) to a host path,
// component by component: the exact name first, else the first name in
// byte order that matches without regard to case. A last component that
// does not exist yet keeps its spelling (so a new file can be created).
HostPathResult DriveToHostPath(std::string_view drivePath);
// The drive path of a host path: the drive whose root is its longest prefix;
// empty when no drive covers it.
std::string HostToDrivePath(std::string_view hostPath);
// The full drive path of a drive path: drive and current directory resolved,
// "." and ".." folded, separators made "\", the letter upper case; the names
// themselves are not looked up. Empty for a drive that is not configured or
// a name that cannot be a Windows name.
std::string GetFullDrivePath(std::string_view drivePath);

// A name given from outside the namespace, such as a command-line argument:
// a host path, absolute or relative to the process's working folder.
struct OutsideName {
  std::string drivePath;  // the drive path that names it; empty on failure
  bool folder = false;    // a folder, else a regular file
  int error = 0;          // 0, or the errno of why it cannot be shown
};
// Looks the name up and opens it for reading once (a folder to read its
// entries, a file without blocking), so that what cannot be read is told
// before anything changes. Anything but a folder or a regular file is
// refused with EINVAL; a place that no drive covers, or that only a name no
// drive path can spell leads to, is ENOENT: the namespace has no such name.
OutsideName ResolveOutsideName(std::string_view hostName);

// A folder of the namespace resolved and checked once, so that a listing
// reads it and makes it current without looking it up again.
struct DriveFolder {
  char letter = 0;
  std::vector<std::string> folders;  // below the drive's root, in the host's spelling
  std::string hostPath;              // empty on failure
  int error = 0;                     // 0, or why the path names no folder (ENOTDIR for a file)
};
DriveFolder ResolveDriveFolder(std::string_view drivePath);
// Makes a resolved folder the current directory of its drive and the
// current drive; FALSE, with errno set, when the host refuses the change.
BOOL EnterDriveFolder(const DriveFolder& folder);

// Current drive and directory. Setting them moves the process's real working
// directory along, so a bare name opens where the user expects.
BOOL SetCurrentDirectoryA(LPCSTR path);
// Copies the current directory's drive path ("C:\" at a root, else without a
// trailing separator); returns its length, or the size needed when `size` is
// too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The same drive path whole, however long, for callers with no area of
// their own to fill.
std::string GetCurrentDirectoryPath();
// The current directory of one drive.
std::string GetDriveCurrentDirectory(char letter);
