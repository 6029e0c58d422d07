// Text in the ANSI code page, which is UTF-8 here: the one case fold by which
// every name is matched and ordered (drive paths, profile names, masks, sorted
// lists), and the one copy into a fixed-size text area.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pixdeck {

// `text` with every character folded by Unicode's simple case mapping
// ("Ä" and "ä" alike, Greek final sigma as sigma). Bytes that are not valid
// UTF-8 stay as they are, so a fold never loses a byte.
std::string FoldCase(std::string_view text);
// The same into `out`, which is cleared first and keeps its capacity: for a
// loop that folds many texts without a new string for each.
void FoldCaseInto(std::string_view text, std::string& out);
// Null when the fold has the C library's Unicode tables (locale C.UTF-8);
// else why not, as a sentence for the program to show when it refuses to
// start, rather than matching names beyond ASCII by their bytes unseen.
const char* CaseFoldProblem();

// Equal without regard to letter case.
bool EqualNoCase(std::string_view a, std::string_view b);

// Order without regard to letter case: the folded texts in byte order.
// Negative, 0 or positive as a is before, equal to or after b; 0 for texts
// that differ only in case.
int CompareNoCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, without regard to letter case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The character that starts at byte `i` of `text`: its code in `code` and
// its length in bytes, or 0 for a byte that starts no valid UTF-8 sequence
// (a stray continuation byte, an overlong form, a surrogate, a cut end).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code);

// Copies `text` into an area of `size` bytes: at most size - 1 bytes and a
// terminator; a cut backs off to the start of the character it would split.
// Returns the bytes copied (0 and nothing written for a size of 0).
std::size_t CopyToArea(std::string_view text, char* area, std::size_t size);

// `text` with every character changed by Unicode's simple upper-case or
// lower-case mapping, through the same tables as the fold ("ä" and "Ä",
// "σ" and "Σ"). Bytes that are not valid UTF-8 stay as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace pixdeck
