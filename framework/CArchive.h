// The framework's archive: a direction (storing or loading) over a file.
#pragma once

#include "winapi/types.h"

class CFile;

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }
  void Close() {}

 private:
  CFile* m_pFile;
  UINT m_nMode;
};
