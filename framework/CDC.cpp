/*
 * Wraps a device context handle and turns palette and brush objects into the handles GDI takes.
 * SelectPalette must hand back an object for the previous palette, so it keeps one wrapper, made
 * on first need and freed with the CDC.
 */
#include "framework/CDC.h"

#include "framework/CBrush.h"
#include "framework/CPalette.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::~CDC() {
  // The wrapper only lends a face to a palette that someone else owns.
  if (m_pTempPalette != nullptr) {
    m_pTempPalette->Detach();
    delete m_pTempPalette;
  }
}

BOOL CDC::Attach(HDC dc) {
  if (dc == nullptr) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
  HPALETTE previous =
      ::SelectPalette(m_hDC, palette != nullptr ? static_cast<HPALETTE>(*palette) : nullptr, forceBackground);
  if (previous == nullptr) return nullptr;
  // Selecting the palette that was already in place returns the caller's own object.
  if (palette != nullptr && previous == static_cast<HPALETTE>(*palette)) return palette;
  if (m_pTempPalette == nullptr) m_pTempPalette = new CPalette;
  // The one wrapper is reused, so a pointer returned earlier now stands for this previous palette.
  m_pTempPalette->Detach();
  m_pTempPalette->Attach(previous);
  return m_pTempPalette;
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

void CDC::FillRect(const RECT* rect, CBrush* brush) {
  ::FillRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}
