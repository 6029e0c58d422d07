// The host's file system: every file call this system makes to the host goes
// through here, or through host_replace.h (whole-file replacement, locks,
// links) and host_mapping.h (mapped views, small system files). Host paths
// are "/"-separated and taken as they are (host_paths.h). Failures come back
// as errno values (0: success).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry of the host folder `hostDir` that the Windows name `name` refers
// to: `name` itself when it exists, else the first entry in byte order that
// equals it without regard to case.
struct HostNameMatch {
  std::string name;  // empty when nothing matches
  int error = 0;     // errno when the folder cannot be searched
};
HostNameMatch FindHostName(const std::string& hostDir, std::string_view name);

namespace pixdeck::host {

enum class Kind { missing, folder, regular, other };
struct Status {
  int error = 0;  // why the path could not be looked at; ENOENT leaves kind missing
  Kind kind = Kind::missing;
  unsigned mode = 0;  // permission bits
};
// Links followed.
Status StatusOf(const std::string& path);
// What changes when a folder's entries do: its identity and its times, as
// finely as the host keeps them, and how long ago (in seconds, by the real
// clock) the later of its two times was.
struct FolderStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified[2] = {0, 0}, changed[2] = {0, 0};  // seconds, nanoseconds
  double age = 0;
  bool operator==(const FolderStamp& other) const;
};
// Links followed; false when the path cannot be looked at.
bool StampOf(const std::string& path, FolderStamp& stamp);
// 0 for a folder (or a link to one), else the errno, ENOTDIR for another kind.
int CheckFolder(const std::string& path);
// True when both paths name the same file or folder (links followed).
bool SameFile(const std::string& a, const std::string& b);
// True when something, even a dangling link, has that name.
bool Exists(const std::string& path);
// True when no one may write the file: the host's nearest thing to the
// read-only attribute.
bool IsReadOnly(const std::string& path);
bool CanExecute(const std::string& path);
bool CanWrite(const std::string& path);

// A folder's entries, read once, in the host's order, "." and ".." left
// out. The name stays valid until the next call to Next.
class FolderReader {
 public:
  explicit FolderReader(const std::string& path);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  int Error() const { return error_; }  // errno of the open, or of the read that ended early
  bool Next(std::string_view& name);
  // The current entry's kind, links followed: a dangling link is missing.
  Kind EntryKind() const;

 private:
  void* dir_ = nullptr;
  const void* entry_ = nullptr;
  int error_ = 0;
};

// The same entries, for a caller that looks at each of a large folder's
// names: the host's reading of the folder is then read ahead on a thread of
// its own, a few large batches at most, while the caller works on the names
// already read, so the caller's work adds next to nothing to the reading. A
// folder read whole by its first batch, one CPU or no thread to be had: it
// all happens in Next.
class FolderReadAhead {
 public:
  explicit FolderReadAhead(const std::string& path);
  ~FolderReadAhead();
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  int Error() const { return error_; }  // as FolderReader's, once Next returned false
  bool Next(std::string_view& name);
  Kind EntryKind() const;

 private:
  struct Batches;
  bool NextBatch();

  int fd_ = -1;
  int error_ = 0;
  Batches* batches_ = nullptr;
  const char* at_ = nullptr;   // the next record of the batch in hand
  const char* end_ = nullptr;
  const void* entry_ = nullptr;  // the current record
};

int MakeFolders(const std::string& path);  // every missing folder of it, private to the user
int ChangeWorkingFolder(const std::string& path);
std::string WorkingFolder();                  // empty when the host cannot say
std::string ResolvedPath(const std::string& path);  // links resolved; empty when that fails

// Opens a regular file, with open(2)'s access and creation flags, never
// blocking: the name is looked at before the open (on some devices the open
// does something by itself) and the opened file again. Anything but a
// regular file is refused with `refused` set to its kind; the file blocks
// normally once open.
struct Opened {
  int fd = -1;
  int error = 0;
  Kind refused = Kind::regular;  // the kind of what was refused; regular when
                                 // the open itself failed
  off_t size = 0;
  unsigned mode = 0;
};
Opened OpenRegularFile(const std::string& path, int flags, unsigned createMode = 0666);
// Opens whatever the name is, a pipe or a device too, for a caller whose
// user named it as the place to write; only fd and error are set.
Opened OpenFile(const std::string& path, int flags, unsigned createMode = 0666);
// Reads up to `count` bytes, through interruptions; -1 with errno set on an
// error.
ssize_t Read(int fd, void* buffer, std::size_t count);
// Writes everything; ENOSPC for a write that makes no progress.
int WriteAll(int fd, std::string_view data);
off_t Seek(int fd, off_t offset, int whence);  // -1 with errno set on an error
// Cuts a regular file longer than `length` to it; a pipe or a device, which
// has no length, is left as it is.
int CutTo(int fd, std::uint64_t length);
int Close(int fd);
int RemoveFile(const std::string& path);
// Marks every descriptor from `first` on to close when the process runs
// another program. Plain system calls and no allocation, for a process
// about to exec that may share its caller's memory.
void CloseAtExec(int first);
// The same one descriptor at a time, where the kernel cannot mark a range.
void MarkEachCloseAtExec(int first);

}  // namespace pixdeck::host
