// The framework's palette, built from a CDIB's colour table.
#pragma once

#include "framework/CPalette.h"

class CDIB;

class CDIBPalette : public CPalette {
 public:
  CDIBPalette() = default;
  ~CDIBPalette() override;

  // One palette entry per colour-table entry of `dib`, in table order. 0 when
  // the image has no colour table, memory or the palette could not be had,
  // or this object already holds a palette (which it keeps).
  BOOL Create(CDIB* dib);
};
