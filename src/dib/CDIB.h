// One device-independent bitmap in memory: a header block in the packed-DIB
// layout (information header and room for 256 colour entries) and a pixel
// buffer, both owned. Reads Windows and OS/2 1.x bitmap files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/CObject.h"
#include "winapi/types.h"

class CDC;
class CFile;

// Colour-table entries that an information header calls for: biClrUsed when
// non-zero, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0. Never more
// than the 256 entries that a header block has room for.
int DIBNumColors(const BITMAPINFOHEADER* header);

class CDIB : public CObject {
  DECLARE_SERIAL(CDIB)
 public:
  // Size of the header block, whatever the image's colour count.
  static constexpr std::size_t kInfoBlockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

  // A 16 x 16 blank image, or no image when memory ran out.
  CDIB();
  ~CDIB() override;

  // A CDIB is never archived.
  void Serialize(CArchive& ar) override;

  // A blank 8-bit grey-scale image; 0 when memory ran out (then no image).
  virtual BOOL Create(int width, int height);
  // Reads the bitmap at the file's current position; 0 when refused (the
  // previous image remains). The file's own errors pass through. The pixels
  // of a large picture in a file on disk are the file's own pages, mapped
  // read-only: they are never to be written through m_pBits.
  virtual BOOL Load(CFile* file);
  // At its own size at (x, y) when the rectangle is large enough for it,
  // otherwise stretched over the rectangle. Returns the scan lines drawn; 0
  // also when the file behind the pixels was cut short while they were read.
  virtual int Draw(CDC* dc, int x, int y, int width, int height);
  // Whether another program cut the file short under the mapped pixels
  // since they were loaded: they read as zero from there on, and what is
  // drawn from them is not the picture.
  BOOL IsCutShort() const;
  virtual int GetWidth() const;
  virtual int GetHeight() const;

  int GetNumColors() const;
  // Bytes in the pixel buffer (0 while the object holds no image).
  std::size_t GetBitsSize() const { return m_nBitsSize; }
  // Why the last Create, Load or Draw gave 0, in words for a log ("" after
  // one that succeeded). Never shown in the window.
  const char* GetFailureReason() const { return m_szFailure; }

  BITMAPINFO* m_pInfo = nullptr;
  BYTE* m_pBits = nullptr;

 private:
  void Release();
  // What Create does, for the constructor too.
  BOOL MakeBlank(int width, int height);
  // Whether a pixel buffer of `size` bytes can be had from the system; notes
  // why not.
  BOOL FitsInMemory(std::uint64_t size, BOOL mapped = FALSE);
  // Notes why and returns 0.
  [[gnu::format(printf, 2, 3)]] BOOL Fail(const char* format, ...);

  // The draw call cannot tell how long the buffer is; a header may claim
  // more rows than the file gave.
  std::size_t m_nBitsSize = 0;
  char m_szFailure[160] = "";
};
