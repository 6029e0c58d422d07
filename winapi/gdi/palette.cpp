// Logical palettes. The display is true-colour, so a palette changes no
// pixel: it is kept as data, selected and realized, and the colours of a DIB
// drawn with DIB_RGB_COLORS come from the DIB's own colour table.
#include <algorithm>

#include "winapi/gdi/dc_record.h"

using gdi_internal::IsLiveDC;
using gdi_internal::IsLiveObject;

namespace {

bool IsPalette(HGDIOBJ object) { return IsLiveObject(object) && object->kind == GdiObjectKind::Palette; }

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
  if (logPalette == nullptr || logPalette->palNumEntries == 0) return nullptr;
  auto* palette = new GdiObjectRecord{GdiObjectKind::Palette, {}, 0, {}};
  const PALETTEENTRY* first = logPalette->palPalEntry;
  palette->entries.assign(first, first + logPalette->palNumEntries);
  gdi_internal::RegisterObject(palette);
  return palette;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  if (!IsLiveDC(dc) || !IsPalette(palette)) return nullptr;
  HPALETTE previous = dc->palette;
  if (previous == palette) return previous;
  gdi_internal::DetachPalette(dc);
  dc->palette = palette;
  palette->selectedInto.push_back(dc);
  return previous;
}

UINT RealizePalette(HDC dc) {
  if (!IsLiveDC(dc) || dc->palette == nullptr) return 0;
  return static_cast<UINT>(dc->palette->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  if (!IsPalette(palette) || entries == nullptr) return 0;
  const std::size_t size = palette->entries.size();
  if (start >= size) return 0;
  const std::size_t copied = std::min<std::size_t>(count, size - start);
  std::copy_n(palette->entries.begin() + start, copied, entries);
  return static_cast<UINT>(copied);
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) return FALSE;
  // Deselect first, so no live context keeps a pointer to the freed record.
  while (!object->selectedInto.empty()) gdi_internal::DetachPalette(object->selectedInto.back());
  gdi_internal::UnregisterObject(object);
  delete object;
  return TRUE;
}
