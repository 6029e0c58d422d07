/*
 * Wraps a logical palette handle, which the base class owns and deletes.
 */
#pragma once

#include "framework/CGdiObject.h"

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  CPalette() = default;
  BOOL CreatePalette(const LOGPALETTE* logPalette);
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};
