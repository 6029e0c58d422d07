// Solid brushes and rectangle fills.
#include <algorithm>

#include "winapi/gdi/dc_record.h"

// Brushes are heap records entered in the live-object registry, and a fill draws only when both
// its context and its brush are found there. The brush's colour is then written straight into the
// context's surface, clipped to its bounds.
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
  // Clips to the surface: on one 8 pixels wide, a rectangle from -5 to 10 fills columns 0 to 7.
  const int left = std::max<LONG>(rect->left, 0);
  const int top = std::max<LONG>(rect->top, 0);
  const int right = std::min<LONG>(rect->right, s.width);
  const int bottom = std::min<LONG>(rect->bottom, s.height);
  // The surface keeps 0x00RRGGBB; the colour value keeps red in its low byte.
  const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(brush->colour)) << 16) |
                              (static_cast<std::uint32_t>(GetGValue(brush->colour)) << 8) |
                              GetBValue(brush->colour);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride;
    // A rectangle wholly outside the surface can clip to right < left; the max makes that an empty
    // range.
    std::fill(row + left, row + std::max(left, right), pixel);
  }
  return 1;
}
