// The DIB draw call: decodes the rows of a DIB that the destination needs and
// resamples them into the surface, each axis by its own factor.
//
// How a drawing is made:
// - Every source pixel is carried as four 16-bit lanes (blue, green, red and a
//   presence flag) in one 64-bit word, a "spread" pixel. Pixels that are not
//   there (outside the picture, past a short buffer, skipped by a run-length
//   code) are all zero, presence included, so they drop out of every sum and
//   the presence lane counts the weight that really arrived.
// - Per axis a plan maps each visible destination pixel to its source
//   pixels. Growing (or equal size): the source pixel under the destination
//   pixel's centre. Shrinking: area averaging, the weight of a source pixel
//   being the part of it that the destination pixel covers. A source pixel is
//   F units wide and a destination pixel T units; when the reduced ratio of
//   the two extents is small the units are exact (whole-factor shrinks give
//   exact block averages), otherwise they are rounded to about 2048 units per
//   destination pixel. Past a shrink of 1024:1 a destination pixel averages
//   256 evenly spaced samples instead, so absurd extents cost bounded work.
// - Each source row needed is decoded once. The interior rows of a
//   destination row share one weight: their pixels are added per source
//   column (four rows at a time) and the sums go through the horizontal pass
//   once. The two edge rows, which a destination row may share with its
//   neighbour, are summed horizontally on their own (and kept for the
//   neighbour) and added with their weights. When neither axis shrinks the
//   pixels are copied.
// - The result is the accumulated sum divided by the weight total, rounded to
//   nearest with halves rounding up, by a precomputed reciprocal. A
//   destination pixel that got part of its weight is averaged over what
//   arrived; one that got none keeps its old value.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "winapi/gdi/dc_record.h"

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;
using i128 = __int128;

constexpr u64 kPresent = u64{1} << 48;

constexpr u64 Spread(u32 b, u32 g, u32 r) {
  return u64{b} | (u64{g} << 16) | (u64{r} << 32) | kPresent;
}

// Lane budget: sums of up to 128 spread pixels stay below 32768 per lane, so
// that pmaddwd can weight them as signed 16-bit values.
constexpr i64 kChunk = 128;
// Area-averaging unit bounds (see above). The product of the horizontal and
// vertical weight totals stays at or below 2^22, which keeps every sum below
// 2^30 and the reciprocal exact.
constexpr i64 kUnits = 2048;
constexpr i64 kMaxAreaRatio = 1024;
constexpr i64 kSamples = 256;
constexpr i64 kMaxTotal = i64{1} << 22;
constexpr int kReciprocalShift = 55;

i64 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return static_cast<i64>(q);
}

i64 Gcd(i64 a, i64 b) {
  while (b != 0) {
    const i64 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// ---------------------------------------------------------------------------
// Lane arithmetic

inline __m128i Widen(u64 spread) {
  return _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(spread)), _mm_setzero_si128());
}

// A lane group in a container: four 32-bit lanes, blue, green, red, weight.
struct Lanes {
  __m128i v;
};
static_assert(sizeof(Lanes) == sizeof(__m128i));

// acc += h * w for four 32-bit lanes (SSE2 has no 32-bit low multiply).
inline __m128i MulAdd32(__m128i acc, __m128i h, u32 w) {
  const __m128i wv = _mm_set1_epi32(static_cast<int>(w));
  const __m128i even = _mm_mul_epu32(h, wv);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(h, 32), wv);
  const __m128i prod = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  return _mm_add_epi32(acc, prod);
}

// ---------------------------------------------------------------------------
// Axis plans

// One visible destination column: an edge pixel on each side with its own
// weight and a run of whole pixels of weight F between them. Growing uses
// the left edge alone with weight 1. Indices are absolute source columns,
// always inside the picture; a missing edge has weight 0.
struct ColumnPlan {
  i64 edgeL;
  i64 runStart;
  i64 edgeR;
  i64 runLen;
  u32 weights;  // left weight | right weight << 16
};

enum class AxisMode { Nearest, Area, Samples };

struct AxisGeometry {
  i64 destStart;  // surface coordinate of the normalised destination extent
  i64 destLen;
  i64 srcStart;   // picture coordinate (top-origin for y) of the source extent
  i64 srcLen;
  bool flip;
  i64 visibleFrom;  // local destination indices [visibleFrom, visibleTo)
  i64 visibleTo;
};

struct HorizontalPlan {
  AxisMode mode = AxisMode::Nearest;
  u32 unit = 1;  // F: weight of a whole source pixel in the run
  std::vector<ColumnPlan> columns;
  std::vector<i64> totals;    // T per visible column
  std::vector<i64> samples;   // kSamples source columns per visible column (Samples mode)
  std::vector<u32> sampleCount;
  i64 lo = std::numeric_limits<i64>::max();  // referenced source columns [lo, hi)
  i64 hi = std::numeric_limits<i64>::min();
  i64 maxTotal = 1;
};

// One visible destination row: an edge row on each side with its own
// weight, and interior rows of weight `unit` between them (a range, or a
// list of samples). Growing uses the top edge alone with weight 1. Rows are
// picture rows, top-origin; a missing edge has weight 0.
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

// Normalises one axis: negative extents mirror, and both extents become
// positive with the mirror kept as a flag.
AxisGeometry MakeAxis(i64 dest, i64 destLen, i64 src, i64 srcLen, i64 surfaceLen) {
  AxisGeometry a{};
  a.flip = false;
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

// The destination index in the unmirrored order.
inline i64 Mirrored(const AxisGeometry& a, i64 i) { return a.flip ? a.destLen - 1 - i : i; }

inline i64 NearestSource(const AxisGeometry& a, i64 k) {
  return a.srcStart + FloorDiv(static_cast<i128>(2 * k + 1) * a.srcLen, static_cast<i128>(2) * a.destLen);
}

inline i64 SampleSource(const AxisGeometry& a, i64 k, i64 t) {
  const i128 num = (static_cast<i128>(k) * kSamples + t) * 2 + 1;
  return a.srcStart + FloorDiv(num * a.srcLen, static_cast<i128>(2) * a.destLen * kSamples);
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
    const i128 num = static_cast<i128>(n) * unit * a.srcLen;
    return FloorDiv(2 * num + a.destLen, static_cast<i128>(2) * a.destLen);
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
    p.maxTotal = kSamples;
    return p;
  }

  p.columns.resize(count);
  if (p.mode == AxisMode::Nearest) {
    for (i64 i = 0; i < count; ++i) {
      const i64 x = NearestSource(a, Mirrored(a, a.visibleFrom + i));
      ColumnPlan& c = p.columns[i];
      c = ColumnPlan{0, 0, 0, 0, 0};
      if (inside(x)) {
        c.edgeL = c.edgeR = x;
        c.weights = 1;
        Reference(p, x, x + 1);
      }
      p.totals[i] = 1;
    }
    p.maxTotal = 1;
    return p;
  }

  const i64 unit = AreaUnit(a, kUnits, kUnits);
  p.unit = static_cast<u32>(unit);
  for (i64 i = 0; i < count; ++i) {
    const AreaCell cell = Cell(a, unit, Mirrored(a, a.visibleFrom + i));
    p.totals[i] = cell.total;
    p.maxTotal = std::max(p.maxTotal, cell.total);
    i64 wl = cell.wl, wr = cell.wr;
    const i64 xl = a.srcStart + cell.first;
    const i64 xr = a.srcStart + cell.last;
    const i64 runFrom = std::max<i64>(xl + 1, 0);
    const i64 runTo = std::min<i64>(xr, width);
    ColumnPlan& c = p.columns[i];
    c.runStart = runFrom;
    c.runLen = std::max<i64>(0, runTo - runFrom);
    if (c.runLen > 0) Reference(p, runFrom, runTo);
    if (!inside(xl)) wl = 0;
    if (!inside(xr)) wr = 0;
    c.edgeL = xl;
    c.edgeR = xr;
    if (wl > 0) Reference(p, xl, xl + 1);
    if (wr > 0) Reference(p, xr, xr + 1);
    c.weights = static_cast<u32>(wl) | (static_cast<u32>(wr) << 16);
  }
  return p;
}

// Missing edges point at a referenced column with weight 0, so that the
// horizontal pass reads nothing outside what it decoded.
void SettleEdges(HorizontalPlan& p) {
  for (ColumnPlan& c : p.columns) {
    if ((c.weights & 0xFFFF) == 0) c.edgeL = p.lo;
    if ((c.weights >> 16) == 0) c.edgeR = p.lo;
  }
}

// `maxColumnTotal` is the largest horizontal weight total: the vertical
// totals are kept small enough that their product stays within kMaxTotal.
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

// ---------------------------------------------------------------------------
// Pixel fetchers: each gives spread pixels of one source row by column.
// Pixel(x) is one pixel; Sum(x, n) the lane sum of n <= kChunk pixels.

// 1, 2, 4 and 8 bits per pixel through the colour lookup table; whole bytes
// of a run go through a table of each byte's summed pixels.
template <int Bits>
struct IndexedFetch {
  static constexpr int kPerByte = 8 / Bits;
  static constexpr u32 kMask = (1u << Bits) - 1;
  const std::uint8_t* row;
  const u64* lut;
  const u64* byteSums;

  u64 Pixel(i64 x) const {
    if constexpr (Bits == 8) {
      return lut[row[x]];
    } else {
      const int shift = 8 - Bits - static_cast<int>(x % kPerByte) * Bits;
      return lut[(row[x / kPerByte] >> shift) & kMask];
    }
  }

  u64 Sum(i64 x, i64 n) const {
    u64 s = 0;
    if constexpr (Bits == 8) {
      // Independent sums, so that the lookups overlap.
      const std::uint8_t* p = row + x;
      u64 s1 = 0, s2 = 0, s3 = 0;
      i64 i = 0;
      for (; i + 4 <= n; i += 4) {
        s += lut[p[i]];
        s1 += lut[p[i + 1]];
        s2 += lut[p[i + 2]];
        s3 += lut[p[i + 3]];
      }
      for (; i < n; ++i) s += lut[p[i]];
      s += s1 + s2 + s3;
    } else {
      i64 end = x + n;
      while (x < end && x % kPerByte != 0) s += Pixel(x++);
      const std::uint8_t* p = row + x / kPerByte;
      for (; x + kPerByte <= end; x += kPerByte) s += byteSums[*p++];
      while (x < end) s += Pixel(x++);
    }
    return s;
  }
};

// 24 bits, and 32 bits with the standard masks: blue, green, red bytes.
template <int Stride>
struct ByteFetch {
  const std::uint8_t* row;

  u64 Pixel(i64 x) const {
    const std::uint8_t* p = row + x * Stride;
    return Spread(p[0], p[1], p[2]);
  }

  u64 Sum(i64 x, i64 n) const {
    const std::uint8_t* p = row + x * Stride;
    u32 b = 0, g = 0, r = 0;
    for (i64 i = 0; i < n; ++i, p += Stride) {
      b += p[0];
      g += p[1];
      r += p[2];
    }
    return u64{b} | (u64{g} << 16) | (u64{r} << 32) | (static_cast<u64>(n) << 48);
  }
};

// One colour channel of a 16- or 32-bit pixel: the masked value scaled to
// 8 bits, round(v * 255 / max) with max the channel's full value. Channels
// of up to 16 bits go through a table; wider ones divide (such masks are
// rare and never the default).
struct Channel {
  u32 mask = 0;
  int shift = 0;
  u32 max = 0;
  std::vector<std::uint8_t> table;

  void Set(u32 m) {
    mask = m;
    shift = m == 0 ? 0 : __builtin_ctz(m);
    max = m >> shift;
    table.clear();
    if (max != 0 && max <= 0xFFFF) {
      table.resize(max + 1);
      for (u32 v = 0; v <= max; ++v) table[v] = Scale(v);
    }
  }
  std::uint8_t Scale(u32 v) const {
    return static_cast<std::uint8_t>((u64{v} * 255 + max / 2) / max);
  }
  u32 Of(u32 pixel) const {
    if (max == 0) return 0;
    const u32 v = (pixel & mask) >> shift;
    return table.empty() ? Scale(v) : table[v];
  }
};

template <int Bytes>
struct MaskFetch {
  const std::uint8_t* row;
  const Channel* red;
  const Channel* green;
  const Channel* blue;

  u64 Pixel(i64 x) const {
    u32 v;
    if constexpr (Bytes == 2) {
      std::uint16_t w;
      std::memcpy(&w, row + x * 2, 2);
      v = w;
    } else {
      std::memcpy(&v, row + x * 4, 4);
    }
    return Spread(blue->Of(v), green->Of(v), red->Of(v));
  }
  u64 Sum(i64 x, i64 n) const {
    u64 s = 0;
    for (i64 i = 0; i < n; ++i) s += Pixel(x + i);
    return s;
  }
};

// A row already decoded into spread pixels for the columns [base, end);
// columns past the end are absent.
struct BufferFetch {
  const u64* pixels;
  i64 base;
  i64 end;

  u64 Pixel(i64 x) const { return x < end ? pixels[x - base] : 0; }
  u64 Sum(i64 x, i64 n) const {
    const u64* p = pixels + (x - base);
    n = std::min(n, end - x);
    u64 s = 0;
    for (i64 i = 0; i < n; ++i) s += p[i];
    return s;
  }
};

// A row that a short buffer cuts after `held` pixels.
template <class Fetch>
struct ClippedFetch {
  Fetch inner;
  i64 held;

  u64 Pixel(i64 x) const { return x < held ? inner.Pixel(x) : 0; }
  u64 Sum(i64 x, i64 n) const {
    n = std::min(n, held - x);
    return n > 0 ? inner.Sum(x, n) : 0;
  }
};

// Sums one source row into a lane group per visible destination column.
template <class Fetch>
void Horizontal(const Fetch& f, const HorizontalPlan& plan, __m128i* out) {
  const std::size_t count = plan.totals.size();
  if (plan.mode == AxisMode::Samples) {
    for (std::size_t i = 0; i < count; ++i) {
      const i64* xs = &plan.samples[i * kSamples];
      u64 s = 0;
      for (u32 t = 0; t < plan.sampleCount[i]; ++t) s += f.Pixel(xs[t]);
      out[i] = Widen(s);
    }
    return;
  }
  const __m128i unit = _mm_set1_epi32(static_cast<int>(plan.unit));
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnPlan& c = plan.columns[i];
    __m128i h = _mm_setzero_si128();
    for (i64 x = c.runStart, left = c.runLen; left > 0;) {
      const i64 n = std::min(left, kChunk);
      h = _mm_add_epi32(h, _mm_madd_epi16(Widen(f.Sum(x, n)), unit));
      x += n;
      left -= n;
    }
    const __m128i edges = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(f.Pixel(c.edgeL))),
                                             _mm_cvtsi64_si128(static_cast<long long>(f.Pixel(c.edgeR))));
    out[i] = _mm_add_epi32(h, _mm_madd_epi16(edges, _mm_set1_epi32(static_cast<int>(c.weights))));
  }
}

// The horizontal pass over column sums of several rows (lanes up to
// kChunk * 255): adds each destination column's weighted sum, times the
// rows' weight, into `acc`.
void HorizontalSums(const u64* columns, const HorizontalPlan& plan, u32 rowWeight, __m128i* acc) {
  const std::size_t count = plan.columns.size();
  const u64* base = columns - plan.lo;
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnPlan& c = plan.columns[i];
    __m128i run = _mm_setzero_si128();
    const u64* p = base + c.runStart;
    for (i64 n = 0; n < c.runLen; ++n) run = _mm_add_epi32(run, Widen(p[n]));
    const __m128i edges = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(base[c.edgeL])),
                                             _mm_cvtsi64_si128(static_cast<long long>(base[c.edgeR])));
    __m128i h = MulAdd32(_mm_madd_epi16(edges, _mm_set1_epi32(static_cast<int>(c.weights))), run, plan.unit);
    acc[i] = MulAdd32(acc[i], h, rowWeight);
  }
}

// ---------------------------------------------------------------------------
// Row sources: turn memory row m into a horizontal lane row, or report that
// the row has nothing to contribute. Rows are asked for in rising memory
// order, which run-length decoding relies on.

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Sums the row horizontally into one lane group per visible column.
  virtual bool Produce(i64 memoryRow, __m128i* out) = 0;
  // Adds the row's spread pixels of the referenced columns [lo, hi) into
  // `columns`, one word per source column.
  virtual bool Accumulate(i64 memoryRow, u64* columns) = 0;
  // Copies the row's pixels under the visible columns (growing or equal
  // size on both axes) into `out`, leaving absent ones as they are.
  virtual bool Gather(i64 memoryRow, std::uint32_t* out) = 0;
  // Accumulate for `count` rows from memoryRow up; returns how many of them
  // had pixels.
  virtual i64 AccumulateRows(i64 memoryRow, i64 count, u64* columns) {
    i64 present = 0;
    for (i64 n = 0; n < count; ++n) present += Accumulate(memoryRow + n, columns) ? 1 : 0;
    return present;
  }
};

inline std::uint32_t Pack(u64 spread) {
  return static_cast<std::uint32_t>(((spread >> 16) & 0xFF0000) | ((spread >> 8) & 0xFF00) | (spread & 0xFF));
}

template <class Fetch>
void GatherPixels(const Fetch& f, const HorizontalPlan& plan, i64 held, std::uint32_t* out) {
  const std::size_t count = plan.columns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnPlan& c = plan.columns[i];
    if (c.weights == 0 || c.edgeL >= held) continue;
    const u64 v = f.Pixel(c.edgeL);
    if (v & kPresent) out[i] = Pack(v);
  }
}

template <class Fetch>
void AddPixels(const Fetch& f, i64 from, i64 to, i64 base, u64* columns) {
  u64* out = columns - base;
  for (i64 x = from; x < to; ++x) out[x] += f.Pixel(x);
}

struct Image {
  const std::uint8_t* bits;
  std::size_t size;
  i64 width;
  i64 height;
};

template <class Fetch>
class UncompressedSource final : public RowSource {
 public:
  // `proto` is the fetcher with everything but its row; each row gets a copy.
  UncompressedSource(const Image& img, i64 bitsPerPixel, const HorizontalPlan& plan, const Fetch& proto)
      : img_(img), bpp_(bitsPerPixel), plan_(plan), proto_(proto) {
    stride_ = ((img.width * bitsPerPixel + 31) / 32) * 4;
  }

  bool Produce(i64 m, __m128i* out) override {
    Fetch f = proto_;
    i64 held;
    if (!Locate(m, f, held)) return false;
    if (held >= plan_.hi) {
      Horizontal(f, plan_, out);
    } else {
      Horizontal(ClippedFetch<Fetch>{f, held}, plan_, out);
    }
    return true;
  }

  bool Gather(i64 m, std::uint32_t* out) override {
    Fetch f = proto_;
    i64 held;
    if (!Locate(m, f, held)) return false;
    GatherPixels(f, plan_, held, out);
    return true;
  }

  bool Accumulate(i64 m, u64* columns) override {
    Fetch f = proto_;
    i64 held;
    if (!Locate(m, f, held)) return false;
    AddPixels(f, plan_.lo, std::min(held, plan_.hi), plan_.lo, columns);
    return true;
  }

  // Four whole rows at a time: one read-modify-write of a column's sum for
  // four pixels.
  i64 AccumulateRows(i64 m, i64 count, u64* columns) override {
    i64 present = 0;
    i64 n = 0;
    for (; n + 4 <= count; n += 4) {
      Fetch last = proto_;
      i64 held;
      if (!Locate(m + n + 3, last, held) || held < plan_.hi) break;
      Fetch f0 = proto_, f1 = proto_, f2 = proto_;
      f0.row = last.row - 3 * stride_;
      f1.row = last.row - 2 * stride_;
      f2.row = last.row - stride_;
      u64* out = columns - plan_.lo;
      i64 x = plan_.lo;
      if constexpr (std::is_same_v<Fetch, IndexedFetch<4>>) {
        // Two pixels a byte: whole bytes without the per-pixel shift.
        if (x % 2 != 0) {
          out[x] += f0.Pixel(x) + f1.Pixel(x) + f2.Pixel(x) + last.Pixel(x);
          ++x;
        }
        const u64* lut = proto_.lut;
        for (; x + 2 <= plan_.hi; x += 2) {
          const i64 b = x / 2;
          const u32 p0 = f0.row[b], p1 = f1.row[b], p2 = f2.row[b], p3 = last.row[b];
          out[x] += lut[p0 >> 4] + lut[p1 >> 4] + lut[p2 >> 4] + lut[p3 >> 4];
          out[x + 1] += lut[p0 & 15] + lut[p1 & 15] + lut[p2 & 15] + lut[p3 & 15];
        }
      }
      for (; x < plan_.hi; ++x) out[x] += f0.Pixel(x) + f1.Pixel(x) + f2.Pixel(x) + last.Pixel(x);
      present += 4;
    }
    for (; n < count; ++n) present += Accumulate(m + n, columns) ? 1 : 0;
    return present;
  }

 private:
  // Points `f` at memory row m; `held` is how many of its pixels the buffer
  // holds (a short buffer can end inside a row). False when the row holds
  // none of the referenced pixels.
  bool Locate(i64 m, Fetch& f, i64& held) const {
    const u64 size = img_.size;
    if (static_cast<u64>(m) > size / static_cast<u64>(stride_)) return false;
    const u64 offset = static_cast<u64>(m) * static_cast<u64>(stride_);
    if (offset >= size) return false;
    const u64 available = size - offset;
    f.row = img_.bits + offset;
    held = static_cast<i64>(std::min<u64>(available * 8 / static_cast<u64>(bpp_), static_cast<u64>(plan_.hi)));
    return held > plan_.lo;
  }

  Image img_;
  i64 bpp_;
  i64 stride_;
  const HorizontalPlan& plan_;
  Fetch proto_;
};

// Run-length encoded 8- and 4-bit images, always bottom-up. The decoder keeps
// its place between rows: a delta can carry the position into a later row
// at any column.
// The escapes that move the position: end of line, end of bitmap and delta.
// Returns false for any other code, an absolute run, which each decoder
// takes its own way.
inline bool MoveByEscape(u32 code, const std::uint8_t* d, std::size_t size, std::size_t& pos, i64& row, i64& col,
                         bool& done) {
  switch (code) {
    case 0:  // end of line
      ++row;
      col = 0;
      return true;
    case 1:  // end of bitmap
      done = true;
      return true;
    case 2:  // delta
      if (pos + 2 > size) {
        done = true;
        return true;
      }
      col += d[pos];
      row += d[pos + 1];
      pos += 2;
      return true;
    default:
      return false;
  }
}

template <int Bits>
class RleSource final : public RowSource {
 public:
  RleSource(const Image& img, const u64* lut, const HorizontalPlan& plan) : img_(img), lut_(lut), plan_(plan) {
    // Two bytes of code move at most 255 columns, so no pixel lies further
    // right than the data could reach; that bounds the row however wide the
    // header claims the picture is.
    const i64 reach = static_cast<i64>(std::min<u64>(img.size, u64{1} << 40)) * 128 + 256;
    end_ = std::max(plan.lo, std::min({plan.hi, img.width, plan.lo + reach}));
    buffer_.resize(static_cast<std::size_t>(end_ - plan.lo) + kSlack);
    steps_.assign(static_cast<std::size_t>(end_ - plan.lo) + kStepSlack, 0);
    // Blocks stay inside the column sums, which end at plan.hi.
    blockFrom_ = plan.hi - kBlock;
    // FastRuns reads a code and a block of data after it, and adds blocks
    // that end before the row's end.
    fastCol_ = img.size >= 2 + kBlock ? end_ - kBlock : plan.lo - 1;
    fastPos_ = img.size >= 2 + kBlock ? img.size - 2 - kBlock : 0;
  }

  bool Produce(i64 m, __m128i* out) override {
    if (!Reach(m)) return false;
    // The buffer's columns that the codes skip are cleared as the decoder
    // passes them, and after the row.
    filled_ = plan_.lo;
    u64* columns = buffer_.data() - plan_.lo;
    if (!Run<kStore>(m + 1, columns)) return false;
    std::fill(columns + filled_, columns + end_, 0);
    Horizontal(BufferFetch{buffer_.data(), plan_.lo, end_}, plan_, out);
    return true;
  }

  bool Gather(i64 m, std::uint32_t* out) override {
    if (!Reach(m)) return false;
    filled_ = plan_.lo;
    u64* columns = buffer_.data() - plan_.lo;
    if (!Run<kStore>(m + 1, columns)) return false;
    std::fill(columns + filled_, columns + end_, 0);
    GatherPixels(BufferFetch{buffer_.data(), plan_.lo, end_}, plan_, end_, out);
    return true;
  }

  bool Accumulate(i64 m, u64* sums) override { return AccumulateRows(m, 1, sums) > 0; }

  // Interior rows go straight into the column sums. An encoded run costs the
  // same however long it is: it adds its value at its first column and takes
  // it off again past its end in `steps_` (in every second column for RLE4,
  // whose runs alternate two values), and one prefix sum over the steps after
  // the rows adds each column's share. The steps may wrap around; the prefix
  // sums are still exact modulo 2^64, and every true sum fits its lanes.
  i64 AccumulateRows(i64 m, i64 count, u64* sums) override {
    i64 present = 0;
    for (i64 n = 0; n < count && !done_; ++n) {
      if (Reach(m + n) && Sum(m + n + 1, sums - plan_.lo)) ++present;
    }
    if (present > 0) SumSteps(sums);
    return present;
  }

 private:
  enum Mode { kSkip, kStore };
  // Room past the row's end for whole-block writes of short runs.
  static constexpr i64 kSlack = 8;
  // Column distance between the steps of one value.
  static constexpr i64 kStride = Bits == 8 ? 1 : 2;
  // Steps past the row's end: a run's closing step lies up to a stride past
  // it, or (from FastRuns) up to 255 + kStride - 1 - kBlock.
  static constexpr i64 kStepSlack = 256;
  // Absolute runs up to this long are added as one block of fixed size,
  // the pixels past the run masked to zero.
  static constexpr i64 kBlock = 8;
  static constexpr u64 kKeep[2 * kBlock] = {~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0},
                                            0, 0, 0, 0, 0, 0, 0, 0};

  // Adds the steps' running totals (one per column of the same parity for
  // RLE4) into `sums`, indexed from plan_.lo, and clears the steps.
  void SumSteps(u64* sums) {
    const std::size_t n = static_cast<std::size_t>(end_ - plan_.lo);
    u64* steps = steps_.data();
    if constexpr (kStride == 1) {
      u64 total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        total += steps[i];
        steps[i] = 0;
        sums[i] += total;
      }
    } else {
      u64 even = 0, odd = 0;
      std::size_t i = 0;
      for (; i + 2 <= n; i += 2) {
        even += steps[i];
        odd += steps[i + 1];
        steps[i] = 0;
        steps[i + 1] = 0;
        sums[i] += even;
        sums[i + 1] += odd;
      }
      if (i < n) {
        even += steps[i];
        steps[i] = 0;
        sums[i] += even;
      }
    }
    std::fill(steps + n, steps + std::max<std::size_t>(n + kStride, stepsTo_), 0);
    stepsTo_ = 0;
  }

  // The bytes of an absolute run of n pixels, padded to a 16-bit boundary.
  static std::size_t Padded(u32 n) {
    std::size_t bytes = Bits == 8 ? n : (n + 1) / 2;
    return bytes + (bytes & 1);
  }

  // Adds a whole absolute run of len <= kBlock pixels, from its first byte
  // `at`, as one block of kBlock columns from `out` with what lies past the
  // run masked to zero. Reads kBlock (RLE8) or kBlock / 2 (RLE4) bytes.
  static void AddBlock(const std::uint8_t* at, i64 len, const u64* lut, u64* out) {
    const u64* keep = kKeep + (kBlock - len);
    // Hides where the masks start, so that each mask stays one load rather
    // than an index computed afresh.
    asm("" : "+r"(keep));
    if constexpr (Bits == 8) {
#pragma GCC unroll 8
      for (i64 i = 0; i < kBlock; ++i) out[i] += lut[at[i]] & keep[i];
    } else {
#pragma GCC unroll 4
      for (i64 j = 0; j < kBlock / 2; ++j) {
        const u32 byte = at[j];
        out[2 * j] += lut[byte >> 4] & keep[2 * j];
        out[2 * j + 1] += lut[byte & 15] & keep[2 * j + 1];
      }
    }
  }

  // Adds pixels [from, to) of an absolute run into `sums`, indexed by
  // column; `src` is the run's first byte, `off` the column from - (the
  // run's start) and `have` the data bytes from `src` on. A short run goes
  // as a block when the block stays inside the sums (before plan_.hi, that
  // is `blockFrom`) and the data. Out of line, so that the run loops keep
  // their registers.
  [[gnu::noinline]] static void AddAbsolute(const std::uint8_t* src, std::size_t have, i64 off, i64 from, i64 to,
                                            i64 blockFrom, const u64* lut, u64* sums) {
    const i64 len = to - from;
    u64* out = sums + from;
    if constexpr (Bits == 8) {
      const std::uint8_t* at = src + off;
      if (len <= kBlock && from <= blockFrom && static_cast<std::size_t>(off + kBlock) <= have) {
        AddBlock(at, len, lut, out);
        return;
      }
      // Eight indices a load.
      i64 i = 0;
      for (; i + 8 <= len; i += 8) {
        u64 bytes;
        std::memcpy(&bytes, at + i, 8);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) out[i + k] += lut[(bytes >> (8 * k)) & 255];
      }
      for (; i < len; ++i) out[i] += lut[at[i]];
    } else {
      const std::uint8_t* at = src + off / 2;
      if (off % 2 == 0 && len <= kBlock && from <= blockFrom &&
          static_cast<std::size_t>(off / 2 + kBlock / 2) <= have) {
        AddBlock(at, len, lut, out);
        return;
      }
      i64 i = 0;
      if (off % 2 != 0) {
        out[i++] += lut[*at++ & 15];
      }
      // Eight indices a load.
      for (; i + 8 <= len; i += 8) {
        u32 bytes;
        std::memcpy(&bytes, at, 4);
        at += 4;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
          const u32 byte = (bytes >> (8 * k)) & 255;
          out[i + 2 * k] += lut[byte >> 4];
          out[i + 2 * k + 1] += lut[byte & 15];
        }
      }
      for (; i + 2 <= len; i += 2) {
        const u32 byte = *at++;
        out[i] += lut[byte >> 4];
        out[i + 1] += lut[byte & 15];
      }
      if (i < len) out[i] += lut[*at >> 4];
    }
  }

  // Adds an encoded run's pixels [from, to) of value `code` (two alternating
  // indices for RLE4) as steps; `off` is from - (the run's start).
  static void StepRun(u64* steps, const u64* lut, u32 code, i64 off, i64 from, i64 to) {
    if constexpr (Bits == 8) {
      const u64 v = lut[code];
      steps[from] += v;
      steps[to] -= v;
    } else {
      // Columns from, from + 2, ... take one value and from + 1, from + 3,
      // ... the other; each sequence ends at or just past `to` (a run of one
      // pixel adds and takes off the second at once).
      const u64 high = lut[code >> 4];
      const u64 low = lut[code & 15];
      const bool odd = (off & 1) != 0;
      const u64 v0 = odd ? low : high;
      const u64 v1 = odd ? high : low;
      const i64 len = to - from;
      steps[from] += v0;
      steps[from + ((len + 1) & ~i64{1})] -= v0;
      steps[from + 1] += v1;
      steps[from + 1 + (len & ~i64{1})] -= v1;
    }
  }

  // The runs from `pos` on while each starts inside the referenced columns,
  // at least a block before the row's end, with a block of data past its
  // code: nothing needs cutting there. An encoded run may end past the row's
  // end; its closing step then lands in the steps' slack, which the prefix
  // sums never reach. Stops at a code left to Runs (one that moves the row
  // or ends the picture, or an absolute run the data cuts short), or where
  // the conditions fail; returns the position reached. The caller checks
  // the conditions for the first code.
  [[gnu::noinline]] std::size_t FastRuns(std::size_t pos, i64& colInOut, u64* sums) {
    const std::uint8_t* const d = img_.bits;
    const u64* const lut = lut_;
    u64* const steps = steps_.data() - plan_.lo;
    const i64 colLimit = fastCol_;
    const std::size_t posLimit = fastPos_;
    const std::size_t size = img_.size;
    const i64 end = end_;
    i64 col = colInOut;
    do {
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      if (first > 0) {  // encoded run
        StepRun(steps, lut, second, 0, col, col + first);
        col += first;
        pos += 2;
      } else if (second - 3 <= static_cast<u32>(kBlock - 3)) {  // short absolute run
        AddBlock(d + pos + 2, second, lut, sums + col);
        col += second;
        pos += 2 + Padded(second);
      } else if (second > 2) {  // long absolute run, cut at the row's end
        const std::size_t bytes = Padded(second);
        const std::size_t have = size - pos - 2;
        if (bytes > have) break;  // cut short by the data: left to Runs
        AddAbsolute(d + pos + 2, have, 0, col, std::min(col + static_cast<i64>(second), end), blockFrom_, lut, sums);
        col += second;
        pos += 2 + bytes;
      } else {
        // A delta within the row is taken here, the rest left to Runs.
        if (second != 2 || d[pos + 3] != 0) break;
        col += d[pos + 2];
        pos += 4;
      }
    } while (col <= colLimit && pos <= posLimit);
    // Only the last run can have stepped past the row's end: the loop ends
    // once a run does.
    stepsTo_ = std::max(stepsTo_, static_cast<std::size_t>(col - plan_.lo + kStride));
    colInOut = col;
    return pos;
  }

  // The runs from `pos` on, up to a code that moves the row or ends the
  // picture, an absolute run that the data cuts short, or the end of the
  // data; returns that code's position. Kept apart from the rest of the
  // decoder so that its few variables stay in registers.
  [[gnu::noinline]] std::size_t Runs(std::size_t pos, i64& colInOut, bool& any, u64* sums) {
    const std::uint8_t* const d = img_.bits;
    const std::size_t size = img_.size;
    const i64 lo = plan_.lo;
    const i64 end = end_;
    const i64 blockFrom = blockFrom_;
    const u64* const lut = lut_;
    u64* const steps = steps_.data() - lo;
    i64 col = colInOut;
    bool hit = false;
    while (pos + 2 <= size) {
      if (col >= lo && col <= fastCol_ && pos <= fastPos_) {
        const std::size_t start = pos;
        pos = FastRuns(pos, col, sums);
        hit = hit || pos != start;
        if (pos + 2 > size) break;
      }
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      if (first > 0) {  // encoded run
        const i64 from = std::max(col, lo);
        const i64 to = std::min(col + static_cast<i64>(first), end);
        if (from < to) {
          StepRun(steps, lut, second, from - col, from, to);
          hit = true;
        }
        col += first;
        pos += 2;
        continue;
      }
      if (second <= 2) {
        // A delta within the row leaves the row as it is; the rest is for Sum.
        if (second != 2 || pos + 4 > size || d[pos + 3] != 0) break;
        col += d[pos + 2];
        pos += 4;
        continue;
      }
      // An absolute run, padded to a 16-bit boundary; whole, as the data
      // holds all its bytes.
      std::size_t bytes = Bits == 8 ? second : (second + 1) / 2;
      bytes += bytes & 1;
      const std::size_t have = size - pos - 2;
      if (bytes > have) break;
      const i64 from = std::max(col, lo);
      const i64 to = std::min(col + static_cast<i64>(second), end);
      if (from < to) {
        AddAbsolute(d + pos + 2, have, from - col, from, to, blockFrom, lut, sums);
        hit = true;
      }
      col += second;
      pos += 2 + bytes;
    }
    colInOut = col;
    if (hit) any = true;
    return pos;
  }

  // Decodes until the position reaches row `until` (or the data ends),
  // adding the current row's pixels into `sums` (indexed by source column):
  // encoded runs through the steps, absolute runs pixel by pixel. Returns
  // whether any referenced pixel came.
  bool Sum(i64 until, u64* sums) {
    const std::uint8_t* d = img_.bits;
    const std::size_t size = img_.size;
    const i64 lo = plan_.lo;
    const i64 end = end_;
    const i64 height = img_.height;
    std::size_t pos = pos_;
    i64 row = row_;
    i64 col = col_;
    bool done = done_;
    bool any = false;
    while (!done && row < until) {
      if (row >= height || pos + 2 > size) {
        done = true;
        break;
      }
      pos = Runs(pos, col, any, sums);
      if (pos + 2 > size) {
        done = true;
        break;
      }
      // What the runs left: a code that moves the row or ends the picture,
      // or an absolute run cut short by the end of the data.
      const u32 second = d[pos + 1];
      pos += 2;
      if (!MoveByEscape(second, d, size, pos, row, col, done)) {
        const u32 n = second;
        const std::size_t have = size - pos;
        const i64 usable = static_cast<i64>(std::min<std::size_t>(n, Bits == 8 ? have : have * 2));
        const i64 from = std::max(col, lo);
        const i64 to = std::min(col + usable, end);
        if (from < to) {
          AddAbsolute(d + pos, have, from - col, from, to, blockFrom_, lut_, sums);
          any = true;
        }
        col += n;
        done = true;  // the run's bytes run past the data
      }
    }
    pos_ = pos;
    row_ = row;
    col_ = col;
    done_ = done;
    return any;
  }

  // Skips the codes up to memory row m; false when the codes never reach it.
  bool Reach(i64 m) {
    if (row_ < m) Run<kSkip>(m, nullptr);
    return !done_ && row_ == m;
  }

  // Decodes until the position reaches row `until` (or the data ends). The
  // current row's pixels are stored into `columns` (indexed by source
  // column), with skipped columns cleared. Returns whether any referenced
  // pixel came.
  template <Mode M>
  bool Run(i64 until, u64* columns) {
    const std::uint8_t* d = img_.bits;
    const std::size_t size = img_.size;
    const i64 lo = plan_.lo;
    const i64 end = end_;
    const i64 height = img_.height;
    std::size_t pos = pos_;
    i64 row = row_;
    i64 col = col_;
    i64 filled = filled_;
    bool done = done_;
    bool any = false;
    // Puts pixels [from, to) (already cut to [lo, end)) with values a, b
    // alternating from the code's start `at`.
    auto put = [&](i64 from, i64 to, i64 at, auto value) {
      if constexpr (M == kStore) {
        while (filled < from) columns[filled++] = 0;
        for (i64 x = from; x < to; ++x) columns[x] = value(x - at);
        filled = to;
      }
      any = true;
    };
    while (!done && row < until) {
      if (row >= height || pos + 2 > size) {
        done = true;
        break;
      }
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      pos += 2;
      if (first > 0) {  // encoded run
        if constexpr (M != kSkip) {
          const i64 from = std::max(col, lo);
          const i64 to = std::min(col + static_cast<i64>(first), end);
          if (from < to) {
            if constexpr (Bits == 8) {
              const u64 v = lut_[second];
              if (M == kStore && to - from <= kSlack) {
                // A short run as one block of fixed size: what lies past its
                // end is overwritten by the next code or cleared after the row.
                while (filled < from) columns[filled++] = 0;
                for (i64 x = 0; x < kSlack; ++x) columns[from + x] = v;
                filled = to;
                any = true;
              } else {
                put(from, to, col, [v](i64) { return v; });
              }
            } else {
              const u64 pair[2] = {lut_[second >> 4], lut_[second & 15]};
              put(from, to, col, [&pair](i64 i) { return pair[i & 1]; });
            }
          }
        }
        col += first;
        continue;
      }
      // Any other code is an absolute run, padded to a 16-bit boundary.
      if (!MoveByEscape(second, d, size, pos, row, col, done)) {
        const u32 n = second;
        std::size_t bytes = Bits == 8 ? n : (n + 1) / 2;
        const std::size_t have = size - pos;
        if constexpr (M != kSkip) {
          const i64 usable = static_cast<i64>(std::min<std::size_t>(n, Bits == 8 ? have : have * 2));
          const i64 from = std::max(col, lo);
          const i64 to = std::min(col + usable, end);
          if (from < to) {
            const std::uint8_t* src = d + pos;
            const u64* lut = lut_;
            if constexpr (Bits == 8) {
              if (M == kStore && to - from <= kSlack && pos + kSlack + (from - col) <= size) {
                // As for short encoded runs; the bytes read are inside the data.
                while (filled < from) columns[filled++] = 0;
                const std::uint8_t* at = src + (from - col);
                for (i64 x = 0; x < kSlack; ++x) columns[from + x] = lut[at[x]];
                filled = to;
                any = true;
              } else {
                put(from, to, col, [src, lut](i64 i) { return lut[src[i]]; });
              }
            } else {
              put(from, to, col, [src, lut](i64 i) {
                const u32 byte = src[i / 2];
                return lut[(i & 1) ? byte & 15 : byte >> 4];
              });
            }
          }
        }
        col += n;
        bytes += bytes & 1;
        if (bytes > have) {
          done = true;
        } else {
          pos += bytes;
        }
      }
    }
    pos_ = pos;
    row_ = row;
    col_ = col;
    filled_ = filled;
    done_ = done;
    return any;
  }

  Image img_;
  const u64* lut_;
  const HorizontalPlan& plan_;
  std::vector<u64> buffer_;
  std::vector<u64> steps_;  // indexed by column - plan_.lo, zero between calls
  std::size_t stepsTo_ = 0; // steps from here on are zero
  i64 blockFrom_;           // the last column at which a block fits the sums
  i64 fastCol_;             // FastRuns takes runs starting at columns [plan_.lo, fastCol_]
  std::size_t fastPos_;     // and codes at positions up to fastPos_
  i64 end_;
  i64 filled_ = 0;
  std::size_t pos_ = 0;
  i64 row_ = 0;
  i64 col_ = 0;
  bool done_ = false;
};

template <class Fetch>
std::unique_ptr<RowSource> MakeSource(const Image& img, i64 bitsPerPixel, const HorizontalPlan& plan,
                                      const Fetch& proto) {
  return std::make_unique<UncompressedSource<Fetch>>(img, bitsPerPixel, plan, proto);
}

// ---------------------------------------------------------------------------
// The draw

enum class Format { Indexed, Rle8, Rle4, Bytes24, Bytes32, Mask16, Mask32 };

struct Decoded {
  Format format;
  int bits;
  Channel red, green, blue;
};

// Interprets the header; false for what cannot be rendered.
bool Classify(const BITMAPINFOHEADER& h, Decoded& out) {
  const int bits = h.biBitCount;
  out.bits = bits;
  const bool topDown = h.biHeight < 0;
  switch (h.biCompression) {
    case BI_RGB:
      switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8:
          out.format = Format::Indexed;
          return true;
        case 16:
          out.format = Format::Mask16;
          return true;
        case 24:
          out.format = Format::Bytes24;
          return true;
        case 32:
          out.format = Format::Bytes32;
          return true;
        default:
          return false;
      }
    case BI_RLE8:
      out.format = Format::Rle8;
      return bits == 8 && !topDown;
    case BI_RLE4:
      out.format = Format::Rle4;
      return bits == 4 && !topDown;
    case BI_BITFIELDS:
      if (bits == 16) {
        out.format = Format::Mask16;
        return true;
      }
      if (bits == 32) {
        out.format = Format::Mask32;
        return true;
      }
      return false;
    default:
      return false;
  }
}

u32 ColourCount(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed != 0) return std::min<u32>(h.biClrUsed, 256);
  if (h.biBitCount <= 8) return 1u << h.biBitCount;
  return 0;
}

void SetMasks(const BITMAPINFO& info, Decoded& d) {
  u32 r = 0, g = 0, b = 0;
  if (info.bmiHeader.biCompression == BI_BITFIELDS && ColourCount(info.bmiHeader) >= 3) {
    const auto* table = reinterpret_cast<const std::uint8_t*>(info.bmiColors);
    std::memcpy(&r, table, 4);
    std::memcpy(&g, table + 4, 4);
    std::memcpy(&b, table + 8, 4);
  }
  if (r == 0 && g == 0 && b == 0) {
    if (d.bits == 16) {
      r = 0x7C00;
      g = 0x03E0;
      b = 0x001F;
    } else {
      r = 0x00FF0000;
      g = 0x0000FF00;
      b = 0x000000FF;
    }
  }
  if (d.format == Format::Mask32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF) {
    d.format = Format::Bytes32;
  }
  d.red.Set(r);
  d.green.Set(g);
  d.blue.Set(b);
}

int Render(const PixelSurface& surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
           int srcWidth, int srcHeight, const std::uint8_t* bits, const BITMAPINFO& info, std::size_t cbBits) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  Decoded dec{};
  if (!Classify(h, dec)) return 0;
  const i64 width = h.biWidth;
  const i64 height = h.biHeight < 0 ? -static_cast<i64>(h.biHeight) : static_cast<i64>(h.biHeight);
  const bool topDown = h.biHeight < 0;
  if (width <= 0 || height == 0) return 0;
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return 0;

  const AxisGeometry ax = MakeAxis(xDest, destWidth, xSrc, srcWidth, surface.width);
  AxisGeometry ay = MakeAxis(yDest, destHeight, ySrc, srcHeight, surface.height);
  // The source y counts from the bottom row in a bottom-up picture; the
  // plans work from the top.
  if (!topDown) ay.srcStart = height - ay.srcStart - ay.srcLen;
  if (ax.visibleFrom >= ax.visibleTo || ay.visibleFrom >= ay.visibleTo) return 0;
  const i64 linesInPicture =
      std::min(ay.srcStart + ay.srcLen, height) - std::max<i64>(ay.srcStart, 0);
  const i64 columnsInPicture = std::min(ax.srcStart + ax.srcLen, width) - std::max<i64>(ax.srcStart, 0);
  if (linesInPicture <= 0 || columnsInPicture <= 0) return 0;

  HorizontalPlan hp = PlanColumns(ax, width);
  if (hp.lo >= hp.hi) return 0;
  SettleEdges(hp);
  const VerticalPlan vp = PlanRows(ay, height, hp.maxTotal);

  // Colour lookup tables: index to spread pixel; an index past the colour
  // table is black, and no entry past the table is read.
  std::vector<u64> lut(256, kPresent);
  std::vector<u64> byteSums;
  if (dec.format == Format::Indexed || dec.format == Format::Rle8 || dec.format == Format::Rle4) {
    const u32 colours = ColourCount(h);
    for (u32 i = 0; i < colours; ++i) {
      const RGBQUAD& q = info.bmiColors[i];
      lut[i] = Spread(q.rgbBlue, q.rgbGreen, q.rgbRed);
    }
    if (dec.format == Format::Indexed && dec.bits < 8) {
      const int per = 8 / dec.bits;
      const u32 mask = (1u << dec.bits) - 1;
      byteSums.resize(256);
      for (u32 byte = 0; byte < 256; ++byte) {
        u64 s = 0;
        for (int p = 0; p < per; ++p) s += lut[(byte >> (8 - dec.bits * (p + 1))) & mask];
        byteSums[byte] = s;
      }
    }
  } else {
    SetMasks(info, dec);
  }

  const Image img{bits, cbBits, width, height};
  const u64* lp = lut.data();
  const u64* sums = byteSums.data();
  const Channel* r = &dec.red;
  const Channel* g = &dec.green;
  const Channel* b = &dec.blue;
  std::unique_ptr<RowSource> source;
  switch (dec.format) {
    case Format::Indexed:
      switch (dec.bits) {
        case 1:
          source = MakeSource(img, 1, hp, IndexedFetch<1>{nullptr, lp, sums});
          break;
        case 2:
          source = MakeSource(img, 2, hp, IndexedFetch<2>{nullptr, lp, sums});
          break;
        case 4:
          source = MakeSource(img, 4, hp, IndexedFetch<4>{nullptr, lp, sums});
          break;
        default:
          source = MakeSource(img, 8, hp, IndexedFetch<8>{nullptr, lp, sums});
          break;
      }
      break;
    case Format::Bytes24:
      source = MakeSource(img, 24, hp, ByteFetch<3>{nullptr});
      break;
    case Format::Bytes32:
      source = MakeSource(img, 32, hp, ByteFetch<4>{nullptr});
      break;
    case Format::Mask16:
      source = MakeSource(img, 16, hp, MaskFetch<2>{nullptr, r, g, b});
      break;
    case Format::Mask32:
      source = MakeSource(img, 32, hp, MaskFetch<4>{nullptr, r, g, b});
      break;
    case Format::Rle8:
      source = std::make_unique<RleSource<8>>(img, lp, hp);
      break;
    case Format::Rle4:
      source = std::make_unique<RleSource<4>>(img, lp, hp);
      break;
  }

  auto destRow = [&](i64 r) {
    return surface.pixels + (ay.destStart + ay.visibleFrom + r) * surface.stride + (ax.destStart + ax.visibleFrom);
  };
  auto memoryRow = [&](i64 pictureRow) { return topDown ? pictureRow : height - 1 - pictureRow; };
  const i64 rows = ay.visibleTo - ay.visibleFrom;
  // Memory order: a bottom-up picture stores its bottom row first. The
  // destination rows, and the rows within each, are walked so that the
  // memory rows they need rise, as run-length decoding needs.
  const bool forward = ay.flip != topDown;

  if (hp.mode == AxisMode::Nearest && vp.mode == AxisMode::Nearest) {
    // Growing or equal size: plain copies, no sums.
    for (i64 step = 0; step < rows; ++step) {
      const i64 r = forward ? step : rows - 1 - step;
      if (vp.rows[r].topWeight != 0) source->Gather(memoryRow(vp.rows[r].top), destRow(r));
    }
    return static_cast<int>(std::min<i64>(linesInPicture, std::numeric_limits<int>::max()));
  }

  const std::size_t columns = hp.totals.size();
  // Exact division by each pixel's weight total (see the top of the file).
  // Row totals take only a few distinct values, so the reciprocals are kept
  // per row total.
  struct Divisors {
    i64 rowTotal;
    std::vector<u64> reciprocal;
    std::vector<u32> full;
  };
  std::vector<Divisors> divisors;
  auto divisorsFor = [&](i64 rowTotal) -> const Divisors& {
    for (const Divisors& d : divisors)
      if (d.rowTotal == rowTotal) return d;
    Divisors d{rowTotal, std::vector<u64>(columns), std::vector<u32>(columns)};
    for (std::size_t i = 0; i < columns; ++i) {
      const u64 total = static_cast<u64>(hp.totals[i] * rowTotal);
      d.full[i] = static_cast<u32>(total);
      d.reciprocal[i] = ((u64{1} << kReciprocalShift) + total - 1) / total;
    }
    divisors.push_back(std::move(d));
    return divisors.back();
  };

  std::vector<Lanes> lastRow(columns);
  std::vector<Lanes> acc(columns);
  i64 cachedRow = -1;
  bool cachedPresent = false;
  // Interior rows are summed per source column first and weighted once per
  // destination row; sample plans are too sparse for that and take each row
  // through the horizontal pass.
  const bool sumColumns = hp.mode != AxisMode::Samples;
  std::vector<u64> columnSums(sumColumns ? static_cast<std::size_t>(hp.hi - hp.lo) : 0);
  i64 pending = 0;
  bool any = false;

  auto weighted = [&](i64 row, u32 weight) {
    if (weight == 0) return;
    const i64 m = memoryRow(row);
    if (m != cachedRow) {
      cachedPresent = source->Produce(m, &lastRow.data()->v);
      cachedRow = m;
    }
    if (!cachedPresent) return;
    any = true;
    for (std::size_t i = 0; i < columns; ++i) acc[i].v = MulAdd32(acc[i].v, lastRow[i].v, weight);
  };
  auto flush = [&] {
    if (pending == 0) return;
    HorizontalSums(columnSums.data(), hp, vp.unit, &acc.data()->v);
    std::fill(columnSums.begin(), columnSums.end(), 0);
    pending = 0;
  };
  // Interior rows [m, m + count) in memory order.
  auto interior = [&](i64 m, i64 count) {
    if (!sumColumns) {
      for (i64 n = 0; n < count; ++n) weighted(topDown ? m + n : height - 1 - (m + n), vp.unit);
      return;
    }
    while (count > 0) {
      const i64 n = std::min(count, kChunk - pending);
      const i64 present = source->AccumulateRows(m, n, columnSums.data());
      any = any || present > 0;
      pending += present;
      if (pending == kChunk) flush();
      m += n;
      count -= n;
    }
  };

  for (i64 step = 0; step < rows; ++step) {
    const i64 r = forward ? step : rows - 1 - step;
    const RowPlan& plan = vp.rows[r];
    any = false;
    std::fill(acc.begin(), acc.end(), Lanes{_mm_setzero_si128()});
    if (topDown) {
      weighted(plan.top, plan.topWeight);
      interior(plan.from, plan.to - plan.from);
      for (std::size_t n = plan.sampleFrom; n < plan.sampleTo; ++n) interior(vp.samples[n], 1);
      weighted(plan.bottom, plan.bottomWeight);
    } else {
      weighted(plan.bottom, plan.bottomWeight);
      interior(height - plan.to, plan.to - plan.from);
      for (std::size_t n = plan.sampleTo; n > plan.sampleFrom; --n) interior(height - 1 - vp.samples[n - 1], 1);
      weighted(plan.top, plan.topWeight);
    }
    flush();
    if (!any) continue;

    const Divisors& div = divisorsFor(plan.total);
    std::uint32_t* out = destRow(r);
    for (std::size_t i = 0; i < columns; ++i) {
      alignas(16) u32 lane[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lane), acc[i].v);
      const u32 got = lane[3];
      if (got == 0) continue;
      u32 b, g, rr;
      if (got == div.full[i]) {
        const u64 half = got / 2;
        const u64 m = div.reciprocal[i];
        b = static_cast<u32>(((lane[0] + half) * m) >> kReciprocalShift);
        g = static_cast<u32>(((lane[1] + half) * m) >> kReciprocalShift);
        rr = static_cast<u32>(((lane[2] + half) * m) >> kReciprocalShift);
      } else {
        // Part of the pixel's sources are absent: average what arrived.
        b = (lane[0] + got / 2) / got;
        g = (lane[1] + got / 2) / got;
        rr = (lane[2] + got / 2) / got;
      }
      out[i] = (rr << 16) | (g << 8) | b;
    }
  }
  return static_cast<int>(std::min<i64>(linesInPicture, std::numeric_limits<int>::max()));
}

}  // namespace

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop, std::size_t cbBits) {
  if (!gdi_internal::IsLiveDC(dc) || bits == nullptr || info == nullptr) return 0;
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  try {
    return Render(dc->surface, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                  static_cast<const std::uint8_t*>(bits), *info, cbBits);
  } catch (const std::bad_alloc&) {
    // A picture too large to plan for draws nothing.
    return 0;
  }
}
