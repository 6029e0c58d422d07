// Large memory blocks straight from the system, as the Windows VirtualAlloc
// gives them: page-granular, zero-filled, committed as they are touched; what
// the system can still give; and read-only views of files' pages. The only
// place where memory is asked of the host; the files behind it (/proc, the
// cgroup's, the viewed file) are read and mapped through host_mapping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winapi/types.h"

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_RELEASE = 0x00008000;
constexpr DWORD PAGE_READWRITE = 0x04;

// Reserves and commits `size` bytes (MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE
// only); null when the system refuses. `address` must be null.
void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect);
// Releases a whole block that VirtualAlloc gave (size 0, MEM_RELEASE).
BOOL VirtualFree(void* address, std::size_t size, DWORD freeType);

// What the system can still give, by what it is held against, in bytes
// (UINT64_MAX where nothing limits it or it cannot be read):
// - memory: the memory available on the machine and the room under the
//   memory limits of the process's control groups (its own and those above
//   it), which new anonymous memory takes; file pages mapped read-only do
//   not, since the kernel takes them back before it refuses memory;
// - data: the room under the data-size limit, which private writable
//   memory counts against and a read-only file view does not;
// - addressSpace: the room under the address-space limit, which every
//   mapping counts against.
// Makes no allocation.
struct MemoryRoom {
  std::uint64_t memory = UINT64_MAX;
  std::uint64_t data = UINT64_MAX;
  std::uint64_t addressSpace = UINT64_MAX;
};
MemoryRoom MemoryAvailable();

// The bytes that VirtualAlloc maps for a block of `size`: whole pages, whole
// huge pages from half a huge page on. 0 when that does not fit in size_t.
std::size_t BlockFootprint(std::size_t size);

// A private, read-only view of `size` bytes of the open file `fd` from
// `offset`. Pages not yet in memory come in as they are read, a few MiB at
// a time where the system has huge pages for them (not for a file mostly of
// holes), so that a draw works on the first while the next come. Null
// when the file is shorter or cannot be mapped (then read it instead).
// Released with VirtualFree(view, 0, MEM_RELEASE), like a block.
// Should another program cut the file short while the view is alive, the
// pages past the new end read as zero instead of ending the process with a
// bus error, and FileViewCut tells that it happened. Any other bus error
// ends the process as it would without views.
const BYTE* MapFileView(int fd, std::uint64_t offset, std::size_t size);
bool FileViewCut(const void* view);

// Brings the start of [offset, offset + size) of the open file `fd` (at most
// its first 4 MiB) into memory in one request, when its first page is not
// there yet, before the file is read in small pieces: the kernel answers a
// small first read with a small read-ahead and then grows it step by step,
// each step a wait of its own. Does nothing for a file mostly of holes,
// for anything but a regular file, or for a start the kernel's first read
// brings in whole anyway. Never raises a bus error, even should the file be
// cut short meanwhile.
void ReadFileAhead(int fd, std::uint64_t offset, std::size_t size);
