// What the directory listings need of the file namespace, in one place: a
// folder's entries with their kind and the wildcard match of a mask (the
// split of a path pattern into folder and mask is the path grammar's).
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct DirectoryEntry {
  std::string_view name;     // the host's spelling, always a valid Windows name
  bool isDirectory = false;  // a folder, or a link to one
  bool isHidden = false;     // a name that starts with ".", hidden by the host's convention
  bool isPlainFile = false;  // a regular file, or a link to one: not a FIFO, device or socket
};

// Reads a host folder once, handing each entry to `take` as the host gives
// it, so a listing filters while it reads and keeps only what it shows.
// "." and ".." and names that cannot be Windows names are left out. The
// name lives for the call only. Returns 0, or errno when the folder cannot
// be read (entries already taken may be only part of it).
int ReadDirectoryEntries(const std::string& hostDir, const std::function<void(const DirectoryEntry&)>& take);

// True when the file `hostDir`/`name` cannot be written by anybody: the
// host's nearest thing to the read-only attribute.
bool IsReadOnlyEntry(const std::string& hostDir, std::string_view name);

// Windows wildcard matching without regard to letter case: "*" matches any
// run of characters, "?" any one character, and a name without an extension
// also matches as if it ended in "." (so "*." matches exactly such names and
// "*.*" every name). The mask is folded once, for a listing that matches
// many names.
class FileMask {
 public:
  explicit FileMask(std::string_view mask);
  bool Matches(std::string_view name) const;

 private:
  std::string folded_;
};
