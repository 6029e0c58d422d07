// Device contexts over pixel surfaces, and the registry of live handles.
#include <algorithm>
#include <unordered_set>

#include "winapi/gdi/dc_record.h"

namespace {

// The graphics services run on the user-interface thread only, as the
// window system does; nothing here is locked.
std::unordered_set<HDC>& LiveDCs() {
  static std::unordered_set<HDC> set;
  return set;
}

std::unordered_set<HGDIOBJ>& LiveObjects() {
  static std::unordered_set<HGDIOBJ> set;
  return set;
}

}  // namespace

namespace gdi_internal {

bool IsLiveDC(HDC dc) { return dc != nullptr && LiveDCs().count(dc) != 0; }
bool IsLiveObject(HGDIOBJ object) { return object != nullptr && LiveObjects().count(object) != 0; }
void RegisterObject(HGDIOBJ object) { LiveObjects().insert(object); }
void UnregisterObject(HGDIOBJ object) { LiveObjects().erase(object); }

void DetachPalette(DeviceContextRecord* dc) {
  if (dc->palette == nullptr) return;
  auto& users = dc->palette->selectedInto;
  users.erase(std::remove(users.begin(), users.end(), dc), users.end());
  dc->palette = nullptr;
}

}  // namespace gdi_internal

HDC CreateSurfaceDC(const PixelSurface& surface) {
  auto* dc = new DeviceContextRecord{surface, nullptr};
  LiveDCs().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!gdi_internal::IsLiveDC(dc)) return FALSE;
  gdi_internal::DetachPalette(dc);
  LiveDCs().erase(dc);
  delete dc;
  return TRUE;
}

PixelSurface GetDCSurface(HDC dc) {
  if (!gdi_internal::IsLiveDC(dc)) return PixelSurface{};
  return dc->surface;
}
