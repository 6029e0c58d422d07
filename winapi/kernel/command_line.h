// How a program start reads its command line: which program it names, the
// program's own arguments and the file handed to it. Text and look-ups only;
// nothing is started here. Internal to winapi/kernel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixdeck::exec {

// What a candidate name turned out to be, from the least to the most
// telling failure: a file that cannot run says more than a missing one, and
// a missing file in an existing folder more than a missing folder.
enum class Probe { pathNotFound, fileNotFound, notRunnable, program };

// A program ready to start, or why there is none.
struct ProgramLine {
  std::string program;             // host path of the executable; empty when none was found
  std::vector<std::string> args;   // what follows argv[0]
  Probe failure = Probe::program;  // with no program: the most telling failure of every reading
};

// Reads a location: words parted by blanks and tabs (any run of them). A
// location that names its folder, a host path ("/opt/My Editor/edit") or a
// drive path with its letter ("P:\tools\edit"), names its program by the
// longest run of leading words, taken with the text between them as it
// stands, that is an executable regular file, so blanks in it need no
// quotation marks. A bare name ("gimp") is its first word alone, found in
// PATH's absolute folders in PATH's order: the first folder holding an
// executable file of that name wins. A relative path, a path rooted on the
// current drive or a drive letter without its root would name a file of
// whatever folder is being browsed, so they name no program. The words
// after the program are its own arguments, one per word, as they stand.
// With `file`, the file follows them as one argument of its own, whatever
// its name holds, as the host path it names when it is a drive path.
ProgramLine ReadProgramLine(std::string_view location, const std::optional<std::string_view>& file);

}  // namespace pixdeck::exec
