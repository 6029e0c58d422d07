// The resampler (see resample.h).
//
// Each source row needed is decoded once. The interior rows of a destination
// row share one weight: their pixels are added per source column (up to 128
// rows at a time, within the spread pixels' 16-bit lanes) and the sums go
// through the horizontal pass once. The two edge rows, which a destination
// row may share with its neighbour, are summed horizontally on their own
// (and kept for the neighbour) and added with their weights. A decoder
// whose bytes hold several pixels may instead sum whole rows per
// destination column itself (RowDecoder::AddSummedRows). When neither axis
// shrinks the pixels are copied.
//
// The result is the accumulated sum divided by the weight total, rounded to
// nearest with halves rounding up, by a precomputed reciprocal. A destination
// pixel that got part of its weight is averaged over what arrived; one that
// got none keeps its old value.
#include "winapi/gdi/resample.h"

#include <algorithm>
#include <vector>

#include "winapi/gdi/simd.h"

namespace gdi_stretch {
namespace {

// Rows whose pixels one column sum holds: 128 * 255 stays below 32768, so
// that the lanes can be weighted as signed 16-bit values.
constexpr i64 kChunk = 128;
// Every weighted sum is below 2^30 (see plan.h), which keeps the reciprocal
// exact.
constexpr int kReciprocalShift = 55;

// One decoded row (lanes up to 255) summed into each destination column.
void HorizontalRow(const u64* row, const HorizontalPlan& plan, Lanes* out) {
  const u64* base = row - plan.lo;
  const std::size_t count = plan.columns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnPlan& c = plan.columns[i];
    Lanes h = Weigh2(base[c.edgeL], c.weightL, base[c.edgeR], c.weightR);
    const u64* p = base + c.runStart;
    for (i64 left = c.runLen; left > 0;) {
      const i64 n = std::min(left, kChunk);
      u64 s = 0;
      for (i64 k = 0; k < n; ++k) s += p[k];
      h = Add(h, Weigh2(s, plan.unit, 0, 0));
      p += n;
      left -= n;
    }
    out[i] = h;
  }
}

// One row's samples (lanes up to 255) summed into each destination column.
void HorizontalSamples(const u64* picked, const HorizontalPlan& plan, Lanes* out) {
  const std::size_t count = plan.totals.size();
  for (std::size_t i = 0; i < count; ++i) {
    const u64* p = picked + i * kSamples;
    u64 s = 0;
    for (u32 t = 0; t < plan.sampleCount[i]; ++t) s += p[t];
    out[i] = Widen(s);
  }
}

// The horizontal pass over column sums of several rows (lanes up to
// kChunk * 255): adds each destination column's weighted sum, times the
// rows' weight, into `acc`.
void HorizontalSums(const u64* columns, const HorizontalPlan& plan, u32 rowWeight, Lanes* acc) {
  const u64* base = columns - plan.lo;
  const std::size_t count = plan.columns.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnPlan& c = plan.columns[i];
    Lanes run = ZeroLanes();
    const u64* p = base + c.runStart;
    for (i64 n = 0; n < c.runLen; ++n) run = Add(run, Widen(p[n]));
    const Lanes h = MulAdd(Weigh2(base[c.edgeL], c.weightL, base[c.edgeR], c.weightR), run, plan.unit);
    acc[i] = MulAdd(acc[i], h, rowWeight);
  }
}

// Exact division by each pixel's weight total. Row totals take only a few
// distinct values, so the reciprocals are kept per row total.
class Divisors {
 public:
  explicit Divisors(const std::vector<i64>& columnTotals) : columnTotals_(columnTotals) {}

  struct Row {
    i64 rowTotal;
    std::vector<u64> reciprocal;
    std::vector<u32> full;
  };

  const Row& For(i64 rowTotal) {
    for (const Row& d : rows_)
      if (d.rowTotal == rowTotal) return d;
    const std::size_t n = columnTotals_.size();
    Row d{rowTotal, std::vector<u64>(n), std::vector<u32>(n)};
    for (std::size_t i = 0; i < n; ++i) {
      const u64 total = static_cast<u64>(columnTotals_[i] * rowTotal);
      d.full[i] = static_cast<u32>(total);
      d.reciprocal[i] = ((u64{1} << kReciprocalShift) + total - 1) / total;
    }
    rows_.push_back(std::move(d));
    return rows_.back();
  }

 private:
  const std::vector<i64>& columnTotals_;
  std::vector<Row> rows_;
};

void WriteAverages(const std::vector<Lanes>& acc, const Divisors::Row& div, std::uint32_t* out) {
  const std::size_t columns = acc.size();
  for (std::size_t i = 0; i < columns; ++i) {
    u32 lane[4];
    Store(acc[i], lane);
    const u32 got = lane[3];
    if (got == 0) continue;
    u32 b, g, r;
    if (got == div.full[i]) {
      const u64 half = got / 2;
      const u64 m = div.reciprocal[i];
      b = static_cast<u32>(((lane[0] + half) * m) >> kReciprocalShift);
      g = static_cast<u32>(((lane[1] + half) * m) >> kReciprocalShift);
      r = static_cast<u32>(((lane[2] + half) * m) >> kReciprocalShift);
    } else {
      // Part of the pixel's sources are absent: average what arrived.
      b = (lane[0] + got / 2) / got;
      g = (lane[1] + got / 2) / got;
      r = (lane[2] + got / 2) / got;
    }
    out[i] = (r << 16) | (g << 8) | b;
  }
}

// Growing or equal size on both axes: plain copies.
void Copy(RowDecoder& decoder, const HorizontalPlan& hp, const VerticalPlan& vp, const Placement& at, i64 rowFrom,
          i64 rowTo) {
  const i64 rows = rowTo - rowFrom;
  const bool forward = at.flipY != at.topDown;
  // The columns inside the picture, [first, last).
  std::size_t first = 0, last = hp.columns.size();
  while (first < last && hp.columns[first].weightL == 0) ++first;
  while (last > first && hp.columns[last - 1].weightL == 0) --last;
  std::vector<i64> xs;
  for (std::size_t i = first; i < last; ++i) xs.push_back(hp.columns[i].edgeL);
  for (i64 step = 0; step < rows; ++step) {
    const i64 r = forward ? rowFrom + step : rowTo - 1 - step;
    const RowPlan& plan = vp.rows[r];
    if (plan.topWeight == 0) continue;
    const i64 m = at.topDown ? plan.top : at.height - 1 - plan.top;
    decoder.CopyRow(m, xs.data(), xs.size(), at.origin + r * at.stride + first);
  }
}

}  // namespace

i64 FirstMemoryRow(const VerticalPlan& vp, const Placement& at, i64 rowFrom, i64 rowTo) {
  i64 first = at.height;
  for (i64 r = rowFrom; r < rowTo; ++r) {
    const RowPlan& plan = vp.rows[r];
    // The picture rows the plan can ask for, [low, high].
    i64 low = plan.top, high = plan.top;
    if (vp.mode == AxisMode::Area) high = plan.bottom;
    if (vp.mode == AxisMode::Samples) {
      if (plan.sampleFrom == plan.sampleTo) continue;
      low = vp.samples[plan.sampleFrom];
      high = vp.samples[plan.sampleTo - 1];
    }
    first = std::min(first, at.topDown ? low : at.height - 1 - high);
  }
  return std::clamp<i64>(first, 0, at.height);
}

void Resample(RowDecoder& decoder, const HorizontalPlan& hp, const VerticalPlan& vp, const Placement& at, i64 rowFrom,
              i64 rowTo) {
  if (hp.mode == AxisMode::Nearest && vp.mode == AxisMode::Nearest) {
    Copy(decoder, hp, vp, at, rowFrom, rowTo);
    return;
  }
  const std::size_t columns = hp.totals.size();
  const i64 rows = rowTo - rowFrom;
  const bool topDown = at.topDown;
  const i64 height = at.height;
  auto memoryRow = [&](i64 pictureRow) { return topDown ? pictureRow : height - 1 - pictureRow; };
  // Memory order: a bottom-up picture stores its bottom row first. The
  // destination rows, and the rows within each, are walked so that the
  // memory rows they need rise, as run-length decoding needs.
  const bool forward = at.flipY != topDown;
  const bool sampled = hp.mode == AxisMode::Samples;
  const std::size_t span = static_cast<std::size_t>(hp.hi - hp.lo);

  Divisors divisors(hp.totals);
  std::vector<Lanes> edgeRow(columns);
  std::vector<Lanes> acc(columns);
  // The row buffers are made at their first use: a decoder that sums rows
  // itself needs neither.
  std::vector<u64> decoded;
  i64 edgeMemoryRow = -1;
  bool edgePresent = false;
  // Interior rows are summed per source column first and weighted once per
  // destination row; sample plans are too sparse for that and take each row
  // through the horizontal pass.
  std::vector<u64> columnSums;
  i64 pending = 0;
  bool any = false;
  bool summedAny = false;  // the decoder summed rows of this destination row itself

  auto weighted = [&](i64 row, u32 weight) {
    if (weight == 0) return;
    const i64 m = memoryRow(row);
    if (!sampled && decoder.AddSummedRows(m, 1, hp, weight, acc.data()) == 1) {
      any = true;
      summedAny = true;
      return;
    }
    if (m != edgeMemoryRow) {
      edgeMemoryRow = m;
      if (decoded.empty()) decoded.resize(sampled ? hp.samples.size() : span);
      if (sampled) {
        edgePresent = decoder.PickRow(m, hp.samples.data(), hp.samples.size(), decoded.data());
        if (edgePresent) HorizontalSamples(decoded.data(), hp, edgeRow.data());
      } else {
        edgePresent = decoder.ReadRow(m, decoded.data());
        if (edgePresent) HorizontalRow(decoded.data(), hp, edgeRow.data());
      }
    }
    if (!edgePresent) return;
    any = true;
    for (std::size_t i = 0; i < columns; ++i) acc[i] = MulAdd(acc[i], edgeRow[i], weight);
  };
  auto flush = [&] {
    if (pending == 0) return;
    HorizontalSums(columnSums.data(), hp, vp.unit, acc.data());
    std::fill(columnSums.begin(), columnSums.end(), 0);
    pending = 0;
  };
  // Interior rows [m, m + count) in memory order.
  auto interior = [&](i64 m, i64 count) {
    if (sampled) {
      for (i64 n = 0; n < count; ++n) weighted(topDown ? m + n : height - 1 - (m + n), vp.unit);
      return;
    }
    const i64 summed = decoder.AddSummedRows(m, count, hp, vp.unit, acc.data());
    any = any || summed > 0;
    summedAny = summedAny || summed > 0;
    m += summed;
    count -= summed;
    if (count > 0 && columnSums.empty()) columnSums.resize(span);
    while (count > 0) {
      const i64 n = std::min(count, kChunk - pending);
      const i64 present = decoder.AddRows(m, n, columnSums.data());
      any = any || present > 0;
      pending += present;
      if (pending == kChunk) flush();
      m += n;
      count -= n;
    }
  };

  for (i64 step = 0; step < rows; ++step) {
    const i64 r = forward ? rowFrom + step : rowTo - 1 - step;
    const RowPlan& plan = vp.rows[r];
    any = false;
    summedAny = false;
    std::fill(acc.begin(), acc.end(), ZeroLanes());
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
    if (summedAny) decoder.FinishSummedRows(acc.data());
    if (any) WriteAverages(acc, divisors.For(plan.total), at.origin + r * at.stride);
  }
}

}  // namespace gdi_stretch
