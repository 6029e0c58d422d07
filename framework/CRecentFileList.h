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

  // Reads every place from the settings file of lpszProfileName, each value
  // whole: a missing key is an empty place.
  virtual void ReadList(LPCSTR lpszProfileName);
  // Puts this run's changes (the paths added, most recent first, and the
  // ones removed) to the list as the settings file holds it at this moment,
  // then writes its places from the first on, in order, stopping before the
  // first empty one. The keys after the first empty place, and every place
  // that keeps the value the file holds, stay as they are; a run that
  // changed nothing writes nothing.
  virtual void WriteList(LPCSTR lpszProfileName) const;

  UINT m_nStart;
  CString m_strSectionName;
  CString m_strEntryFormat;

 protected:
  CString EntryName(int nIndex) const;

  struct Change {
    bool added;  // else removed
    CString path;
  };

  std::vector<CString> m_arrNames;  // m_nSize places, empty ones included
  std::vector<Change> m_arrChanges;  // this run's, in order
  int m_nMaxDisplayLength;
};
