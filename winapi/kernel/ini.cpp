#include "winapi/kernel/ini.h"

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
  std::size_t end = 0;    // offset after its line ending
  std::string_view body;  // without its line ending
  std::string_view eol;   // "\r\n", "\n", "\r" at the very end, or empty for an unterminated last line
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

// The lines of a text one at a time, as views into it: a lookup or an edit
// costs no copy of the file, however many lines it has.
class LineReader {
 public:
  explicit LineReader(std::string_view text, std::size_t from = 0, std::size_t to = std::string_view::npos)
      : m_text(text.substr(0, to)), m_pos(from) {}

  bool Next(Line& line) {
    if (m_pos >= m_text.size()) return false;
    line = Line{};
    line.begin = m_pos;
    std::size_t nl = m_text.find('\n', m_pos);
    std::size_t stop = nl == std::string_view::npos ? m_text.size() : nl;
    // "\r\n" ends a line; so does a "\r" that ends the file, whose newline
    // was lost, or its value would read with the "\r" in it.
    std::size_t bodyEnd = stop > m_pos && m_text[stop - 1] == '\r' ? stop - 1 : stop;
    line.end = nl == std::string_view::npos ? m_text.size() : nl + 1;
    line.body = m_text.substr(m_pos, bodyEnd - m_pos);
    line.eol = m_text.substr(bodyEnd, line.end - bodyEnd);
    Classify(line, m_pos == 0);
    m_pos = line.end;
    return true;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos;
};

bool Terminated(std::string_view eol) { return !eol.empty() && eol.back() == '\n'; }

// What a line needs before another can follow it.
std::string_view Completion(std::string_view eol, std::string_view fileEol) {
  if (Terminated(eol)) return {};
  return eol.empty() ? fileEol : std::string_view("\n");
}

// The line ending the file uses, from its first line break.
std::string_view LineEnding(std::string_view text) {
  std::size_t nl = text.find('\n');
  if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
  return "\n";
}

std::string KeyLine(std::string_view key, const char* value) {
  std::string s(key);
  s += '=';
  s += value;
  return s;
}

// Where the first section of a name lies, its key of a name and its last
// key, found in one pass.
struct SectionPlace {
  bool found = false;
  Line header;
  std::size_t end = 0;  // where the next section starts, or the text's end
  bool keyFound = false;
  Line match;    // the first line of the key
  Line lastKey;  // the section's last key line, else its header
  Line last;     // the text's last line, when the section is absent
  bool empty = true;
};

SectionPlace FindSection(std::string_view text, std::string_view section, std::string_view key) {
  SectionPlace place;
  LineReader reader(text);
  Line line;
  while (reader.Next(line)) {
    place.empty = false;
    place.last = line;
    if (line.kind == Kind::section) {
      if (place.found) {
        place.end = line.begin;
        return place;
      }
      if (EqualNoCase(line.name, section)) {
        place.found = true;
        place.header = line;
        place.lastKey = line;
      }
      continue;
    }
    if (!place.found || line.kind != Kind::key) continue;
    place.lastKey = line;
    if (!place.keyFound && EqualNoCase(line.name, key)) {
      place.keyFound = true;
      place.match = line;
    }
  }
  place.end = text.size();
  return place;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) { return pixdeck::EqualNoCase(a, b); }

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  LineReader reader(text);
  Line line;
  bool inSection = false;
  while (reader.Next(line)) {
    if (line.kind == Kind::section) {
      if (inSection) return std::nullopt;  // only the first section of the name counts
      inSection = EqualNoCase(line.name, section);
      continue;
    }
    if (inSection && line.kind == Kind::key && EqualNoCase(line.name, key)) return std::string(line.value);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view text, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  LineReader reader(text);
  Line line;
  bool inSection = false;
  while (reader.Next(line)) {
    if (line.kind == Kind::section) {
      if (inSection) break;
      inSection = EqualNoCase(line.name, section);
      continue;
    }
    if (inSection && line.kind == Kind::key) entries.emplace_back(line.name, line.value);
  }
  return entries;
}

std::string Edit(std::string_view text, std::string_view section, const char* key, const char* value) {
  std::string_view eol = LineEnding(text);
  std::string out;
  LineReader reader(text);
  Line line;

  if (key == nullptr) {
    // Every section of that name goes, so that no later copy of it shows up
    // in its place.
    out.reserve(text.size());
    bool inDeleted = false;
    while (reader.Next(line)) {
      if (line.kind == Kind::section) inDeleted = EqualNoCase(line.name, section);
      if (!inDeleted) out.append(text.substr(line.begin, line.end - line.begin));
    }
    return out;
  }

  SectionPlace place = FindSection(text, section, key);
  std::string keyLine = value != nullptr ? KeyLine(key, value) : std::string();
  out.reserve(text.size() + keyLine.size() + section.size() + 8);

  if (!place.found) {
    if (value == nullptr) return std::string(text);
    out.assign(text);
    if (!place.empty) {
      out += Completion(place.last.eol, eol);
      // A blank line keeps the new section apart from the last one.
      if (!Trim(place.last.body).empty()) out += eol;
    }
    out += '[';
    out += section;
    out += ']';
    out += eol;
    out += keyLine;
    out += eol;
    return out;
  }

  if (value != nullptr) {
    // The key's first line changes in place; a new key follows the
    // section's last one, ended as that line was.
    const Line& at = place.keyFound ? place.match : place.lastKey;
    if (place.keyFound) {
      out.append(text.substr(0, at.begin));
    } else {
      out.append(text.substr(0, at.end));
      out += Completion(at.eol, eol);
    }
    out += keyLine;
    out += at.eol;
    out.append(text.substr(at.end));
    return out;
  }

  if (!place.keyFound) return std::string(text);
  // Every copy of the key goes, or the next one would show through.
  out.append(text.substr(0, place.match.begin));
  LineReader inSection(text, place.match.begin, place.end);
  while (inSection.Next(line))
    if (line.kind != Kind::key || !EqualNoCase(line.name, key)) out.append(text.substr(line.begin, line.end - line.begin));
  out.append(text.substr(place.end));
  return out;
}

}  // namespace pixdeck::ini
