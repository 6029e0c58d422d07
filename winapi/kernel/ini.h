// The INI text itself, below the profile calls: finding values and editing
// one key or section while every other byte of the file stays as it was.
// Internal to winapi/kernel.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pixdeck::ini {

// Section and key names compare without regard to case, by the one case
// fold that every name of the system uses.
bool EqualNoCase(std::string_view a, std::string_view b);

// The value of `key` in the first section named `section`, blanks around it
// trimmed; nothing when the section or the key is absent.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// Every key line of the first section named `section`, in file order, as
// (key, value) with blanks trimmed.
std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view text, std::string_view section);

// The text after one change: `key` set to `value`, `key` deleted when
// `value` is null, the section deleted when `key` is null. Lines the change
// does not concern keep their bytes, their order and their line endings.
std::string Edit(std::string_view text, std::string_view section, const char* key, const char* value);

// The largest profile read, far above any real one: a bigger file reads as
// absent rather than taking the memory a read of it would need.
constexpr std::size_t kMaxProfileBytes = 32u << 20;

// A profile's text and why it could not be read, as an errno value (0:
// success): ENOENT for a file that does not exist, EINVAL for something
// that is not a regular file (a folder, a pipe, a device, after following
// links), EFBIG for a file larger than kMaxProfileBytes.
struct FileText {
  std::string text;
  int error = 0;
  unsigned mode = 0;  // the file's permission bits
};
FileText ReadWholeFile(const std::string& hostPath);

// Applies `Edit` to the file under an exclusive lock held from the read to
// the rename, writing a temporary file in the same folder, flushed to disk
// and renamed over the old one, so a reader never sees a torn file. Links
// are followed: the file they name changes and they stay. Refuses a file
// that is not a regular one (EINVAL), one that cannot be read whole (EFBIG)
// and a read-only one (EACCES). The lock file (NAME.lock) and temporary
// files left by a writer that was killed go away with the next write.
// Returns 0 or the errno of the step that failed.
int EditFile(const std::string& hostPath, std::string_view section, const char* key, const char* value);
// The same for any change of the text: `change` gets the file's text as it
// stands under the lock (empty for a file that is not there) and returns the
// text to write; an unchanged text writes nothing.
int RewriteFile(const std::string& hostPath, const std::function<std::string(const std::string& old)>& change);

}  // namespace pixdeck::ini
