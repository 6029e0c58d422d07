#include "winapi/kernel/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "winapi/cpus.h"

#include "winapi/kernel/host_paths.h"
#include "winapi/kernel/text.h"

HostNameMatch FindHostName(const std::string& hostDir, std::string_view name) {
  HostNameMatch result;
  // An exact name wins without reading the folder, even if it is a dangling link.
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
    // Folders list names in no fixed order, so the smallest in byte order is kept: of "a.bmp" and
    // "A.bmp", a search for "A.BMP" finds "A.bmp".
    if (result.name.empty() || candidate < std::string_view(result.name)) result.name = candidate;
  }
  return result;
}

namespace pixdeck::host {

namespace {

// The record getdents64 fills in, of which glibc declares no type.
struct FolderEntry64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

void MarkCloseAtExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags != -1 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

Kind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::folder;
  return S_ISREG(mode) ? Kind::regular : Kind::other;
}

// Closed at exec, so that no program this one starts inherits a file.
int OpenThroughInterruptions(const std::string& path, int flags, unsigned createMode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(createMode));
  } while (fd == -1 && errno == EINTR);
  return fd;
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

bool FolderStamp::operator==(const FolderStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified[0] == other.modified[0] && modified[1] == other.modified[1] && changed[0] == other.changed[0] &&
         changed[1] == other.changed[1];
}

bool StampOf(const std::string& path, FolderStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified[0] = st.st_mtim.tv_sec;
  stamp.modified[1] = st.st_mtim.tv_nsec;
  stamp.changed[0] = st.st_ctim.tv_sec;
  stamp.changed[1] = st.st_ctim.tv_nsec;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const struct timespec& later = (st.st_mtim.tv_sec > st.st_ctim.tv_sec ||
                                  (st.st_mtim.tv_sec == st.st_ctim.tv_sec && st.st_mtim.tv_nsec > st.st_ctim.tv_nsec))
                                     ? st.st_mtim
                                     : st.st_ctim;
  stamp.age = static_cast<double>(now.tv_sec - later.tv_sec) + (now.tv_nsec - later.tv_nsec) / 1e9;
  return true;
}

int CheckFolder(const std::string& path) {
  const Status status = StatusOf(path);
  if (status.error != 0) return status.error;
  return status.kind == Kind::folder ? 0 : ENOTDIR;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Looks at a link itself, not its target. Any failure counts as absent, including a folder that
// may not be searched.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// True only when nobody has a write bit: mode 0444 is read-only, 0644 is not, whoever asks.
// CanWrite asks about this process instead.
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

// The name points into the directory stream's own entry, so it must be used or copied before the
// next call or the reader's end. EntryKind describes that same entry.
bool FolderReader::Next(std::string_view& name) {
  if (dir_ == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // start at 0.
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

namespace {

// The kind of the entry `name` of the open folder `dir`, of the type its
// record tells. Links and file systems that do not tell the kind: ask for
// it, through the link, so a link to a folder is a folder and a dangling one
// is not.
Kind KindOfEntry(int dir, unsigned char type, const char* name) {
  if (type != DT_LNK && type != DT_UNKNOWN) {
    if (type == DT_DIR) return Kind::folder;
    return type == DT_REG ? Kind::regular : Kind::other;
  }
  struct stat st {};
  if (::fstatat(dir, name, &st, 0) != 0) return Kind::missing;
  return KindOf(st.st_mode);
}

long ReadFolderBatch(int fd, char* buffer, std::size_t size) {
  long n;
  do {
    n = ::syscall(SYS_getdents64, fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

Kind FolderReader::EntryKind() const {
  const auto* entry = static_cast<const dirent*>(entry_);
  if (entry == nullptr) return Kind::missing;
  return KindOfEntry(::dirfd(static_cast<DIR*>(dir_)), entry->d_type, entry->d_name);
}

// The batches between the reading thread and the caller: a ring of a few,
// the reader filling the next free one while the caller takes them in order.
struct FolderReadAhead::Batches {
  static constexpr std::size_t kBytes = 128 * 1024;
  static constexpr unsigned kCount = 4;
  std::unique_ptr<char[]> memory[kCount];
  std::size_t length[kCount] = {};
  char* At(unsigned long k) { return memory[k % kCount].get(); }

  std::mutex lock;
  std::condition_variable changed;
  unsigned long filled = 0;  // batches read, in order
  unsigned long taken = 0;   // batches the caller is done with
  bool inHand = false;       // the caller is reading batch `taken`
  bool ended = false;        // nothing more to read: the folder's end or `error`
  bool stop = false;         // the caller wants no more
  int error = 0;
  std::thread reader;

  void ReadAhead(int fd) {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return stop || filled - taken < kCount; });
      if (stop) return;
      const unsigned long k = filled;
      guard.unlock();
      const long n = ReadFolderBatch(fd, At(k), kBytes);
      const int failure = n < 0 ? errno : 0;
      guard.lock();
      if (n <= 0) {
        ended = true;
        error = failure;
        changed.notify_all();
        return;
      }
      length[k % kCount] = static_cast<std::size_t>(n);
      ++filled;
      changed.notify_all();
    }
  }
};

FolderReadAhead::FolderReadAhead(const std::string& path) {
  fd_ = OpenThroughInterruptions(path, O_RDONLY | O_DIRECTORY, 0);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  batches_ = new Batches;
  batches_->memory[0].reset(new char[Batches::kBytes]);
}

FolderReadAhead::~FolderReadAhead() {
  if (batches_ != nullptr) {
    if (batches_->reader.joinable()) {
      {
        std::lock_guard<std::mutex> guard(batches_->lock);
        batches_->stop = true;
      }
      batches_->changed.notify_all();
      batches_->reader.join();
    }
    delete batches_;
  }
  if (fd_ >= 0) ::close(fd_);
}

bool FolderReadAhead::NextBatch() {
  if (batches_ == nullptr) return false;
  Batches& b = *batches_;
  if (!b.reader.joinable()) {
    if (b.ended) return false;
    const long n = ReadFolderBatch(fd_, b.At(0), Batches::kBytes);
    if (n <= 0) {
      b.ended = true;
      error_ = n < 0 ? errno : 0;
      return false;
    }
    at_ = b.At(0);
    end_ = at_ + n;
    // A first batch read full says there is more: the rest is read ahead,
    // the caller keeping this batch as batch 0 of the ring.
    if (b.filled++ == 0 && static_cast<std::size_t>(n) > Batches::kBytes / 2 && CpusOfProcess() > 1) {
      b.length[0] = static_cast<std::size_t>(n);
      b.inHand = true;
      try {
        for (unsigned k = 1; k < Batches::kCount; ++k) b.memory[k].reset(new char[Batches::kBytes]);
        b.reader = std::thread([&b, fd = fd_] { b.ReadAhead(fd); });
      } catch (...) {
        b.inHand = false;  // no thread (or no memory for its batches): read here
      }
    }
    return true;
  }
  std::unique_lock<std::mutex> guard(b.lock);
  if (b.inHand) {
    b.inHand = false;
    ++b.taken;
    b.changed.notify_all();
  }
  b.changed.wait(guard, [&] { return b.taken < b.filled || b.ended; });
  if (b.taken == b.filled) {
    error_ = b.error;
    return false;
  }
  b.inHand = true;
  at_ = b.At(b.taken);
  end_ = at_ + b.length[b.taken % Batches::kCount];
  return true;
}

bool FolderReadAhead::Next(std::string_view& name) {
  for (;;) {
    while (at_ == end_) {
      if (!NextBatch()) {
        at_ = end_ = nullptr;
        entry_ = nullptr;
        return false;
      }
    }
    const auto* entry = reinterpret_cast<const FolderEntry64*>(at_);
    // A record that does not fit its batch never comes from a sound kernel;
    // read on, it would lead out of the batch.
    if (entry->d_reclen <= offsetof(FolderEntry64, d_name) ||
        entry->d_reclen > static_cast<std::size_t>(end_ - at_)) {
      at_ = end_;
      continue;
    }
    at_ += entry->d_reclen;
    if (entry->d_ino == 0) continue;  // a removed entry, which readdir(3) passes over too
    entry_ = entry;
    name = entry->d_name;
    if (name != "." && name != "..") return true;
  }
}

Kind FolderReadAhead::EntryKind() const {
  const auto* entry = static_cast<const FolderEntry64*>(entry_);
  if (entry == nullptr) return Kind::missing;
  return KindOfEntry(fd_, entry->d_type, entry->d_name);
}

int MakeFolders(const std::string& path) {
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips the leading "/": "/a/b" makes "/a", then, with no separator
    // left, the whole path.
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  // EEXIST also comes back for a plain file of that name, so the end result is checked to be a
  // folder.
  return CheckFolder(path);
}

int ChangeWorkingFolder(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

std::string WorkingFolder() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

// Empty on failure; InitDrives then keeps no second root for that drive.
std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

Opened OpenRegularFile(const std::string& path, int flags, unsigned createMode) {
  Opened result;
  // A pipe without a writer would block the open, a device could hand out
  // bytes for ever: looked at first, and opened without blocking.
  const Status before = StatusOf(path);
  // A failed look does not stop here: a missing file may be created by the open, which otherwise
  // reports the error itself.
  if (before.error == 0 && before.kind != Kind::regular) {
    result.error = EINVAL;
    result.refused = before.kind;
    return result;
  }
  const int fd = OpenThroughInterruptions(path, flags | O_NONBLOCK | O_NOCTTY, createMode);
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
  // Not blocking was meant for the open alone; later reads and writes get the usual blocking
  // behaviour back.
  const int statusFlags = ::fcntl(fd, F_GETFL);
  if (statusFlags != -1) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  result.fd = fd;
  result.size = st.st_size;
  result.mode = st.st_mode & 07777;
  return result;
}

// Takes any kind of file and may block, for instance on a pipe without a writer.
Opened OpenFile(const std::string& path, int flags, unsigned createMode) {
  Opened result;
  result.fd = OpenThroughInterruptions(path, flags | O_NOCTTY, createMode);
  if (result.fd == -1) result.error = errno;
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
    // A write may take only part of the data; the loop goes on with the rest. On an error, what
    // was already written stays in the file.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

// Only ever shortens: with length 4 a file of 10 bytes is cut to 4, one of 3 stays, where
// ftruncate alone would pad it with zeros.
int CutTo(int fd, std::uint64_t length) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) <= length) return 0;
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void CloseAtExec(int first) {
  // A kernel older than close_range answers ENOSYS; one that cannot mark a
  // range answers EINVAL. Either way the descriptors are marked one by one.
  if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  MarkEachCloseAtExec(first);
}

void MarkEachCloseAtExec(int first) {
  // The open descriptors as the kernel lists them, read with plain system
  // calls into a buffer on the stack: no allocation, which a process that
  // shares its caller's memory must not make.
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    bool listed = true;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        listed = false;
        break;
      }
      for (long at = 0; at < n;) {
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + offsetof(FolderEntry64, d_reclen), sizeof length);
        const char* digit = buffer + at + offsetof(FolderEntry64, d_name);
        if (length == 0) break;  // never from a sound kernel; it would loop here
        at += length;
        int fd = 0;
        if (*digit < '0' || *digit > '9') continue;  // "." and ".."
        for (; *digit >= '0' && *digit <= '9'; ++digit) fd = fd * 10 + (*digit - '0');
        if (fd >= first && fd != dir) MarkCloseAtExec(fd);
      }
    }
    ::close(dir);
    if (listed) return;
  }
  // No /proc: every number below the limit of open descriptors, up to the
  // kernel's default ceiling of 2^20, so that no limit makes this endless.
  constexpr rlim_t kCeiling = rlim_t{1} << 20;
  rlimit limit {};
  const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kCeiling ? limit.rlim_cur : kCeiling;
  for (rlim_t fd = static_cast<rlim_t>(first); fd < end; ++fd) MarkCloseAtExec(static_cast<int>(fd));
}

}  // namespace pixdeck::host
