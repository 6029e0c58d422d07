#include "framework/CString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "winapi/kernel/text.h"

namespace {

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }
char AsciiUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }
bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

}  // namespace

int CString::CompareNoCase(const char* text) const { return pixdeck::CompareNoCase(m_str, text == nullptr ? "" : text); }

CString CString::Left(int count) const {
  const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, GetLength()));
  return CString(std::string_view(m_str).substr(0, n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  const int length = GetLength();
  first = std::clamp(first, 0, length);
  count = std::clamp(count, 0, length - first);
  return CString(std::string_view(m_str).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  const int n = std::clamp(count, 0, GetLength());
  return CString(std::string_view(m_str).substr(static_cast<std::size_t>(GetLength() - n)));
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  const std::size_t at = m_str.find(ch, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
  if (sub == nullptr) return -1;
  if (start < 0) start = 0;
  if (start > GetLength()) return -1;
  const std::size_t at = m_str.find(sub, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  const std::size_t at = m_str.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::MakeUpper() { std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiUpper); }

void CString::MakeLower() { std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiLower); }

void CString::TrimLeft() {
  const auto first = std::find_if_not(m_str.begin(), m_str.end(), IsBlank);
  m_str.erase(m_str.begin(), first);
}

void CString::TrimRight() {
  const auto last = std::find_if_not(m_str.rbegin(), m_str.rend(), IsBlank);
  m_str.erase(last.base(), m_str.end());
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    m_str.clear();
    return;
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  m_str = std::move(text);
}

char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength));
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  std::size_t length;
  if (newLength < 0) {
    const void* end = std::memchr(m_str.data(), '\0', m_str.size());
    length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - m_str.data()) : m_str.size();
  } else {
    length = std::min(static_cast<std::size_t>(newLength), m_str.size());
  }
  m_str.resize(length);
}
