// The DIB draw call: plans the two axes, picks the decoder of the picture's
// format and has the resampler run them. What each piece does:
// - plan.cpp: which source pixels, with which weights, make each destination
//   pixel of one axis;
// - decode_*.cpp: the source rows of one pixel format, as spread pixels;
// - resample.cpp: the rows through the plans into the surface.
#include <algorithm>
#include <limits>
#include <new>

#include "winapi/gdi/dc_record.h"
#include "winapi/gdi/decoder.h"
#include "winapi/gdi/plan.h"
#include "winapi/gdi/resample.h"

namespace {

using namespace gdi_stretch;

int Render(const PixelSurface& surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
           int srcWidth, int srcHeight, const std::uint8_t* bits, const BITMAPINFO& info, std::size_t cbBits) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (!CanDecode(h)) return 0;
  const i64 width = h.biWidth;
  const bool topDown = h.biHeight < 0;
  const i64 height = topDown ? -static_cast<i64>(h.biHeight) : static_cast<i64>(h.biHeight);
  if (width <= 0 || height == 0) return 0;
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return 0;

  const AxisGeometry ax = MakeAxis(xDest, destWidth, xSrc, srcWidth, surface.width);
  AxisGeometry ay = MakeAxis(yDest, destHeight, ySrc, srcHeight, surface.height);
  // The source y counts from the bottom row in a bottom-up picture; the
  // plans work from the top.
  if (!topDown) ay.srcStart = height - ay.srcStart - ay.srcLen;
  if (ax.visibleFrom >= ax.visibleTo || ay.visibleFrom >= ay.visibleTo) return 0;
  const i64 linesInPicture = std::min(ay.srcStart + ay.srcLen, height) - std::max<i64>(ay.srcStart, 0);
  const i64 columnsInPicture = std::min(ax.srcStart + ax.srcLen, width) - std::max<i64>(ax.srcStart, 0);
  if (linesInPicture <= 0 || columnsInPicture <= 0) return 0;

  const HorizontalPlan hp = PlanColumns(ax, width);
  if (hp.lo >= hp.hi) return 0;
  const VerticalPlan vp = PlanRows(ay, height, hp.maxTotal);

  const auto decoder = MakeDecoder(info, Image{bits, cbBits, width, height}, hp.lo, hp.hi);
  if (!decoder) return 0;
  const Placement at{
      surface.pixels + (ay.destStart + ay.visibleFrom) * surface.stride + (ax.destStart + ax.visibleFrom),
      surface.stride, height, topDown, ay.flip};
  Resample(*decoder, hp, vp, at);
  return static_cast<int>(std::min<i64>(linesInPicture, std::numeric_limits<int>::max()));
}

}  // namespace

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop, std::size_t cbBits) {
  if (!gdi_internal::IsLiveDC(dc) || bits == nullptr || info == nullptr) return 0;
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  try {
    return Render(dc->surface, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                  static_cast<const std::uint8_t*>(bits), *info, cbBits);
  } catch (const std::bad_alloc&) {
    // A picture too large to plan for draws nothing.
    return 0;
  }
}
