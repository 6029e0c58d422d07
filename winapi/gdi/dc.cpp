// Device contexts over pixel surfaces, and the registry of live handles.
#include <algorithm>

#include "winapi/gdi/dc_record.h"
#include "winapi/live_handles.h"

namespace {

// Built at the first call, so a handle can be registered even while other files' globals are still
// being initialised.
pixdeck::LiveHandles<HDC>& LiveDCs() {
  static pixdeck::LiveHandles<HDC> live;
  return live;
}

pixdeck::LiveHandles<HGDIOBJ>& LiveObjects() {
  static pixdeck::LiveHandles<HGDIOBJ> live;
  return live;
}

}  // namespace

namespace gdi_internal {

bool IsLiveDC(HDC dc) { return LiveDCs().Contains(dc); }
bool IsLiveObject(HGDIOBJ object) { return LiveObjects().Contains(object); }
void RegisterObject(HGDIOBJ object) { LiveObjects().Add(object); }
void UnregisterObject(HGDIOBJ object) { LiveObjects().Remove(object); }

// Clears both ends of the link. It has to run before a context is freed, or the palette's list
// would keep a dangling pointer.
void DetachPalette(DeviceContextRecord* dc) {
  if (dc->palette == nullptr) return;
  auto& users = dc->palette->selectedInto;
  users.erase(std::remove(users.begin(), users.end(), dc), users.end());
  dc->palette = nullptr;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that don't meet give an inverted result: 0..10 and 20..30 across give left 20, right
// 10. Test it with IsEmpty before using its size.
RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

RECT Union(const RECT& a, const RECT& b) {
  // An empty side must not count: joining {0,0,0,0} with {5,5,8,8} by min and max would give
  // {0,0,8,8}.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void MarkDrawn(const PixelSurface& surface, const RECT& area) {
  if (surface.marks == nullptr) return;
  const RECT drawn = Intersection(area, RECT{0, 0, surface.width, surface.height});
  if (IsEmpty(drawn)) return;
  // FillRect skips ground-coloured clearing outside inked, so a drawing left out here would stay
  // on the surface.
  surface.marks->inked = Union(surface.marks->inked, drawn);
  surface.marks->changed = Union(surface.marks->changed, drawn);
}

}  // namespace gdi_internal

HDC CreateSurfaceDC(const PixelSurface& surface) {
  auto* dc = new DeviceContextRecord{surface, nullptr};
  LiveDCs().Add(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!gdi_internal::IsLiveDC(dc)) return FALSE;
  gdi_internal::DetachPalette(dc);
  LiveDCs().Remove(dc);
  delete dc;
  return TRUE;
}

// Marks once per call: after a ground-coloured FillRect, which can empty inked, call again before
// writing through a kept pointer.
PixelSurface GetDCSurface(HDC dc) {
  if (!gdi_internal::IsLiveDC(dc)) return PixelSurface{};
  // Whatever is written through the pointer goes past the drawing calls.
  gdi_internal::MarkDrawn(dc->surface, RECT{0, 0, dc->surface.width, dc->surface.height});
  return dc->surface;
}
