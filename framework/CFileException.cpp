/*
 * Maps a host errno to a framework cause and a cause to the string id of its message, so the two
 * steps can be used apart.
 */
#include "framework/CFileException.h"

#include <cerrno>

#include "framework/FrameworkIds.h"

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case ENOENT:
      return fileNotFound;
    case EACCES:
    case EPERM:
    // CFile::OpenHost reports a folder as EISDIR, so opening one gives accessDenied.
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
    // EINVAL ends here too; CFile::Open and CFile::Seek put badPath or badSeek in its place
    // themselves.
    default:
      return genericException;
  }
}

UINT AfxFileErrorMessage(int cause) {
  switch (cause) {
    case CFileException::fileNotFound:
    case CFileException::badPath:
      return AFX_IDP_FILE_NOT_FOUND;
    case CFileException::accessDenied:
      return AFX_IDP_FILE_ACCESS_DENIED;
    case CFileException::sharingViolation:
      return AFX_IDP_FILE_SHARING;
    // ENOSPC, for example, becomes diskFull and then gets this general message.
    default:
      return AFX_IDP_FILE_GENERIC;
  }
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
  // Thrown as a pointer, so only a handler for a pointer type such as CFileException* or
  // CException* matches.
  throw new CFileException(cause, osError, fileName);
}
