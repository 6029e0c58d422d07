// Builds the bytes of bitmap files for the tests, well-formed or not, and
// file objects that hand those bytes to CDIB::Load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/CFile.h"
#include "winapi/types.h"

namespace dibtest {

using Bytes = std::vector<BYTE>;

// What a bitmap file holds. Fields left unset take the values a well-formed
// file would have.
struct BmpRecipe {
  bool core = false;           // OS/2 1.x core header instead of the Windows one
  DWORD headerSize = 0;        // 0: 40 or 12 as the kind has it
  LONG width = 2;
  LONG height = 2;
  WORD planes = 1;
  WORD bitCount = 8;
  DWORD compression = BI_RGB;
  DWORD sizeImage = 0;
  LONG xPelsPerMeter = 0;
  LONG yPelsPerMeter = 0;
  DWORD clrUsed = 0;
  DWORD clrImportant = 0;
  std::vector<RGBQUAD> colours;  // written as quads, or as triples for the core kind
  std::size_t gap = 0;           // bytes between the colour table and the pixels
  Bytes pixels;                  // empty: rows of the right length, bytes 0, 1, 2, ...
  std::optional<DWORD> bfSize;     // unset: up to the end of the pixels
  std::optional<DWORD> bfOffBits;  // unset: where the pixels start
};

// Row length in bytes of an uncompressed image, rounded up to 4 bytes.
std::size_t RowBytes(LONG width, WORD bitCount);
// `count` distinct colours.
std::vector<RGBQUAD> DistinctColours(std::size_t count);
// The pixel bytes that BuildBmp writes when the recipe gives none.
Bytes DefaultPixels(const BmpRecipe& recipe);
Bytes BuildBmp(const BmpRecipe& recipe);

template <typename T>
void Poke(Bytes& bytes, std::size_t offset, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes.at(offset + i) = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
}

// One read request as the file object saw it.
struct ReadRequest {
  DWORD position;
  UINT count;
  UINT delivered;
};

// A file object over bytes in memory. It records every read and can be told
// to raise an input error on its n-th read, as a failing disk would.
class MemoryFile : public CFile {
 public:
  explicit MemoryFile(Bytes bytes, DWORD position = 0);

  DWORD GetPosition() const override { return m_position; }
  LONG Seek(LONG offset, UINT from) override;
  UINT Read(void* buffer, UINT count) override;

  std::vector<ReadRequest> requests;
  int failOnRead = 0;  // 1-based index of the read that raises; 0: none

 private:
  Bytes m_bytes;
  DWORD m_position;
};

}  // namespace dibtest
