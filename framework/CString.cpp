/*
 * Supplies the string's case handling and direct buffer access, where ReleaseBuffer must follow
 * writing through GetBuffer.
 */
#include "framework/CString.h"

#include <algorithm>
#include <cstring>

#include "winapi/kernel/text.h"

int CString::CompareNoCase(const char* text) const { return pixdeck::CompareNoCase(m_str, text == nullptr ? "" : text); }

void CString::MakeUpper() { m_str = pixdeck::UpperCase(m_str); }

void CString::MakeLower() { m_str = pixdeck::LowerCase(m_str); }

char* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength));
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  std::size_t length;
  if (newLength < 0) {
    // The text ends at its first zero byte: after GetBuffer(260) on an empty string and writing
    // "abc", 260 bytes shrink to 3.
    const void* end = std::memchr(m_str.data(), '\0', m_str.size());
    length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - m_str.data()) : m_str.size();
  } else {
    length = std::min(static_cast<std::size_t>(newLength), m_str.size());
  }
  m_str.resize(length);
}
