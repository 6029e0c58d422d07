#include "framework/CRecentFileList.h"

#include <string>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/profile.h"

namespace {

// Room for 259 characters and the terminator: a longer value is cut.
constexpr DWORD kMaxPathBuffer = 260;

CString FullPath(LPCSTR lpszPathName) {
  std::string full = ::GetFullDrivePath(lpszPathName ? lpszPathName : "");
  return full.empty() ? CString(lpszPathName) : CString(full);
}

}  // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_arrNames(static_cast<std::size_t>(nSize > 0 ? nSize : 0)),
      m_nMaxDisplayLength(nMaxDispLen) {}

CRecentFileList::~CRecentFileList() = default;

void CRecentFileList::Add(LPCSTR lpszPathName) {
  if (lpszPathName == nullptr || *lpszPathName == '\0' || m_arrNames.empty()) return;
  CString full = FullPath(lpszPathName);
  // The place that frees up: the equal path's, else the last one.
  std::size_t index = 0;
  for (; index + 1 < m_arrNames.size(); ++index) {
    if (!m_arrNames[index].IsEmpty() && FullPath(m_arrNames[index]).CompareNoCase(full) == 0) break;
  }
  for (; index > 0; --index) m_arrNames[index] = m_arrNames[index - 1];
  m_arrNames[0] = full;
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) return;
  for (std::size_t i = static_cast<std::size_t>(nIndex); i + 1 < m_arrNames.size(); ++i) m_arrNames[i] = m_arrNames[i + 1];
  m_arrNames.back().Empty();
}

CString CRecentFileList::EntryName(int nIndex) const {
  // The format's one %d is the place counted from 1.
  std::string format = m_strEntryFormat.str();
  std::size_t pos = format.find("%d");
  if (pos == std::string::npos) return CString(format + std::to_string(nIndex + 1));
  return CString(format.substr(0, pos) + std::to_string(nIndex + 1) + format.substr(pos + 2));
}

void CRecentFileList::ReadList(LPCSTR lpszProfileName) {
  for (int i = 0; i < GetSize(); ++i) {
    char buffer[kMaxPathBuffer] = "";
    ::GetPrivateProfileStringA(m_strSectionName, EntryName(i), "", buffer, kMaxPathBuffer, lpszProfileName);
    m_arrNames[static_cast<std::size_t>(i)] = buffer;
  }
}

void CRecentFileList::WriteList(LPCSTR lpszProfileName) const {
  // Keys after the first empty place are not touched: they stay in the file
  // as they are.
  for (int i = 0; i < GetSize(); ++i) {
    const CString& name = m_arrNames[static_cast<std::size_t>(i)];
    if (name.IsEmpty()) break;
    ::WritePrivateProfileStringA(m_strSectionName, EntryName(i), name, lpszProfileName);
  }
}
