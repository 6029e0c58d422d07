// The framework's file object over a host file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/CObject.h"
#include "framework/CString.h"

namespace pixdeck::host {
struct Status;
}

class CFileException;

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile();
  ~CFile() override;

  // Opens `fileName`: a drive path, a path rooted on the current drive
  // ("\dir\name" or "/dir/name") or a name relative to the current
  // directory. On failure returns FALSE and, when `error` is given, fills it
  // with the cause.
  virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
  // The same for a path of the host's own file system, as tools take it on
  // their command line; the drive namespace is not consulted.
  BOOL OpenHostPath(const char* hostPath, UINT openFlags, CFileException* error = nullptr);
  // Closes the file; raises CFileException when the close reports an error.
  virtual void Close();

  // Current position from the beginning of the file. A file opened for
  // reading is read a block at a time: a picture's headers, read a few
  // bytes at a time, come from one request of the system's, and the
  // position is then the object's own.
  virtual DWORD GetPosition() const;
  // Moves to a position; returns the new position from the beginning. An
  // offset from `begin` is taken as an unsigned 32-bit position, the range
  // that GetPosition answers.
  virtual LONG Seek(LONG offset, UINT from);
  // Reads up to `count` bytes; returns how many arrived (fewer at the end of
  // the file, 0 for a request of 0). An input error raises CFileException.
  virtual UINT Read(void* buffer, UINT count);
  // Writes all `count` bytes or raises CFileException.
  virtual void Write(const void* buffer, UINT count);

  // A read-only view of `size` bytes of the file from `offset`: the file's
  // own pages, mapped, released with VirtualFree (winapi/kernel/memory.h).
  // Null while no host file is open, or when it is shorter or cannot be
  // mapped: then read it instead.
  const BYTE* MapView(std::uint64_t offset, std::size_t size) const;
  // Asks for the start of `size` bytes from `offset` to be read in at once
  // ahead of the reads and views that follow (winapi/kernel/memory.h's
  // ReadFileAhead); nothing while no host file is open.
  void ReadAhead(std::uint64_t offset, std::size_t size) const;

  const CString& GetFilePath() const { return m_strFileName; }

  int m_hFile;  // host descriptor, -1 while closed
  CString m_strFileName;

 private:
  // `seen`: what the path's translation found the host path to be, if it looked.
  BOOL OpenHost(const std::string& hostPath, const char* fileName, UINT openFlags, CFileException* error,
                const pixdeck::host::Status* seen = nullptr);
  // Back to plain reads, the host file standing where this one stands.
  void EndBlockReads();
  void ResetBlock();

  // While `m_blockReads`, the host descriptor stands at m_blockAt +
  // m_blockLength and the file at m_position.
  bool m_blockReads = false;
  std::uint64_t m_position = 0;
  std::uint64_t m_blockAt = 0;
  UINT m_blockLength = 0;
  std::unique_ptr<char[]> m_block;
};
