#include "winapi/kernel/host_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"

namespace pixdeck::host {

namespace {

// NAME.tmpPID.N, the temporary files of ReplaceFile.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + 4 || entry.substr(0, name.size()) != name) return false;
  entry.remove_prefix(name.size());
  if (entry.substr(0, 4) != ".tmp") return false;
  entry.remove_prefix(4);
  std::size_t dot = entry.find('.');
  // Digits must stand on both sides of a single dot: for "a.ini", "a.ini.tmp812.3" matches but
  // "a.ini.tmp812." does not. The loop rejects a second dot as a non-digit.
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == entry.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i)
    if (i != dot && (entry[i] < '0' || entry[i] > '9')) return false;
  return true;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view text, unsigned mode) {
  // Threads of one process replacing files at once each take their own name.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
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
    // A missing name is success: `path` then holds the place where the file can be created.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return errno;
    // readlink cuts a long target without saying so, so a full buffer counts as too long.
    if (n == 0 || static_cast<std::size_t>(n) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<std::size_t>(n));
    // A relative target starts from the link's own folder: "/a/b" pointing to "c/d" leads to
    // "/a/c/d".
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
  // A write holds the lock for the moment it takes. One held far longer
  // (its writer stopped or hung, or some other program keeping it) is given
  // up on with EWOULDBLOCK, to be told, where a wait without end would
  // freeze the window that asked for the write, or the program's exit.
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        error = errno;
        break;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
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
