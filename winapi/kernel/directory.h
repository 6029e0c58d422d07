// What the directory listings need of the file namespace, in one place: a
// folder's entries with their kind and the wildcard match of a mask (the
// split of a path pattern into folder and mask is the path grammar's).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DirectoryEntry {
  std::string name;          // the host's spelling, always a valid Windows name
  bool isDirectory = false;  // a folder, or a link to one
  bool isHidden = false;     // a name that starts with ".", hidden by the host's convention
};

struct DirectoryContents {
  std::vector<DirectoryEntry> entries;  // in the order the host gives them
  int error = 0;                        // errno when the folder cannot be read
};

// Reads a host folder once. "." and ".." and names that cannot be Windows
// names are left out.
DirectoryContents ReadDirectoryEntries(const std::string& hostDir);

// True when the file `hostDir`/`name` cannot be written by anybody: the
// host's nearest thing to the read-only attribute.
bool IsReadOnlyEntry(const std::string& hostDir, const std::string& name);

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
