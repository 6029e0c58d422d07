// Axis plans (see plan.h).
#include "winapi/gdi/plan.h"

#include <algorithm>

#include "winapi/gdi/wide_math.h"

namespace gdi_stretch {
namespace {

constexpr i64 kUnits = 2048;
constexpr i64 kMaxAreaRatio = 1024;

i64 Gcd(i64 a, i64 b) {
  while (b != 0) {
    const i64 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The destination index in the unmirrored order.
i64 Mirrored(const AxisGeometry& a, i64 i) { return a.flip ? a.destLen - 1 - i : i; }

i64 NearestSource(const AxisGeometry& a, i64 k) {
  return a.srcStart + MulDiv(static_cast<u64>(2 * k + 1), static_cast<u64>(a.srcLen), 0, 2 * static_cast<u64>(a.destLen));
}

i64 SampleSource(const AxisGeometry& a, i64 k, i64 t) {
  const u64 num = (static_cast<u64>(k) * kSamples + static_cast<u64>(t)) * 2 + 1;
  return a.srcStart + MulDiv(num, static_cast<u64>(a.srcLen), 0, 2 * static_cast<u64>(a.destLen) * kSamples);
}

AxisMode ModeOf(const AxisGeometry& a) {
  if (a.srcLen <= a.destLen) return AxisMode::Nearest;
  if (a.srcLen > kMaxAreaRatio * a.destLen) return AxisMode::Samples;
  return AxisMode::Area;
}

void Reference(HorizontalPlan& p, i64 from, i64 to) {
  p.lo = std::min(p.lo, from);
  p.hi = std::max(p.hi, to);
}

// Area averaging on one axis: a source pixel is `unit` units wide and
// destination pixel k spans [B(k), B(k+1)) with B(k) = round(k * unit * srcLen
// / destLen). When the reduced source extent is at most `limit`, the unit is
// the reduced destination extent and every boundary is exact; otherwise the
// unit is chosen so that a destination pixel is about `target` units.
i64 AreaUnit(const AxisGeometry& a, i64 limit, i64 target) {
  const i64 g = Gcd(a.srcLen, a.destLen);
  if (a.srcLen / g <= limit) return a.destLen / g;
  return std::max<i64>(1, (2 * target * a.destLen + a.srcLen) / (2 * a.srcLen));
}

// The source pixels of destination pixel k, relative to the source start:
// `first` with weight wl, whole pixels (first, last) of weight `unit`, and
// `last` with weight wr (0 when first == last).
struct AreaCell {
  i64 first, last;
  i64 wl, wr;
  i64 total;
};

AreaCell Cell(const AxisGeometry& a, i64 unit, i64 k) {
  auto boundary = [&](i64 n) -> i64 {
    return MulDiv(2 * static_cast<u64>(n) * static_cast<u64>(unit), static_cast<u64>(a.srcLen),
                  static_cast<u64>(a.destLen), 2 * static_cast<u64>(a.destLen));
  };
  const i64 b0 = boundary(k);
  const i64 b1 = boundary(k + 1);
  AreaCell c{b0 / unit, (b1 - 1) / unit, 0, 0, b1 - b0};
  if (c.first == c.last) {
    c.wl = b1 - b0;
  } else {
    c.wl = (c.first + 1) * unit - b0;
    c.wr = b1 - c.last * unit;
  }
  return c;
}

}  // namespace

AxisGeometry MakeAxis(i64 dest, i64 destLen, i64 src, i64 srcLen, i64 surfaceLen) {
  AxisGeometry a{};
  if (destLen < 0) {
    dest += destLen;
    destLen = -destLen;
    a.flip = !a.flip;
  }
  if (srcLen < 0) {
    src += srcLen;
    srcLen = -srcLen;
    a.flip = !a.flip;
  }
  a.destStart = dest;
  a.destLen = destLen;
  a.srcStart = src;
  a.srcLen = srcLen;
  a.visibleFrom = std::max<i64>(0, -dest);
  a.visibleTo = std::min<i64>(destLen, surfaceLen - dest);
  return a;
}

HorizontalPlan PlanColumns(const AxisGeometry& a, i64 width) {
  HorizontalPlan p;
  p.mode = ModeOf(a);
  const i64 count = a.visibleTo - a.visibleFrom;
  p.totals.resize(count);
  auto inside = [&](i64 x) { return x >= 0 && x < width; };

  if (p.mode == AxisMode::Samples) {
    p.samples.resize(count * kSamples);
    p.sampleCount.resize(count);
    for (i64 i = 0; i < count; ++i) {
      const i64 k = Mirrored(a, a.visibleFrom + i);
      u32 n = 0;
      for (i64 t = 0; t < kSamples; ++t) {
        const i64 x = SampleSource(a, k, t);
        if (!inside(x)) continue;
        p.samples[i * kSamples + n++] = x;
        Reference(p, x, x + 1);
      }
      p.sampleCount[i] = n;
      p.totals[i] = kSamples;
    }
    // Unused sample slots point at a referenced column.
    for (i64 i = 0; i < count; ++i)
      for (i64 t = p.sampleCount[i]; t < kSamples; ++t) p.samples[i * kSamples + t] = p.lo;
    p.maxTotal = kSamples;
    return p;
  }

  p.columns.resize(count);
  if (p.mode == AxisMode::Nearest) {
    for (i64 i = 0; i < count; ++i) {
      const i64 x = NearestSource(a, Mirrored(a, a.visibleFrom + i));
      ColumnPlan& c = p.columns[i];
      c = ColumnPlan{0, 0, 0, 0, 0, 0};
      if (inside(x)) {
        c.edgeL = c.edgeR = x;
        c.weightL = 1;
        Reference(p, x, x + 1);
      }
      p.totals[i] = 1;
    }
  } else {
    const i64 unit = AreaUnit(a, kUnits, kUnits);
    p.unit = static_cast<u32>(unit);
    for (i64 i = 0; i < count; ++i) {
      const AreaCell cell = Cell(a, unit, Mirrored(a, a.visibleFrom + i));
      p.totals[i] = cell.total;
      p.maxTotal = std::max(p.maxTotal, cell.total);
      const i64 xl = a.srcStart + cell.first;
      const i64 xr = a.srcStart + cell.last;
      const i64 runFrom = std::max<i64>(xl + 1, 0);
      const i64 runTo = std::min<i64>(xr, width);
      ColumnPlan& c = p.columns[i];
      c.runStart = runFrom;
      c.runLen = std::max<i64>(0, runTo - runFrom);
      if (c.runLen > 0) Reference(p, runFrom, runTo);
      c.edgeL = xl;
      c.edgeR = xr;
      c.weightL = inside(xl) ? static_cast<u32>(cell.wl) : 0;
      c.weightR = inside(xr) ? static_cast<u32>(cell.wr) : 0;
      if (c.weightL > 0) Reference(p, xl, xl + 1);
      if (c.weightR > 0) Reference(p, xr, xr + 1);
    }
  }
  // Missing edges point at a referenced column with weight 0, so that the
  // horizontal pass reads nothing outside what was decoded.
  for (ColumnPlan& c : p.columns) {
    if (c.weightL == 0) c.edgeL = p.lo;
    if (c.weightR == 0) c.edgeR = p.lo;
    if (c.runLen == 0) c.runStart = p.lo;
  }
  return p;
}

VerticalPlan PlanRows(const AxisGeometry& a, i64 height, i64 maxColumnTotal) {
  VerticalPlan p;
  p.mode = ModeOf(a);
  const i64 count = a.visibleTo - a.visibleFrom;
  p.rows.resize(count);
  auto inside = [&](i64 y) { return y >= 0 && y < height; };

  if (p.mode == AxisMode::Nearest) {
    for (i64 i = 0; i < count; ++i) {
      RowPlan& r = p.rows[i];
      r.top = NearestSource(a, Mirrored(a, a.visibleFrom + i));
      r.topWeight = inside(r.top) ? 1 : 0;
      r.total = 1;
    }
    return p;
  }
  if (p.mode == AxisMode::Samples) {
    for (i64 i = 0; i < count; ++i) {
      RowPlan& r = p.rows[i];
      r.sampleFrom = p.samples.size();
      const i64 k = Mirrored(a, a.visibleFrom + i);
      for (i64 t = 0; t < kSamples; ++t) {
        const i64 y = SampleSource(a, k, t);
        if (inside(y)) p.samples.push_back(y);
      }
      r.sampleTo = p.samples.size();
      r.total = kSamples;
    }
    return p;
  }
  // A row total of at most half the budget plus half the ratio (at most
  // 1024 / 2) stays within the budget, which is at least kMaxTotal / 2561.
  const i64 budget = kMaxTotal / maxColumnTotal;
  const i64 unit = AreaUnit(a, budget, budget / 2);
  p.unit = static_cast<u32>(unit);
  for (i64 i = 0; i < count; ++i) {
    const AreaCell cell = Cell(a, unit, Mirrored(a, a.visibleFrom + i));
    RowPlan& r = p.rows[i];
    r.total = cell.total;
    r.top = a.srcStart + cell.first;
    r.bottom = a.srcStart + cell.last;
    r.topWeight = inside(r.top) ? static_cast<u32>(cell.wl) : 0;
    r.bottomWeight = inside(r.bottom) ? static_cast<u32>(cell.wr) : 0;
    r.from = std::max<i64>(r.top + 1, 0);
    r.to = std::max(r.from, std::min<i64>(r.bottom, height));
  }
  return p;
}

}  // namespace gdi_stretch
