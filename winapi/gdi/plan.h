// Axis plans: which source pixels, with which weights, make each visible
// destination pixel, one axis at a time.
//
// Growing (or equal size) takes the source pixel under the destination
// pixel's centre. Shrinking averages by area: the weight of a source pixel is
// the part of it that the destination pixel covers. A source pixel is F
// units wide and a destination pixel T units; when the reduced ratio of the
// two extents is small the units are exact (whole-factor shrinks give exact
// block averages), otherwise they are rounded to about 2048 units per
// destination pixel. Past a shrink of 1024:1 a destination pixel averages 256
// evenly spaced samples instead, so absurd extents cost bounded work.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace gdi_stretch {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr i64 kSamples = 256;
// The product of the horizontal and vertical weight totals stays at or below
// this, which keeps every sum of weighted 8-bit values below 2^30.
constexpr i64 kMaxTotal = i64{1} << 22;

enum class AxisMode { Nearest, Area, Samples };

// One axis of the draw call with both extents made positive; a negative
// extent mirrors the axis.
struct AxisGeometry {
  i64 destStart;  // surface coordinate of the destination extent
  i64 destLen;
  i64 srcStart;   // picture coordinate (top-origin for y) of the source extent
  i64 srcLen;
  bool flip;
  i64 visibleFrom;  // destination indices [visibleFrom, visibleTo) lie on the surface
  i64 visibleTo;
};

AxisGeometry MakeAxis(i64 dest, i64 destLen, i64 src, i64 srcLen, i64 surfaceLen);

// One visible destination column: an edge pixel on each side with its own
// weight and a run of whole pixels of weight `unit` between them. Growing
// uses the left edge alone with weight 1. Indices are source columns inside
// the picture; a missing edge has weight 0 and points at a referenced column.
struct ColumnPlan {
  i64 edgeL;
  i64 runStart;
  i64 edgeR;
  i64 runLen;
  u32 weightL;
  u32 weightR;
};

struct HorizontalPlan {
  AxisMode mode = AxisMode::Nearest;
  u32 unit = 1;
  std::vector<ColumnPlan> columns;  // Nearest and Area
  std::vector<i64> totals;          // T per visible column
  std::vector<i64> samples;         // kSamples source columns per visible column (Samples)
  std::vector<u32> sampleCount;
  i64 lo = std::numeric_limits<i64>::max();  // referenced source columns [lo, hi)
  i64 hi = std::numeric_limits<i64>::min();
  i64 maxTotal = 1;
};

// One visible destination row: an edge row on each side with its own weight,
// and interior rows of weight `unit` between them (a range, or a list of
// samples). Growing uses the top edge alone with weight 1. Rows are picture
// rows, top-origin; a missing edge has weight 0.
struct RowPlan {
  i64 top = 0;
  i64 bottom = 0;
  u32 topWeight = 0;
  u32 bottomWeight = 0;
  i64 from = 0;  // interior rows [from, to)
  i64 to = 0;
  std::size_t sampleFrom = 0;  // or interior rows samples[sampleFrom, sampleTo)
  std::size_t sampleTo = 0;
  i64 total = 1;
};

struct VerticalPlan {
  AxisMode mode = AxisMode::Nearest;
  u32 unit = 1;
  std::vector<RowPlan> rows;
  std::vector<i64> samples;
};

// `width` is the picture's width: columns outside it are not referenced.
HorizontalPlan PlanColumns(const AxisGeometry& a, i64 width);
// `maxColumnTotal` is the largest horizontal weight total: the vertical totals
// are kept small enough that their product stays within kMaxTotal.
VerticalPlan PlanRows(const AxisGeometry& a, i64 height, i64 maxColumnTotal);

}  // namespace gdi_stretch
