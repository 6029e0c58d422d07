// Large memory blocks straight from the system, as the Windows VirtualAlloc
// gives them: page-granular, zero-filled, committed as they are touched.
#pragma once

#include <cstddef>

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
