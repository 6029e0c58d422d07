// The profile's file: read whole (only a regular file of a sane size), and
// replaced whole under a lock through a temporary file.
#include <algorithm>
#include <cerrno>
#include <functional>

#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_replace.h"
#include "winapi/kernel/ini.h"

namespace pixdeck::ini {

FileText ReadWholeFile(const std::string& hostPath) {
  FileText result;
  // A pipe would block the reader, a device could hand out bytes for ever:
  // only a regular file of a sane size is a profile.
  const host::Opened file = host::OpenRegularFile(hostPath, 0);
  if (file.fd < 0) {
    result.error = file.error;
    return result;
  }
  if (static_cast<unsigned long long>(file.size) > kMaxProfileBytes) result.error = EFBIG;
  result.mode = file.mode;
  // One byte more than the size, to see a file that grew meanwhile.
  std::size_t used = 0;
  if (result.error == 0) result.text.resize(static_cast<std::size_t>(file.size) + 1);
  while (result.error == 0) {
    if (used == result.text.size()) {
      if (used > kMaxProfileBytes) {
        result.error = EFBIG;
        break;
      }
      result.text.resize(std::min<std::size_t>(used * 2 + 4096, kMaxProfileBytes + 1));
    }
    const ssize_t n = host::Read(file.fd, result.text.data() + used, result.text.size() - used);
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  host::Close(file.fd);
  if (result.error != 0) {
    result.text = std::string();
  } else {
    result.text.resize(used);
  }
  return result;
}

int EditFile(const std::string& hostPath, std::string_view section, const char* key, const char* value) {
  return RewriteFile(hostPath, [&](const std::string& old) { return Edit(old, section, key, value); });
}

int RewriteFile(const std::string& hostPath, const std::function<std::string(const std::string& old)>& change) {
  // A profile kept as a link elsewhere (say, into a folder of dotfiles) is
  // written where the link points, and the link stays.
  std::string path;
  if (int error = host::FollowLinks(hostPath, path)) return error;
  // Nothing but a regular file is ever written or replaced, and no lock is
  // made beside anything else (a device's folder least of all).
  const host::Status status = host::StatusOf(path);
  if (status.error == 0 && status.kind != host::Kind::regular) return EINVAL;

  // The lock is a file NAME.lock beside the profile: the profile itself
  // gets a new inode at every write, and may not exist yet.
  host::FileLock lock;
  if (int error = lock.Acquire(path + ".lock")) return error;
  host::RemoveStaleTemporaries(path);

  FileText old = ReadWholeFile(path);
  if (old.error != 0 && old.error != ENOENT) return old.error;
  // A profile without a write right is read-only, as the platform's
  // read-only attribute, which holds for every user; the rename would
  // replace it regardless.
  if (old.error == 0 && ((old.mode & 0222) == 0 || !host::CanWrite(path))) return EACCES;

  std::string text = change(old.text);
  if (old.error == 0 && text == old.text) return 0;
  if (old.error == ENOENT && text.empty()) return 0;  // deleting from a profile that is not there
  return host::ReplaceFile(path, text, old.error == 0 ? old.mode : 0);
}

}  // namespace pixdeck::ini
