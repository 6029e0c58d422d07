// Replacing a host file whole while others may read or write it: the new
// file renamed over the old, the lock its writers share, and the links that
// lead to the file the name stands for. Failures come back as errno values
// (0: success).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pixdeck::host {

// Writes `text` as the file `path` through a temporary file in the same
// folder (NAME.tmpPID.N), flushed and renamed over the old one, so a reader
// sees either the old file or the new one. The temporary file has `mode`
// (0: the default) before it holds a byte.
int ReplaceFile(const std::string& path, std::string_view text, unsigned mode);
// Removes the temporary files of `path` that a writer killed mid-write left
// behind. Only for a caller that holds the file's lock.
void RemoveStaleTemporaries(const std::string& path);
// The file a name stands for, its links followed one by one: a link that
// points nowhere yet names the file to create.
int FollowLinks(const std::string& start, std::string& path);

// How long Acquire waits for a lock held by another writer.
inline constexpr std::chrono::seconds kLockPatience{5};

// An exclusive lock through a file beside the one it guards, removed again
// by its holder. Acquire fails with EWOULDBLOCK when another holder keeps
// the lock for longer than kLockPatience.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  int Acquire(const std::string& lockPath);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace pixdeck::host
