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

// What the system can still give a new block, in bytes: the least of the
// memory available on the machine, the room left under the process's cgroup
// limits (its own and its parents'), and the room left under its
// address-space and data-size limits. UINT64_MAX when none of them can be
// read. Makes no allocation.
std::uint64_t MemoryAvailableForBlock();

// A private, read-only view of `size` bytes of the open file `fd` from
// `offset`, its pages read from the file's cache as they are touched. Null
// when the file is shorter or cannot be mapped (then read it instead).
// Released with VirtualFree(view, 0, MEM_RELEASE), like a block.
// Should another program cut the file short while the view is alive, the
// pages past the new end read as zero instead of ending the process with a
// bus error, and FileViewCut tells that it happened.
const BYTE* MapFileView(int fd, std::uint64_t offset, std::size_t size);
bool FileViewCut(const void* view);

// Runs `observer` with the file's descriptor each time MapFileView has
// mapped and guarded a view, just before it hands the view out: the point
// where what another program does to the file meets pages not yet read.
// Null, the default, for none; one observer for the process.
using FileViewObserver = void (*)(int fd);
void SetFileViewObserver(FileViewObserver observer);
