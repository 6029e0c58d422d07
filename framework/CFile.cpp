#include "framework/CFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// What one request reads ahead of small reads: a page, as the system holds it.
constexpr UINT kBlock = 4096;

}  // namespace

CFile::CFile() : m_hFile(-1) {}

CFile::~CFile() {
  if (m_hFile != -1) pixdeck::host::Close(m_hFile);
}

void CFile::ResetBlock() {
  m_blockReads = false;
  m_position = 0;
  m_blockAt = 0;
  m_blockLength = 0;
}

void CFile::EndBlockReads() {
  if (!m_blockReads) return;
  const std::uint64_t position = m_position;
  const bool moved = position != m_blockAt + m_blockLength;
  ResetBlock();
  if (moved && pixdeck::host::Seek(m_hFile, static_cast<off_t>(position), SEEK_SET) == -1) {
    ThrowOsError(errno, m_strFileName);
  }
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != -1) {
    pixdeck::host::Close(m_hFile);
    m_hFile = -1;
  }
  ResetBlock();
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
  return OpenHost(mapped.hostPath, fileName, openFlags, error, mapped.looked ? &mapped.status : nullptr);
}

BOOL CFile::OpenHostPath(const char* hostPath, UINT openFlags, CFileException* error) {
  if (m_hFile != -1) {
    pixdeck::host::Close(m_hFile);
    m_hFile = -1;
  }
  ResetBlock();
  if (hostPath == nullptr || *hostPath == '\0') {
    FillError(error, ENOENT, hostPath);
    return FALSE;
  }
  return OpenHost(hostPath, hostPath, openFlags, error);
}

BOOL CFile::OpenHost(const std::string& path, const char* fileName, UINT openFlags, CFileException* error,
                     const pixdeck::host::Status* seen) {
  // Only regular files are files here, opened without blocking: a named pipe
  // without a writer would hang the program in the open, a directory opens
  // for reading on this system, and a pipe or a device would block the
  // first read or never end (a FIFO named like a picture, a link to
  // /dev/zero). They are refused here, where the caller expects an open
  // failure.
  const pixdeck::host::Opened opened = pixdeck::host::OpenRegularFile(path, HostOpenFlags(openFlags), 0666, seen);
  if (opened.fd == -1) {
    int osError = opened.error;
    if (opened.refused == pixdeck::host::Kind::folder) osError = EISDIR;
    else if (opened.refused != pixdeck::host::Kind::regular) osError = EACCES;
    FillError(error, osError, fileName);
    return FALSE;
  }
  m_hFile = opened.fd;
  m_strFileName = fileName;
  // A file that is only read is read by blocks; one opened for writing
  // keeps the host's position as its own.
  m_blockReads = (openFlags & 0x3) == modeRead;
  return TRUE;
}

void CFile::Close() {
  ResetBlock();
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
  if (m_blockReads) return static_cast<DWORD>(m_position);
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
  // Within a regular file every position from 0 on can be sought; the host
  // is told when the next read needs it there.
  if (m_blockReads && whence != SEEK_END) {
    const std::int64_t to = whence == SEEK_SET ? target : static_cast<std::int64_t>(m_position) + target;
    if (to < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
    m_position = static_cast<std::uint64_t>(to);
    return static_cast<LONG>(to);
  }
  EndBlockReads();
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
  if (m_blockReads) {
    // What the block holds from here on.
    if (m_position >= m_blockAt && m_position < m_blockAt + m_blockLength) {
      const auto held = static_cast<UINT>(std::min<std::uint64_t>(m_blockAt + m_blockLength - m_position, count));
      std::memcpy(out, m_block.get() + (m_position - m_blockAt), held);
      m_position += held;
      done = held;
      if (done == count) return done;
    }
    if (m_position != m_blockAt + m_blockLength) {
      if (pixdeck::host::Seek(m_hFile, static_cast<off_t>(m_position), SEEK_SET) == -1) {
        ThrowOsError(errno, m_strFileName);
      }
      m_blockAt = m_position;
      m_blockLength = 0;
    }
    const UINT wanted = count - done;
    if (wanted >= kBlock) {
      // A large read goes straight to the caller, as it would without a block.
      m_blockAt = m_position;
      m_blockLength = 0;
      while (done < count) {
        const ssize_t got = pixdeck::host::Read(m_hFile, out + done, count - done);
        if (got == 0) break;
        if (got < 0) ThrowOsError(errno, m_strFileName);
        done += static_cast<UINT>(got);
        m_position += static_cast<std::uint64_t>(got);
        m_blockAt = m_position;
      }
      return done;
    }
    // Left unset: only what a read brings in is ever copied out.
    if (!m_block) m_block.reset(new char[kBlock]);
    m_blockAt = m_position;
    m_blockLength = 0;
    while (m_blockLength < wanted) {
      const ssize_t got = pixdeck::host::Read(m_hFile, m_block.get() + m_blockLength, kBlock - m_blockLength);
      if (got == 0) break;
      if (got < 0) ThrowOsError(errno, m_strFileName);
      m_blockLength += static_cast<UINT>(got);
    }
    const UINT held = std::min(m_blockLength, wanted);
    std::memcpy(out + done, m_block.get(), held);
    m_position += held;
    return done + held;
  }
  while (done < count) {
    const ssize_t got = pixdeck::host::Read(m_hFile, out + done, count - done);
    if (got == 0) break;
    if (got < 0) ThrowOsError(errno, m_strFileName);
    done += static_cast<UINT>(got);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  EndBlockReads();
  const int osError = pixdeck::host::WriteAll(m_hFile, std::string_view(static_cast<const char*>(buffer), count));
  if (osError != 0) ThrowOsError(osError, m_strFileName);
}
