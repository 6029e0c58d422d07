// The framework's device-context wrapper. It never deletes its handle: a
// window device context is released by the window that gave it, a surface
// device context by whoever made it.
#pragma once

#include "framework/CObject.h"
#include "winapi/gdi/gdi.h"

class CBrush;
class CPalette;

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  explicit CDC(HDC dc) : m_hDC(dc) {}

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();

  // Selects a palette; returns the previously selected one as a temporary
  // wrapper that the DC owns (null when there was none).
  CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
  UINT RealizePalette();
  void FillRect(const RECT* rect, CBrush* brush);

  ~CDC() override;

  HDC m_hDC = nullptr;

 private:
  CPalette* m_pTempPalette = nullptr;  // wrapper of the palette that SelectPalette displaced
};
