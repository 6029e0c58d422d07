#include "winapi/kernel/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "winapi/kernel/drive_path.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_paths.h"

namespace pixdeck::exec {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Probe ProbeHostPath(const std::string& path) {
  const host::Status status = host::StatusOf(path);
  if (status.error != 0) {
    if (status.error != ENOENT) return Probe::pathNotFound;
    // A missing file in an existing folder is a missing file; a missing
    // folder on the way is a missing path.
    return host::CheckFolder(host::FolderOf(path)) == 0 ? Probe::fileNotFound : Probe::pathNotFound;
  }
  if (status.kind == host::Kind::folder) return Probe::fileNotFound;
  if (status.kind != host::Kind::regular) return Probe::notRunnable;  // a device or a pipe is no program
  return host::CanExecute(path) ? Probe::program : Probe::notRunnable;
}

struct Found {
  Probe probe = Probe::fileNotFound;
  std::string hostPath;
};

// A bare name is looked up in PATH's absolute folders only: an empty or
// relative entry would run whatever file of that name lies in the folder
// being browsed.
Found SearchPath(std::string_view name) {
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  Found best;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    pos = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = host::JoinPath(dir, name);
    Probe probe = ProbeHostPath(candidate);
    if (probe == Probe::program) return Found{probe, candidate};
    if (probe == Probe::notRunnable && best.probe != Probe::notRunnable) best = Found{probe, candidate};
  }
  return best;
}

// "P:\tools\edit": a drive letter, its colon and the drive's root.
bool IsAbsoluteDrivePath(std::string_view name) {
  return name.size() >= 3 && IsDriveLetter(name[0]) && name[1] == ':' && IsPathSeparator(name[2]);
}

Found FindProgram(std::string_view name) {
  if (name.empty()) return {};
  if (!HasFolderPart(name)) return SearchPath(name);
  if (name.front() == '/') {
    std::string path(name);
    return Found{ProbeHostPath(path), path};
  }
  if (!IsAbsoluteDrivePath(name)) return Found{Probe::pathNotFound, {}};
  HostPathResult mapped = DriveToHostPath(name);
  if (mapped.error == EINVAL) return Found{Probe::fileNotFound, {}};  // no file can have that name
  if (mapped.error != 0) return Found{Probe::pathNotFound, {}};
  return Found{ProbeHostPath(mapped.hostPath), mapped.hostPath};
}

// A drive path ("C:\pics\a.bmp", "\a.bmp", "pics\a.bmp") reaches the program
// as the host path it names; any other text goes as it stands.
std::string TranslateFile(std::string_view file) {
  if (!LooksLikeDrivePath(file)) return std::string(file);
  HostPathResult mapped = DriveToHostPath(file);
  return mapped.error == 0 ? mapped.hostPath : std::string(file);
}

struct Word {
  std::size_t begin;
  std::size_t end;
};

std::vector<Word> SplitWords(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    const std::size_t begin = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    words.push_back({begin, i});
  }
  return words;
}

}  // namespace

ProgramLine ReadProgramLine(std::string_view location, const std::optional<std::string_view>& file) {
  const std::vector<Word> words = SplitWords(location);
  ProgramLine line;
  if (words.empty()) {
    line.failure = Probe::fileNotFound;
    return line;
  }
  const std::string_view first = location.substr(words.front().begin, words.front().end - words.front().begin);
  // Only a location that names its folder may run on over blanks: a file
  // named "rec -n" in any folder of PATH, however late, must not win over
  // the user's own "rec" with its option "-n". A bare name is its first
  // word alone, found in PATH's order.
  const bool namesFolder = first.front() == '/' || IsAbsoluteDrivePath(first);
  Probe failure = Probe::pathNotFound;
  for (std::size_t k = namesFolder ? words.size() : 1; k-- > 0;) {
    const std::size_t begin = words.front().begin;
    Found found = FindProgram(location.substr(begin, words[k].end - begin));
    if (found.probe != Probe::program) {
      failure = std::max(failure, found.probe);
      continue;
    }
    line.program = std::move(found.hostPath);
    for (std::size_t w = k + 1; w < words.size(); ++w)
      line.args.emplace_back(location.substr(words[w].begin, words[w].end - words[w].begin));
    if (file) line.args.push_back(TranslateFile(*file));
    return line;
  }
  // The most telling failure over every reading of the location: the path
  // is missing only when no reading reaches an existing folder.
  line.failure = failure;
  return line;
}

}  // namespace pixdeck::exec
