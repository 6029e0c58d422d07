// The records behind the graphics handles, shared by the pieces of this
// service. Nothing outside winapi/gdi sees them.
#pragma once

#include <vector>

#include "winapi/gdi/gdi.h"

enum class GdiObjectKind { Palette, Brush };

struct GdiObjectRecord {
  GdiObjectKind kind;
  std::vector<PALETTEENTRY> entries;  // a palette's entries
  COLORREF colour = 0;                // a brush's colour
  // Device contexts this palette is selected into, so that deleting it can
  // deselect it there first.
  std::vector<DeviceContextRecord*> selectedInto;
};

struct DeviceContextRecord {
  PixelSurface surface;
  HPALETTE palette = nullptr;
};

namespace gdi_internal {

// Handles are checked against the live ones, so that a stale or foreign
// handle fails the call instead of being followed into freed memory.
bool IsLiveDC(HDC dc);
bool IsLiveObject(HGDIOBJ object);
void RegisterObject(HGDIOBJ object);
void UnregisterObject(HGDIOBJ object);

// Removes `dc` from the list of contexts its palette is selected into.
void DetachPalette(DeviceContextRecord* dc);

// Rectangles of the surface marks.
bool IsEmpty(const RECT& r);
RECT Intersection(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);
// Notes that `area` of the surface (clipped to it) was written with
// something other than the ground colour.
void MarkDrawn(const PixelSurface& surface, const RECT& area);

}  // namespace gdi_internal
