// Solid brushes and rectangle fills.
#include <algorithm>
#include <cstring>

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
  RECT area = gdi_internal::Intersection(*rect, RECT{0, 0, s.width, s.height});
  if (gdi_internal::IsEmpty(area)) return 1;
  // The surface keeps 0x00RRGGBB; the colour value keeps red in its low byte.
  const std::uint32_t pixel = (static_cast<std::uint32_t>(GetRValue(brush->colour)) << 16) |
                              (static_cast<std::uint32_t>(GetGValue(brush->colour)) << 8) |
                              GetBValue(brush->colour);
  if (SurfaceMarks* marks = s.marks) {
    if (pixel == (marks->ground & 0xFFFFFFu)) {
      // A preview clears its whole frame before each picture: outside the
      // last pictures' bounds it holds the ground colour already.
      const RECT inked = gdi_internal::Intersection(marks->inked, RECT{0, 0, s.width, s.height});
      const RECT stale = gdi_internal::Intersection(area, inked);
      if (gdi_internal::IsEmpty(inked) || (stale.left == inked.left && stale.top == inked.top &&
                                           stale.right == inked.right && stale.bottom == inked.bottom)) {
        marks->inked = RECT{0, 0, 0, 0};
      }
      area = stale;
      if (gdi_internal::IsEmpty(area)) return 1;
      marks->changed = gdi_internal::Union(marks->changed, area);
    } else {
      gdi_internal::MarkDrawn(s, area);
    }
  }
  // The first row is filled pixel by pixel and copied into the others: a
  // copy of rows runs several times faster than a loop of single pixels.
  const std::size_t width = static_cast<std::size_t>(area.right - area.left);
  std::uint32_t* first = s.pixels + static_cast<std::ptrdiff_t>(area.top) * s.stride + area.left;
  std::fill_n(first, width, pixel);
  for (int y = area.top + 1; y < area.bottom; ++y)
    std::memcpy(s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride + area.left, first, width * sizeof *first);
  return 1;
}
