// The recent-file list: a fixed number of places, most recent first, kept in
// the settings file's section as File1, File2, ...
#pragma once

#include <vector>

#include "framework/CString.h"

class CRecentFileList {
 public:
  // nStart: the first command id's offset (unused by the list itself);
  // lpszEntryFormat: a printf format with one %d for the 1-based place.
  CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen = 0);
  virtual ~CRecentFileList();

  int GetSize() const { return static_cast<int>(m_arrNames.size()); }
  const CString& operator[](int nIndex) const { return m_arrNames.at(static_cast<std::size_t>(nIndex)); }

  // Puts the path (made a full drive path) in the first place. An equal path
  // already in the list (full paths compared without regard to case) moves
  // up instead of being repeated; when the list is full the last drops out.
  virtual void Add(LPCSTR lpszPathName);
  virtual void Remove(int nIndex);

  // Reads every place from the settings file of lpszProfileName: a missing
  // key is an empty place, a value is cut to 259 characters.
  virtual void ReadList(LPCSTR lpszProfileName);
  // Writes the places from the first on, in order, stopping before the first
  // empty one; an empty list writes nothing, and the keys after the first
  // empty place stay in the file as they are.
  virtual void WriteList(LPCSTR lpszProfileName) const;

  UINT m_nStart;
  CString m_strSectionName;
  CString m_strEntryFormat;

 protected:
  CString EntryName(int nIndex) const;

  std::vector<CString> m_arrNames;  // m_nSize places, empty ones included
  int m_nMaxDisplayLength;
};
