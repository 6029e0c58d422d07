/*
 * Turns a CDIB's colour table into a logical palette through a temporary LOGPALETTE block, then
 * attaches the resulting handle to this object, whose base class keeps it.
 */
#include "dib/CDIBPalette.h"

#include <cstddef>
#include <memory>
#include <new>

#include "dib/CDIB.h"

CDIBPalette::~CDIBPalette() = default;

BOOL CDIBPalette::Create(CDIB* dib) {
  // A second palette would leave the first one without an owner.
  if (m_hObject != nullptr || dib == nullptr || dib->m_pInfo == nullptr) return 0;
  const int numColors = dib->GetNumColors();
  if (numColors == 0) return 0;

  // LOGPALETTE declares room for one entry, so the size runs from the array's offset: 4 + 256 * 4
  // = 1028 bytes for 256 colours.
  const std::size_t blockSize = offsetof(LOGPALETTE, palPalEntry) + static_cast<std::size_t>(numColors) * sizeof(PALETTEENTRY);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockSize]);
  if (!block) return 0;

  auto* description = reinterpret_cast<LOGPALETTE*>(block.get());
  description->palVersion = 0x300;
  description->palNumEntries = static_cast<WORD>(numColors);
  auto* entries = reinterpret_cast<PALETTEENTRY*>(block.get() + offsetof(LOGPALETTE, palPalEntry));
  const auto* table =
      reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib->m_pInfo) + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < numColors; ++i) {
    // RGBQUAD stores blue first, PALETTEENTRY red first.
    entries[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  return Attach(::CreatePalette(description));
}
