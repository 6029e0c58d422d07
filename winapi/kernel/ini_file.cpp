// The profile's file: read whole (only a regular file of a sane size), and
// replaced whole under a lock through a temporary file.
#include "winapi/kernel/ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace pixdeck::ini {
namespace {

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The exclusive lock of one profile: a file NAME.lock beside it (the profile
// itself gets a new inode at every write, and may not exist yet), removed
// again by its holder. A writer that waited on a lock file its holder has
// removed meanwhile holds a lock that guards nothing, so it starts over.
class ProfileLock {
 public:
  ProfileLock() = default;
  ~ProfileLock() {
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());  // while still held, so no one locks the old file unseen
    ::close(m_fd);
  }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  int Acquire(const std::string& path) {
    for (;;) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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
      if (error == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        m_fd = fd;
        m_path = path;
        return 0;
      }
      ::close(fd);
      if (error != 0) return error;
    }
  }

 private:
  int m_fd = -1;
  std::string m_path;
};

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

// Temporary files that a writer killed mid-write left behind. Under the
// lock no other writer has one in flight, so every one found is stale.
void RemoveStaleTemporaries(const std::string& path) {
  std::string dir = FolderOf(path);
  std::string name = NameOf(path);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    std::string stale = dir + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
  ::closedir(d);
}

// Replaces `path` with `text` through a temporary file in the same folder,
// so the profile is either the old file or the new one, never a mix. The
// temporary file has the profile's permissions before it holds a byte, so
// a private profile is never readable by others, not even for a moment.
int ReplaceFile(const std::string& path, std::string_view text, mode_t mode) {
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
  // The creation mode passed the umask; the profile's own bits come back whole.
  if (mode != 0 && ::fchmod(fd, mode) != 0) error = errno;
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

// The file a profile's name stands for, its links followed one by one: a
// link that points nowhere yet names the file to create, so the link stays.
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

}  // namespace

FileText ReadWholeFile(const std::string& hostPath) {
  FileText result;
  // A pipe would block the reader, a device could hand out bytes for ever:
  // only a regular file of a sane size is a profile. Looked at before the
  // open, which on some devices does something by itself.
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) {
    result.error = errno;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = EINVAL;
    return result;
  }
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = EINVAL;  // swapped for something else since the look
  } else if (static_cast<unsigned long long>(st.st_size) > kMaxProfileBytes) {
    result.error = EFBIG;
  }
  result.mode = st.st_mode & 07777;
  // One byte more than the size, to see a file that grew meanwhile.
  std::size_t used = 0;
  if (result.error == 0) result.text.resize(static_cast<std::size_t>(st.st_size) + 1);
  while (result.error == 0) {
    if (used == result.text.size()) {
      if (used > kMaxProfileBytes) {
        result.error = EFBIG;
        break;
      }
      result.text.resize(std::min<std::size_t>(used * 2 + 4096, kMaxProfileBytes + 1));
    }
    ssize_t n = ::read(fd, result.text.data() + used, result.text.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (result.error != 0) {
    result.text = std::string();
  } else {
    result.text.resize(used);
  }
  return result;
}

int EditFile(const std::string& hostPath, std::string_view section, const char* key, const char* value) {
  // A profile kept as a link elsewhere (say, into a folder of dotfiles) is
  // written where the link points, and the link stays.
  std::string path;
  if (int error = FollowLinks(hostPath, path)) return error;
  // Nothing but a regular file is ever written or replaced, and no lock is
  // made beside anything else (a device's folder least of all).
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return EINVAL;

  ProfileLock lock;
  if (int error = lock.Acquire(path + ".lock")) return error;
  RemoveStaleTemporaries(path);

  FileText old = ReadWholeFile(path);
  if (old.error != 0 && old.error != ENOENT) return old.error;
  // A profile without a write right is read-only, as the platform's
  // read-only attribute, which holds for every user; the rename would
  // replace it regardless.
  if (old.error == 0 && ((old.mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return EACCES;

  std::string text = Edit(old.text, section, key, value);
  if (old.error == 0 && text == old.text) return 0;
  if (old.error == ENOENT && text.empty()) return 0;  // deleting from a profile that is not there
  return ReplaceFile(path, text, old.error == 0 ? old.mode : 0);
}

}  // namespace pixdeck::ini
