// A host name from outside the namespace (the program's command line)
// turned into the drive path that names it.
#include <fcntl.h>

#include <cerrno>
#include <string>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"

namespace {

// The name made absolute against the working folder by its text alone;
// ".." is folded when the drive path is formed.
std::string AbsoluteByText(const std::string& name) {
  if (name.front() == '/') return name;
  const std::string cwd = pixdeck::host::WorkingFolder();
  return cwd.empty() ? std::string() : pixdeck::host::JoinPath(cwd, name);
}

// 0 when the thing can be read: a folder's entries, a regular file's bytes
// and its folder's entries, which are listed beside it.
int CheckReadable(const std::string& path, const pixdeck::host::Status& status) {
  using pixdeck::host::Kind;
  if (status.kind == Kind::folder) {
    pixdeck::host::FolderReader reader(path);
    return reader.Error();
  }
  if (status.kind != Kind::regular) return EINVAL;
  if (int error = pixdeck::host::FolderReader(pixdeck::host::FolderOf(path)).Error()) return error;
  pixdeck::host::Opened opened = pixdeck::host::OpenRegularFile(path, O_RDONLY);
  if (opened.error != 0) return opened.error;
  pixdeck::host::Close(opened.fd);
  return 0;
}

}  // namespace

OutsideName ResolveOutsideName(std::string_view hostName) {
  OutsideName result;
  const std::string name(hostName);
  if (name.empty()) {
    result.error = ENOENT;
    return result;
  }
  const pixdeck::host::Status status = pixdeck::host::StatusOf(name);
  result.error = status.error != 0 ? status.error : CheckReadable(name, status);
  if (result.error != 0) return result;

  // By the name's text first, as the user sees it; where links and ".."
  // make the text lead elsewhere than the name itself does, by the place
  // the name reaches. Either way the drive path must lead back to it.
  for (const std::string& host : {AbsoluteByText(name), pixdeck::host::ResolvedPath(name)}) {
    if (host.empty()) continue;
    const std::string drivePath = HostToDrivePath(host);
    if (drivePath.empty()) continue;
    const HostPathResult back = DriveToHostPath(drivePath);
    if (back.error == 0 && pixdeck::host::SameFile(back.hostPath, name)) {
      result.drivePath = drivePath;
      result.folder = status.kind == pixdeck::host::Kind::folder;
      return result;
    }
  }
  result.error = ENOENT;
  return result;
}
