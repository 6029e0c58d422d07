#include "framework/CFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "framework/CFileException.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/memory.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

int HostOpenFlags(UINT openFlags) {
  int flags = O_CLOEXEC;
  switch (openFlags & 0x3) {
    case CFile::modeWrite:
      flags |= O_WRONLY;
      break;
    case CFile::modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  if (openFlags & CFile::modeCreate) {
    flags |= O_CREAT;
    if (!(openFlags & CFile::modeNoTruncate)) flags |= O_TRUNC;
  }
  return flags;
}

void FillError(CFileException* error, int osError, const char* fileName) {
  if (error == nullptr) return;
  error->m_cause = CFileException::OsErrorToException(osError);
  error->m_lOsError = osError;
  error->m_strFileName = fileName;
}

[[noreturn]] void ThrowOsError(int osError, const CString& fileName) {
  AfxThrowFileException(CFileException::OsErrorToException(osError), osError, fileName);
}

}  // namespace

CFile::CFile() : m_hFile(-1) {}

CFile::~CFile() {
  if (m_hFile != -1) pixdeck::host::Close(m_hFile);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != -1) {
    pixdeck::host::Close(m_hFile);
    m_hFile = -1;
  }
  if (fileName == nullptr || *fileName == '\0') {
    FillError(error, ENOENT, fileName);
    return FALSE;
  }
  const HostPathResult mapped = DriveToHostPath(fileName);
  if (mapped.error != 0) {
    FillError(error, mapped.error, fileName);
    // A name that no drive path can hold is a bad path, not an unknown failure.
    if (error != nullptr && mapped.error == EINVAL) error->m_cause = CFileException::badPath;
    return FALSE;
  }
  return OpenHost(mapped.hostPath, fileName, openFlags, error);
}

BOOL CFile::OpenHostPath(const char* hostPath, UINT openFlags, CFileException* error) {
  if (m_hFile != -1) {
    pixdeck::host::Close(m_hFile);
    m_hFile = -1;
  }
  if (hostPath == nullptr || *hostPath == '\0') {
    FillError(error, ENOENT, hostPath);
    return FALSE;
  }
  return OpenHost(hostPath, hostPath, openFlags, error);
}

BOOL CFile::OpenHost(const std::string& path, const char* fileName, UINT openFlags, CFileException* error) {
  // Only regular files are files here, opened without blocking: a named pipe
  // without a writer would hang the program in the open, a directory opens
  // for reading on this system, and a pipe or a device would block the
  // first read or never end (a FIFO named like a picture, a link to
  // /dev/zero). They are refused here, where the caller expects an open
  // failure.
  const pixdeck::host::Opened opened = pixdeck::host::OpenRegularFile(path, HostOpenFlags(openFlags));
  if (opened.fd == -1) {
    int osError = opened.error;
    if (opened.refused == pixdeck::host::Kind::folder) osError = EISDIR;
    else if (opened.refused != pixdeck::host::Kind::regular) osError = EACCES;
    FillError(error, osError, fileName);
    return FALSE;
  }
  m_hFile = opened.fd;
  m_strFileName = fileName;
  return TRUE;
}

void CFile::Close() {
  if (m_hFile == -1) return;
  const int fd = m_hFile;
  m_hFile = -1;
  if (const int osError = pixdeck::host::Close(fd)) ThrowOsError(osError, m_strFileName);
}

const BYTE* CFile::MapView(std::uint64_t offset, std::size_t size) const {
  return m_hFile < 0 ? nullptr : MapFileView(m_hFile, offset, size);
}

void CFile::ReadAhead(std::uint64_t offset, std::size_t size) const {
  if (m_hFile >= 0) ReadFileAhead(m_hFile, offset, size);
}

DWORD CFile::GetPosition() const {
  const off_t pos = pixdeck::host::Seek(m_hFile, 0, SEEK_CUR);
  if (pos == -1) ThrowOsError(errno, m_strFileName);
  return static_cast<DWORD>(pos);
}

LONG CFile::Seek(LONG offset, UINT from) {
  off_t target;
  int whence;
  switch (from) {
    case begin:
      // A position from the beginning is an unsigned 32-bit offset, the same
      // range that GetPosition answers, so any position it gave can be sought.
      target = static_cast<off_t>(static_cast<DWORD>(offset));
      whence = SEEK_SET;
      break;
    case current:
      target = offset;
      whence = SEEK_CUR;
      break;
    case end:
      target = offset;
      whence = SEEK_END;
      break;
    default:
      AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  }
  const off_t pos = pixdeck::host::Seek(m_hFile, target, whence);
  if (pos == -1) {
    const int osError = errno;
    AfxThrowFileException(osError == EINVAL ? CFileException::badSeek : CFileException::OsErrorToException(osError),
                          osError, m_strFileName);
  }
  return static_cast<LONG>(pos);
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t got = pixdeck::host::Read(m_hFile, out + done, count - done);
    if (got == 0) break;
    if (got < 0) ThrowOsError(errno, m_strFileName);
    done += static_cast<UINT>(got);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  const int osError = pixdeck::host::WriteAll(m_hFile, std::string_view(static_cast<const char*>(buffer), count));
  if (osError != 0) ThrowOsError(osError, m_strFileName);
}
