// The resampler: runs the two axis plans over the rows that a decoder yields
// and writes the destination pixels. It knows no pixel format.
#pragma once

#include "winapi/gdi/decoder.h"
#include "winapi/gdi/gdi.h"
#include "winapi/gdi/plan.h"

namespace gdi_stretch {

// Where the destination's visible part lies and how picture rows map to
// memory rows.
struct Placement {
  std::uint32_t* origin;  // surface pixel of visible destination row 0, column 0
  std::ptrdiff_t stride;
  i64 height;    // the picture's height
  bool topDown;  // memory row 0 is the picture's top row
  bool flipY;    // destination rows run against picture rows
};

// Draws every visible destination pixel of rows [rowFrom, rowTo) (indices
// into vp.rows) that some source pixel reaches; the others keep their
// values. Each destination row depends on nothing but its own source rows,
// so bands of rows may be drawn at once, each with a decoder of its own.
void Resample(RowDecoder& decoder, const HorizontalPlan& hp, const VerticalPlan& vp, const Placement& at, i64 rowFrom,
              i64 rowTo);
// The lowest memory row that drawing rows [rowFrom, rowTo) can ask for (a
// bound; the picture's height when none): where a band's decoder must start.
i64 FirstMemoryRow(const VerticalPlan& vp, const Placement& at, i64 rowFrom, i64 rowTo);

}  // namespace gdi_stretch
