// The framework's string: a byte string in the ANSI code page (UTF-8 here).
#pragma once

#include <string>
#include <string_view>

#include "winapi/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_str(text ? text : "") {}  // NOLINT: implicit as in the framework
  CString(const char* text, int length) : m_str(text ? std::string(text, static_cast<std::size_t>(length)) : "") {}
  CString(std::string_view text) : m_str(text) {}  // NOLINT
  CString(char ch, int repeat) : m_str(static_cast<std::size_t>(repeat < 0 ? 0 : repeat), ch) {}

  operator const char*() const { return m_str.c_str(); }  // NOLINT
  const char* GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
  char operator[](int index) const { return GetAt(index); }

  CString& operator=(const char* text) { m_str = text ? text : ""; return *this; }
  CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
  CString& operator+=(const char* text) { if (text) m_str += text; return *this; }
  CString& operator+=(char ch) { m_str += ch; return *this; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
  friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
  friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

  // Compares without regard to letter case, by the Unicode fold that
  // matches every name of the system.
  int CompareNoCase(const char* text) const;
  // Change letter case by Unicode's simple mappings; bytes that are not
  // UTF-8 stay as they are.
  void MakeUpper();
  void MakeLower();

  // A writable buffer of at least `minLength` bytes plus a terminator;
  // ReleaseBuffer takes the text up to its terminator (or `newLength` bytes).
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string m_str;
};
