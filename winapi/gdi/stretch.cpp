// The DIB draw call.
#include "winapi/gdi/dc_record.h"

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop, std::size_t cbBits) {
  // FIXME: the renderer lands in the next change.
  return 0;
}
