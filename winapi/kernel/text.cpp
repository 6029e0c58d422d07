/*
 * Folds, compares and converts the letter case of UTF-8 names, and copies text into fixed buffers
 * without splitting a character. Text beyond ASCII is decoded one character at a time, mapped
 * through the C library's tables and encoded again, while ASCII takes a shortcut that needs no
 * tables. Bytes that form no valid character pass through unchanged. Without the locale behind the
 * tables, letters beyond ASCII keep their case, and CaseFoldProblem lets a caller find that out
 * beforehand.
 */
#include "winapi/kernel/text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>

namespace pixdeck {

namespace {

// The C library's Unicode tables, through a locale of our own so that the
// program's locale settings never change how names match.
locale_t UnicodeLocale() {
  // Made once, on first use, and kept for the life of the process; the language makes this safe
  // when several threads fold their first name together. Null when the system lacks the locale, so
  // each user has to test it.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Returns the length of the character at `i`, 2 to 4 bytes, or 0 when no valid one starts there.
// ASCII also gives 0, so callers deal with it first. `i` must lie inside the text, and `code`
// means nothing after a 0. For "é", bytes C3 A9, C3 leaves 3 and A9 adds 0x29: 3 * 64 + 0x29 =
// 0xE9.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t length;
  // C0 and C1 are left out because they could only start a longer spelling of an ASCII character.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(next)) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses characters spelled with more bytes than they need, such as E0 9F BF for 0x7FF, and
  // codes past the end of Unicode, such as F4 90 80 80 for 0x110000. Each accepted sequence is
  // thus the one that Encode would write.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
  // Surrogates are halves of UTF-16 pairs and no characters of their own.
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  return length;
}

namespace {

// The reverse of DecodeUtf8: 0xE9 becomes C3 A9. The one-byte case is needed although callers
// handle ASCII themselves, since folding the Kelvin sign yields a plain "k".
void Encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Lower case of the upper case: "ſ" and "s", "ς" and "σ", "K" (Kelvin) and
// "k" all end on one letter.
char32_t FoldCode(char32_t code) {
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return code;
  const auto upper = towupper_l(static_cast<wint_t>(code), locale);
  return static_cast<char32_t>(towlower_l(upper, locale));
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const char* CaseFoldProblem() {
  if (UnicodeLocale() != static_cast<locale_t>(nullptr)) return nullptr;
  return "The locale C.UTF-8 is not installed, so names cannot be matched without regard to letter case.";
}

std::string FoldCase(std::string_view text) {
  std::string out;
  FoldCaseInto(text, out);
  return out;
}

// Replaces what `out` held but reuses its memory, which spares a sort an allocation for each name.
// `text` must not point into `out`, which is resized before `text` is read.
void FoldCaseInto(std::string_view text, std::string& out) {
  // The ASCII run at the start, the whole of most names, is folded in place
  // byte by byte; the rest character by character.
  out.resize(text.size());
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
    out[i] = FoldAscii(text[i]);
    ++i;
  }
  // Drops the part not yet folded, so that the loop below appends right behind the ASCII run.
  out.resize(i);
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += FoldAscii(static_cast<char>(c));
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      // A stray byte is kept and passed over alone, so names that differ in such bytes stay
      // different and the loop still moves on.
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    Encode(FoldCode(code), out);
    i += length;
  }
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
  }
  // Lengths prove nothing here: the Kelvin sign has three bytes and equals the one-byte "k".
  return FoldCase(a) == FoldCase(b);
}

// Both branches give the same order, that of the folded bytes with a shorter text before its
// extensions: "ab" comes before "ABC". As letters fold to lower case, "_" (0x5F) sorts before all
// of them.
int CompareNoCase(std::string_view a, std::string_view b) {
  int order;
  if (IsAscii(a) && IsAscii(b)) {
    order = 0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n && order == 0; ++i) {
      const auto fa = static_cast<unsigned char>(FoldAscii(a[i]));
      const auto fb = static_cast<unsigned char>(FoldAscii(b[i]));
      if (fa != fb) order = fa < fb ? -1 : 1;
    }
    if (order == 0 && a.size() != b.size()) order = a.size() < b.size() ? -1 : 1;
  } else {
    order = FoldCase(a).compare(FoldCase(b));
  }
  return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

// Both texts are folded first because folding can change their length. A text shorter than the
// prefix does not match, and an empty prefix matches everything.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  const std::string foldedText = FoldCase(text);
  const std::string foldedPrefix = FoldCase(prefix);
  return foldedText.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

std::size_t CopyToArea(std::string_view text, char* area, std::size_t size) {
  if (area == nullptr || size == 0) return 0;
  std::size_t n = std::min(text.size(), size - 1);
  // A cut inside a character backs off to its first byte. Bytes that belong
  // to no valid character split nothing and are cut where the cut falls.
  if (n < text.size() && IsContinuation(static_cast<unsigned char>(text[n]))) {
    // Steps back three bytes at most, as no character is longer than four.
    std::size_t start = n;
    while (start > 0 && n - start < 3 && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
    char32_t code = 0;
    // The cut moves only when a valid character starts at `start` and runs past it. "aé" (61 C3
    // A9) into 3 bytes: n is 2, start goes back to 1, the character's 2 bytes exceed the 1 that
    // fits, and only "a" is copied.
    if (DecodeUtf8(text, start, code) > n - start) n = start;
  }
  std::memcpy(area, text.data(), n);
  area[n] = '\0';
  return n;
}

namespace {

// Every character of `text` through `map`, ASCII without the tables; bytes
// that start no valid sequence stay as they are.
template <typename AsciiMap, typename CodeMap>
std::string MapCase(std::string_view text, AsciiMap ascii, CodeMap map) {
  std::string out;
  out.reserve(text.size());
  const locale_t locale = UnicodeLocale();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t code = 0;
    // A length of 0 covers ASCII and invalid bytes alike; the branch below tells them apart by the
    // byte itself.
    const std::size_t length = c < 0x80 ? 0 : DecodeUtf8(text, i, code);
    if (length == 0) {
      out += c < 0x80 ? ascii(static_cast<char>(c)) : static_cast<char>(c);
      ++i;
      continue;
    }
    Encode(locale == static_cast<locale_t>(nullptr) ? code : map(code, locale), out);
    i += length;
  }
  return out;
}

}  // namespace

// One character maps to one character, so "ß" cannot become "SS", though the number of bytes may
// change.
std::string UpperCase(std::string_view text) {
  return MapCase(
      text, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; },
      [](char32_t code, locale_t locale) {
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code), locale));
      });
}

std::string LowerCase(std::string_view text) {
  return MapCase(text, FoldAscii, [](char32_t code, locale_t locale) {
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
  });
}

}  // namespace pixdeck
