/*
 * Reduces host error numbers to the causes that callers branch on; a thrown exception carries
 * both.
 */
#include "framework/CFileException.h"

#include <cerrno>

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case ENOENT:
      return fileNotFound;
    case EACCES:
    case EPERM:
    // CFile reports a refused folder as EISDIR, so opening one reads as access denied.
    case EISDIR:
      return accessDenied;
    case ENOTDIR:
    case ENAMETOOLONG:
      return badPath;
    case EMFILE:
      return tooManyOpenFiles;
    case ENOSPC:
      return diskFull;
    case EIO:
      return hardIO;
    // EINVAL lands here too, which is why CFile::Open sets badPath itself.
    default:
      return genericException;
  }
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
  throw new CFileException(cause, osError, fileName);
}
