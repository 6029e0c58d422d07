// Solid brushes and rectangle fills.
#include <algorithm>
#include <cstring>

#include "winapi/gdi/dc_record.h"

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* brush = new GdiObjectRecord{GdiObjectKind::Brush, {}, colour, {}};
  gdi_internal::RegisterObject(brush);
  return brush;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!gdi_internal::IsLiveDC(dc) || rect == nullptr || !gdi_internal::IsLiveObject(brush) ||
      brush->kind != GdiObjectKind::Brush) {
    return 0;
  }
  const PixelSurface& s = dc->surface;
  if (s.pixels == nullptr) return 0;
  const int left = std::max<LONG>(rect->left, 0);
  const int top = std::max<LONG>(rect->top, 0);
  const int right = std::min<LONG>(rect->right, s.width);
  const int bottom = std::min<LONG>(rect->bottom, s.height);
  // The surface keeps 0x00RRGGBB; the colour value keeps red in its low byte.
  const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(brush->colour)) << 16) |
                              (static_cast<std::uint32_t>(GetGValue(brush->colour)) << 8) |
                              GetBValue(brush->colour);
  if (right <= left || bottom <= top) return 1;
  // The first row is filled pixel by pixel and copied into the others: a
  // preview clears its whole frame before each picture, and a copy of rows
  // runs several times faster than a loop of single pixels.
  const std::size_t width = static_cast<std::size_t>(right - left);
  std::uint32_t* first = s.pixels + static_cast<std::ptrdiff_t>(top) * s.stride + left;
  std::fill_n(first, width, pixel);
  for (int y = top + 1; y < bottom; ++y)
    std::memcpy(s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride + left, first, width * sizeof *first);
  return 1;
}
