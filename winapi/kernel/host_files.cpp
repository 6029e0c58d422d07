#include "winapi/kernel/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include "winapi/kernel/text.h"

bool IsWindowsName(std::string_view name) {
  if (name.empty()) return false;
  std::size_t i = 0;
  while (i < name.size()) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case 0x7F:
          return false;
        default:
          if (c < 0x20) return false;
      }
      ++i;
      continue;
    }
    // A stray continuation byte, an overlong form, a surrogate or a code
    // beyond U+10FFFF is no character.
    char32_t code = 0;
    const std::size_t length = pixdeck::DecodeUtf8(name, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

HostNameMatch FindHostName(const std::string& hostDir, std::string_view name) {
  HostNameMatch result;
  if (pixdeck::host::Exists(pixdeck::host::JoinPath(hostDir, name))) {
    result.name = name;
    return result;
  }
  pixdeck::host::FolderReader folder(hostDir);
  if (folder.Error() != 0) {
    result.error = folder.Error();
    return result;
  }
  std::string_view candidate;
  while (folder.Next(candidate)) {
    if (!pixdeck::EqualNoCase(candidate, name)) continue;
    if (result.name.empty() || candidate < std::string_view(result.name)) result.name = candidate;
  }
  return result;
}

namespace pixdeck::host {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string s(folder);
  if (s.empty() || s.back() != '/') s += '/';
  s += name;
  return s;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    pos = slash + 1;
  }
  return parts;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

Kind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::folder;
  return S_ISREG(mode) ? Kind::regular : Kind::other;
}

}  // namespace

Status StatusOf(const std::string& path) {
  Status status;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    status.error = errno;
    return status;
  }
  status.kind = KindOf(st.st_mode);
  status.mode = st.st_mode & 07777;
  return status;
}

int CheckFolder(const std::string& path) {
  const Status status = StatusOf(path);
  if (status.error != 0) return status.error;
  return status.kind == Kind::folder ? 0 : ENOTDIR;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsReadOnly(const std::string& path) {
  const Status status = StatusOf(path);
  return status.error == 0 && (status.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool CanExecute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }
bool CanWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

FolderReader::FolderReader(const std::string& path) : dir_(::opendir(path.c_str())) {
  if (dir_ == nullptr) error_ = errno;
}

FolderReader::~FolderReader() {
  if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
}

bool FolderReader::Next(std::string_view& name) {
  if (dir_ == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(static_cast<DIR*>(dir_));
    entry_ = entry;
    if (entry == nullptr) {
      error_ = errno;
      return false;
    }
    name = entry->d_name;
    if (name != "." && name != "..") return true;
  }
}

Kind FolderReader::EntryKind() const {
  const auto* entry = static_cast<const dirent*>(entry_);
  if (entry == nullptr) return Kind::missing;
  // Links and file systems that do not tell the kind: ask for it, through
  // the link, so a link to a folder is a folder and a dangling one is not.
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
    if (entry->d_type == DT_DIR) return Kind::folder;
    return entry->d_type == DT_REG ? Kind::regular : Kind::other;
  }
  struct stat st {};
  if (::fstatat(::dirfd(static_cast<DIR*>(dir_)), entry->d_name, &st, 0) != 0) return Kind::missing;
  if (S_ISDIR(st.st_mode)) return Kind::folder;
  return S_ISREG(st.st_mode) ? Kind::regular : Kind::other;
}

int MakeFolders(const std::string& path) {
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return CheckFolder(path);
}

int ChangeWorkingFolder(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

std::string WorkingFolder() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

Opened OpenRegularFile(const std::string& path, int flags, unsigned createMode) {
  Opened result;
  // A pipe without a writer would block the open, a device could hand out
  // bytes for ever: looked at first, and opened without blocking.
  const Status before = StatusOf(path);
  if (before.error == 0 && before.kind != Kind::regular) {
    result.error = EINVAL;
    result.refused = before.kind;
    return result;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(createMode));
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    result.error = errno;
    return result;
  }
  // Swapped for something else since the look.
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    result.error = known ? EINVAL : errno;
    if (known) result.refused = KindOf(st.st_mode);
    ::close(fd);
    return result;
  }
  const int statusFlags = ::fcntl(fd, F_GETFL);
  if (statusFlags != -1) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  result.fd = fd;
  result.size = st.st_size;
  result.mode = st.st_mode & 07777;
  return result;
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that makes no progress would loop for ever; the disk is full.
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

bool ReadSmallFile(const char* path, char* buffer, std::size_t capacity) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got + 1 < capacity) {
    const ssize_t n = Read(fd, buffer + got, capacity - 1 - got);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buffer[got] = '\0';
  return true;
}

FileMapping MapReadOnly(int fd, std::uint64_t offset, std::size_t size) {
  struct stat st {};
  if (fd < 0 || size == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (offset > fileSize || fileSize - offset < size) return {};
  // Mappings start on a page.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const auto skip = static_cast<std::size_t>(offset - start);
  if (size > std::numeric_limits<std::size_t>::max() - skip) return {};
  // Read-only: a writable private view would copy every page it brings in.
  void* base = ::mmap(nullptr, size + skip, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) return {};
  return FileMapping{base, size + skip, skip};
}

void CloseAtExec(int first) {
#ifdef CLOSE_RANGE_CLOEXEC
  ::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC);
#else
  (void)first;
#endif
}

namespace {

// NAME.tmpPID.N, the temporary files of ReplaceFile.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + 4 || entry.substr(0, name.size()) != name) return false;
  entry.remove_prefix(name.size());
  if (entry.substr(0, 4) != ".tmp") return false;
  entry.remove_prefix(4);
  std::size_t dot = entry.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == entry.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i)
    if (i != dot && (entry[i] < '0' || entry[i] > '9')) return false;
  return true;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view text, unsigned mode) {
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode != 0 ? (mode & 0777) : 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = 0;
  // The creation mode passed the umask; the file's own bits come back whole.
  if (mode != 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // The rename itself reaches the disk with the folder's entry.
  int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = FolderOf(path);
  const std::string name = NameOf(path);
  FolderReader folder(dir);
  std::string_view entry;
  while (folder.Next(entry)) {
    if (!IsTemporaryOf(entry, name)) continue;
    const std::string stale = JoinPath(dir, entry);
    struct stat st {};
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
}

int FollowLinks(const std::string& start, std::string& path) {
  path = start;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return errno;
    if (n == 0 || static_cast<std::size_t>(n) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
  }
  return ELOOP;
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still held, so no one locks the old file unseen
  ::close(fd_);
}

// A holder that waited on a lock file whose holder removed it meanwhile
// holds a lock that guards nothing, so it starts over.
int FileLock::Acquire(const std::string& lockPath) {
  for (;;) {
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = 0;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error = errno;
        break;
      }
    }
    struct stat held {};
    struct stat named {};
    if (error == 0 && ::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = lockPath;
      return 0;
    }
    ::close(fd);
    if (error != 0) return error;
  }
}

}  // namespace pixdeck::host
