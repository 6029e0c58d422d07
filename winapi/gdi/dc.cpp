// Device contexts over pixel surfaces, and the registry of live handles.
#include <algorithm>

#include "winapi/gdi/dc_record.h"
#include "winapi/live_handles.h"

namespace {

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

void DetachPalette(DeviceContextRecord* dc) {
  if (dc->palette == nullptr) return;
  auto& users = dc->palette->selectedInto;
  users.erase(std::remove(users.begin(), users.end(), dc), users.end());
  dc->palette = nullptr;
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

PixelSurface GetDCSurface(HDC dc) {
  if (!gdi_internal::IsLiveDC(dc)) return PixelSurface{};
  return dc->surface;
}
