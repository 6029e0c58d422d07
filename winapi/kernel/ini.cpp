#include "winapi/kernel/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "winapi/kernel/text.h"

namespace pixdeck::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

enum class Kind { other, section, key };

struct Line {
  std::size_t begin = 0;  // offset of the line in the text
  std::string_view body;  // without its line ending
  std::string_view eol;   // "\r\n", "\n", or empty for an unterminated last line
  Kind kind = Kind::other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

void Classify(Line& line, bool first) {
  std::string_view s = line.body;
  // A byte order mark left by an editor would hide the first section header.
  if (first && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  s = Trim(s);
  if (s.empty() || s.front() == ';') return;
  if (s.front() == '[') {
    s.remove_prefix(1);
    std::size_t close = s.find(']');
    line.kind = Kind::section;
    line.name = Trim(s.substr(0, close));
    return;
  }
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return;
  line.kind = Kind::key;
  line.name = Trim(s.substr(0, eq));
  line.value = Trim(s.substr(eq + 1));
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::size_t bodyEnd = end;
    if (nl != std::string_view::npos && end > pos && text[end - 1] == '\r') --bodyEnd;
    line.body = text.substr(pos, bodyEnd - pos);
    line.eol = nl == std::string_view::npos ? std::string_view() : text.substr(bodyEnd, nl + 1 - bodyEnd);
    Classify(line, lines.empty());
    lines.push_back(line);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return lines;
}

// The line range [first, last) of the first section named `section`, the
// header included; nothing when there is none.
struct Range {
  std::size_t header = 0;
  std::size_t end = 0;
};

std::optional<Range> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::section || !EqualNoCase(lines[i].name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].kind != Kind::section) ++j;
    return Range{i, j};
  }
  return std::nullopt;
}

std::string_view LineEnding(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (!line.eol.empty()) return line.eol;
  return "\n";
}

std::string KeyLine(std::string_view key, const char* value) {
  std::string s(key);
  s += '=';
  s += value;
  return s;
}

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

// Unlocks and closes the lock file on every way out of EditFile.
class LockFile {
 public:
  explicit LockFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}
  ~LockFile() {
    if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  int Lock() {
    if (m_fd < 0) return errno;
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

 private:
  int m_fd;
};

// Replaces `path` with `text` through a temporary file in the same folder,
// so the profile is either the old file or the new one, never a mix.
int ReplaceFile(const std::string& path, std::string_view text, mode_t mode) {
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = WriteAll(fd, text);
  // An existing profile keeps its permissions; a new one gets the usual ones.
  if (error == 0 && mode != 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // The rename itself reaches the disk with the folder's entry.
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) { return pixdeck::EqualNoCase(a, b); }

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  std::vector<Line> lines = SplitLines(text);
  std::optional<Range> range = FindSection(lines, section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->header + 1; i < range->end; ++i)
    if (lines[i].kind == Kind::key && EqualNoCase(lines[i].name, key)) return std::string(lines[i].value);
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<Line> lines = SplitLines(text);
  std::optional<Range> range = FindSection(lines, section);
  if (!range) return entries;
  for (std::size_t i = range->header + 1; i < range->end; ++i)
    if (lines[i].kind == Kind::key) entries.emplace_back(lines[i].name, lines[i].value);
  return entries;
}

std::string Edit(std::string_view text, std::string_view section, const char* key, const char* value) {
  std::vector<Line> lines = SplitLines(text);
  std::string_view eol = LineEnding(lines);
  std::string out;
  out.reserve(text.size() + 64);

  if (key == nullptr) {
    // Every section of that name goes, so that no later copy of it shows up
    // in its place.
    bool inDeleted = false;
    for (const Line& line : lines) {
      if (line.kind == Kind::section) inDeleted = EqualNoCase(line.name, section);
      if (!inDeleted) out.append(text.substr(line.begin, line.body.size() + line.eol.size()));
    }
    return out;
  }

  std::optional<Range> range = FindSection(lines, section);
  if (!range) {
    if (value == nullptr) return std::string(text);
    out.assign(text);
    if (!lines.empty()) {
      if (lines.back().eol.empty()) out += eol;
      // A blank line keeps the new section apart from the last one.
      if (!Trim(lines.back().body).empty()) out += eol;
    }
    out += '[';
    out += section;
    out += ']';
    out += eol;
    out += KeyLine(key, value);
    out += eol;
    return out;
  }

  std::size_t match = 0;
  std::size_t lastKey = range->header;
  bool found = false;
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    if (lines[i].kind != Kind::key) continue;
    lastKey = i;
    if (!found && EqualNoCase(lines[i].name, key)) {
      match = i;
      found = true;
    }
  }
  if (!found && value == nullptr) return std::string(text);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    bool sameKey = i > range->header && i < range->end && line.kind == Kind::key && EqualNoCase(line.name, key);
    if (value == nullptr && sameKey) continue;  // every copy of the key, or the next one would show through
    if (found && i == match) {
      out += KeyLine(key, value);
      out += line.eol.empty() ? std::string_view() : line.eol;
      continue;
    }
    out.append(text.substr(line.begin, line.body.size() + line.eol.size()));
    if (!found && i == lastKey) {
      if (line.eol.empty()) out += eol;
      out += KeyLine(key, value);
      out += line.eol.empty() ? std::string_view() : line.eol;
    }
  }
  return out;
}

FileText ReadWholeFile(const std::string& hostPath) {
  FileText result;
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      result.text.clear();
      break;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

int EditFile(const std::string& hostPath, std::string_view section, const char* key, const char* value) {
  // A profile kept as a link elsewhere (say, into a folder of dotfiles) is
  // written where the link points; the rename would replace the link itself.
  std::string path = hostPath;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
  }

  LockFile lock(path + ".lock");
  if (int error = lock.Lock()) return error;

  FileText old = ReadWholeFile(path);
  if (old.error != 0 && old.error != ENOENT) return old.error;
  std::string text = Edit(old.text, section, key, value);
  if (old.error == 0 && text == old.text) return 0;
  if (old.error == ENOENT && text.empty()) return 0;  // deleting from a profile that is not there

  mode_t mode = 0;
  if (old.error == 0 && ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  return ReplaceFile(path, text, mode);
}

}  // namespace pixdeck::ini
