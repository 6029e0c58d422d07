// The host's file system, in one place: every file call this system makes
// to the host goes through here. Host paths are "/"-separated and taken as
// they are; the drive namespace above translates to them. Failures come
// back as errno values (0: success).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True for host names that can be Windows names: valid UTF-8 (no overlong
// forms, no surrogates), none of \ / : * ? " < > | and no control characters.
bool IsWindowsName(std::string_view hostName);

// The entry of the host folder `hostDir` that the Windows name `name` refers
// to: `name` itself when it exists, else the first entry in byte order that
// equals it without regard to case.
struct HostNameMatch {
  std::string name;  // empty when nothing matches
  int error = 0;     // errno when the folder cannot be searched
};
HostNameMatch FindHostName(const std::string& hostDir, std::string_view name);

namespace pixdeck::host {

// Host paths as text.
std::string JoinPath(std::string_view folder, std::string_view name);
// The components, "." and empty ones left out (".." stays for the caller).
std::vector<std::string> SplitPath(std::string_view path);
// The folder of a path ("." for a bare name, "/" at the top) and its last name.
std::string FolderOf(std::string_view path);
std::string NameOf(std::string_view path);

enum class Kind { missing, folder, regular, other };
struct Status {
  int error = 0;  // why the path could not be looked at; ENOENT leaves kind missing
  Kind kind = Kind::missing;
  unsigned mode = 0;  // permission bits
};
// Links followed.
Status StatusOf(const std::string& path);
// 0 for a folder (or a link to one), else the errno, ENOTDIR for another kind.
int CheckFolder(const std::string& path);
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
  Kind refused = Kind::regular;  // the kind of what was refused; regular when the open itself failed
  off_t size = 0;
  unsigned mode = 0;
};
Opened OpenRegularFile(const std::string& path, int flags, unsigned createMode = 0666);
// Reads up to `count` bytes, through interruptions; -1 with errno set on an error.
ssize_t Read(int fd, void* buffer, std::size_t count);
// Writes everything; ENOSPC for a write that makes no progress.
int WriteAll(int fd, std::string_view data);
off_t Seek(int fd, off_t offset, int whence);  // -1 with errno set on an error
int Close(int fd);
// A small file, as /proc and /sys hold them, read whole into `buffer` and
// terminated (cut at `capacity` - 1 bytes); false when it cannot be read.
// Allocates nothing, so that it may run where memory is short.
bool ReadSmallFile(const char* path, char* buffer, std::size_t capacity);
// A private, read-only mapping of the pages of the open regular file `fd`
// that hold `size` bytes from `offset`: the file's bytes start `skip` bytes
// into it. Empty (base null) when the file is shorter or cannot be mapped.
// The mapping is memory from then on, unmapped as any other.
struct FileMapping {
  void* base = nullptr;
  std::size_t length = 0;
  std::size_t skip = 0;
};
FileMapping MapReadOnly(int fd, std::uint64_t offset, std::size_t size);
// Marks every descriptor from `first` on to close when the process runs
// another program. A plain system call, for a process about to exec.
void CloseAtExec(int first);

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

// An exclusive lock through a file beside the one it guards, removed again
// by its holder.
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
