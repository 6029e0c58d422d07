// Uncompressed 4 bits per pixel, the leftmost pixel in a byte's high nibble.
//
// Whole rows sum a byte at a time: a table gives each byte's two pixels
// summed, and each byte's sum goes into its column of sums, one lookup a
// byte. Where a destination column needs one pixel of a byte on its own (an
// edge pixel, or a run that starts or ends inside the byte), the byte's low
// pixel is summed apart as well, and its high pixel is the difference.
// Where the CPU can, nibble_sums.cpp sums 16 or 32 bytes at a step instead.
#include <vector>

#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"
#include "winapi/gdi/nibble_sums.h"

namespace gdi_stretch {
namespace {

inline u32 Nibble(const std::uint8_t* row, i64 x) {
  const u32 byte = row[x >> 1];
  return (x & 1) != 0 ? byte & 15 : byte >> 4;
}

struct Nibbles {
  static constexpr i64 kBits = 4;
  ColourTable lut;

  u64 Pixel(const std::uint8_t* row, i64 x) const { return lut[Nibble(row, x)]; }

  // Two pixels a byte: whole bytes without the per-pixel shift.
  template <int N>
  void Add(const std::uint8_t* const* rows, i64 from, i64 to, u64* out) const {
    i64 x = from;
    if (x % 2 != 0) {
      AddEachPixel<N>(*this, rows, x, x + 1, out);
      ++x;
    }
    for (; x + 2 <= to; x += 2) {
      u64 high = 0, low = 0;
      for (int r = 0; r < N; ++r) {
        const u32 byte = rows[r][x / 2];
        high += lut[byte >> 4];
        low += lut[byte & 15];
      }
      out[x] += high;
      out[x + 1] += low;
    }
    AddEachPixel<N>(*this, rows, x, to, out);
  }

  class Summer {
   public:
    Summer(const Nibbles& format, const HorizontalPlan& plan) : lut_(format.lut), unit_(plan.unit) {
      usable_ = plan.mode != AxisMode::Samples;
      if (!usable_) return;
      firstByte_ = plan.lo >> 1;
      const i64 lastByte = (plan.hi + 1) >> 1;
      const i64 bytes = lastByte - firstByte_;
      // Which bytes need their low pixel apart: those holding an edge, the
      // ends of a run, or a pixel past the columns.
      std::vector<char> apart(static_cast<std::size_t>(bytes), 0);
      auto single = [&](i64 x) { apart[static_cast<std::size_t>((x >> 1) - firstByte_)] = 1; };
      i64 longest = 1;
      for (const ColumnPlan& c : plan.columns) {
        longest = std::max(longest, c.runLen);
        single(c.edgeL);
        single(c.edgeR);
        // A run's end pixel that shares its byte with a pixel outside it.
        if (c.runLen > 0 && (c.runStart & 1) != 0) single(c.runStart);
        if (c.runLen > 0 && ((c.runStart + c.runLen) & 1) != 0) single(c.runStart + c.runLen - 1);
      }
      if ((plan.hi & 1) != 0) apart.back() = 1;
      index_.assign(static_cast<std::size_t>(bytes), 0);
      for (i64 b = 0; b < bytes; ++b) {
        if (!apart[static_cast<std::size_t>(b)]) continue;
        index_[static_cast<std::size_t>(b)] = static_cast<u32>(apartBytes_.size());
        apartBytes_.push_back(b);
      }
      for (const ColumnPlan& c : plan.columns) {
        Column col{};
        col.edgeL = c.edgeL - 2 * firstByte_;
        col.edgeR = c.edgeR - 2 * firstByte_;
        col.weightL = c.weightL;
        col.weightR = c.weightR;
        // The run: a pixel alone at each end that lies inside a byte, whole
        // bytes between.
        i64 from = c.runStart - 2 * firstByte_, end = from + c.runLen;
        col.lead = col.trail = -1;
        if (c.runLen > 0 && (from & 1) != 0) col.lead = from++;
        if (end > from && (end & 1) != 0) col.trail = --end;
        col.from = from >> 1;
        col.to = std::max(from, end) >> 1;
        columns_.push_back(col);
      }
      // A run's column sum stays within its 16-bit lanes: at most 257
      // pixels of 255 per lane between flushes. Fewer flushes matter: each
      // weighs every destination column. (A pixel alone stays below 32768,
      // as its weighting needs.)
      usable_ = longest <= 128;
      rowsPerFlush_ = std::max<i64>(1, std::min<i64>(64, 257 / longest));
      pairSums_.resize(static_cast<std::size_t>(bytes));
      lowSums_.resize(apartBytes_.size());
      for (u32 b = 0; b < 256; ++b) pairs_[b] = format.lut[b >> 4] + format.lut[b & 15];
      wide_ = CanSumNibbleRows();
      if (wide_) {
        lowsAll_.resize(static_cast<std::size_t>(bytes));
        for (int i = 0; i < 16; ++i) {
          blue_[i] = static_cast<std::uint8_t>(format.lut[i]);
          green_[i] = static_cast<std::uint8_t>(format.lut[i] >> 16);
          red_[i] = static_cast<std::uint8_t>(format.lut[i] >> 32);
        }
      }
    }

    bool Usable() const { return usable_; }
    // Per byte of the columns: its flag, index and two sums; per
    // destination column its plan and edge sums.
    static std::size_t BytesFor(const HorizontalPlan& plan) {
      if (plan.mode == AxisMode::Samples) return 0;
      return static_cast<std::size_t>((plan.hi - plan.lo) / 2 + 1) * 29 + plan.columns.size() * 80;
    }

    void Add(const std::uint8_t* first, i64 stride, i64 rows, u32 rowWeight, Lanes* acc) {
      // A row alone is mostly an edge row, which the destination rows on
      // both sides of it ask for with their own weights: sum it once.
      if (rows == 1) {
        if (first != edgeRow_) {
          edgeSums_.resize(columns_.size());
          const std::uint8_t* row = first + firstByte_;
          for (std::size_t i = 0; i < columns_.size(); ++i) edgeSums_[i] = HorizontalOfRow(row, i);
          edgeRow_ = first;
        }
        for (std::size_t i = 0; i < columns_.size(); ++i) acc[i] = MulAdd(acc[i], edgeSums_[i], rowWeight);
        return;
      }
      AddRows(first, stride, rows, rowWeight, acc);
    }

   private:
    // Sums the rows and adds them into acc.
    void AddRows(const std::uint8_t* first, i64 stride, i64 rows, u32 rowWeight, Lanes* acc) {
      const u64* lut = lut_.data();
      const u64* pairs = pairs_.data();
      const std::size_t bytes = pairSums_.size();
      const std::size_t singles = apartBytes_.size();
      const i64* apart = apartBytes_.data();
      for (i64 r0 = 0; r0 < rows; r0 += rowsPerFlush_) {
        const i64 r1 = std::min(rows, r0 + rowsPerFlush_);
        if (wide_) {
          AddWide(first + r0 * stride + firstByte_, stride, r1 - r0);
          Flush(rowWeight, acc);
          continue;
        }
        std::fill(pairSums_.begin(), pairSums_.end(), 0);
        std::fill(lowSums_.begin(), lowSums_.end(), 0);
        u64* sums = pairSums_.data();
        u64* lows = lowSums_.data();
        i64 r = r0;
        // Four rows at a time: one read-modify-write of a sum for four bytes.
        for (; r + 4 <= r1; r += 4) {
          const std::uint8_t* a = first + r * stride + firstByte_;
          const std::uint8_t *b = a + stride, *c = b + stride, *d = c + stride;
          for (std::size_t k = 0; k < bytes; ++k) sums[k] += pairs[a[k]] + pairs[b[k]] + pairs[c[k]] + pairs[d[k]];
          for (std::size_t k = 0; k < singles; ++k) {
            const i64 at = apart[k];
            lows[k] += lut[a[at] & 15] + lut[b[at] & 15] + lut[c[at] & 15] + lut[d[at] & 15];
          }
        }
        for (; r < r1; ++r) {
          const std::uint8_t* a = first + r * stride + firstByte_;
          for (std::size_t k = 0; k < bytes; ++k) sums[k] += pairs[a[k]];
          for (std::size_t k = 0; k < singles; ++k) lows[k] += lut[a[apart[k]] & 15];
        }
        Flush(rowWeight, acc);
      }
    }

    // The rows' sums of every byte, and of every byte's low pixel, many
    // bytes at a step and the last few bytes one by one.
    void AddWide(const std::uint8_t* first, i64 stride, i64 rows) {
      u64* sums = pairSums_.data();
      u64* lows = lowsAll_.data();
      const std::size_t bytes = pairSums_.size();
      std::size_t k = static_cast<std::size_t>(
          SumNibbleRows(first, stride, rows, static_cast<i64>(bytes), blue_, green_, red_, sums, lows));
      for (; k < bytes; ++k) {
        u64 pair = 0, low = 0;
        for (i64 r = 0; r < rows; ++r) {
          const u32 byte = first[r * stride + static_cast<i64>(k)];
          pair += pairs_[byte];
          low += lut_[byte & 15];
        }
        sums[k] = pair;
        lows[k] = low;
      }
      for (std::size_t i = 0; i < apartBytes_.size(); ++i) lowSums_[i] = lows[apartBytes_[i]];
    }

    // One pixel's sum over the rows: the low pixel of its byte as summed
    // apart, or the byte's sum less that.
    u64 Single(i64 x) const {
      const std::size_t b = static_cast<std::size_t>(x >> 1);
      const u64 low = lowSums_[index_[b]];
      return (x & 1) != 0 ? low : pairSums_[b] - low;
    }

    // A destination column's sum over the summed rows, unweighted by row.
    Lanes Horizontal(std::size_t i) const {
      const Column& c = columns_[i];
      const u64* sums = pairSums_.data();
      u64 run = (c.lead >= 0 ? Single(c.lead) : 0) + (c.trail >= 0 ? Single(c.trail) : 0);
      for (i64 b = c.from; b < c.to; ++b) run += sums[b];
      return MulAdd(Weigh2(Single(c.edgeL), c.weightL, Single(c.edgeR), c.weightR), Widen(run), unit_);
    }

    // The same sum for one row, read from its bytes (from firstByte_): a
    // row alone is cheaper looked up byte by byte than summed in wide steps
    // and stored for the columns to read back.
    Lanes HorizontalOfRow(const std::uint8_t* row, std::size_t i) const {
      const Column& c = columns_[i];
      const u64* lut = lut_.data();
      auto pixel = [&](i64 x) {
        const u32 byte = row[x >> 1];
        return lut[(x & 1) != 0 ? byte & 15 : byte >> 4];
      };
      u64 run = (c.lead >= 0 ? pixel(c.lead) : 0) + (c.trail >= 0 ? pixel(c.trail) : 0);
      for (i64 b = c.from; b < c.to; ++b) run += pairs_[row[b]];
      return MulAdd(Weigh2(pixel(c.edgeL), c.weightL, pixel(c.edgeR), c.weightR), Widen(run), unit_);
    }

    void Flush(u32 rowWeight, Lanes* acc) const {
      for (std::size_t i = 0; i < columns_.size(); ++i) acc[i] = MulAdd(acc[i], Horizontal(i), rowWeight);
    }

    struct Column {
      i64 edgeL, edgeR;  // pixels, counted from firstByte_ * 2
      i64 lead, trail;   // a run's pixels alone at its ends, or -1
      i64 from, to;      // whole bytes of the run, counted from firstByte_
      u32 weightL, weightR;
    };
    ColourTable lut_;
    std::array<u64, 256> pairs_;
    std::vector<Column> columns_;
    std::vector<u32> index_;       // per byte: its place among the bytes apart
    std::vector<i64> apartBytes_;  // bytes whose low pixel is summed apart
    std::vector<u64> pairSums_;    // per byte from firstByte_
    std::vector<u64> lowSums_;     // per byte apart
    std::vector<u64> lowsAll_;     // per byte from firstByte_, when summed many at a step
    std::uint8_t blue_[16], green_[16], red_[16];
    bool wide_ = false;
    const std::uint8_t* edgeRow_ = nullptr;  // the single row last summed, whose sums are edgeSums_
    std::vector<Lanes> edgeSums_;
    i64 firstByte_ = 0;
    u32 unit_;
    i64 rowsPerFlush_ = 1;
    bool usable_ = true;
  };
};

}  // namespace

std::unique_ptr<RowDecoder> MakeNibbleDecoder(const ColourTable& lut, const Image& img, i64 lo, i64 hi) {
  return MakeUncompressed(img, lo, hi, Nibbles{lut});
}

}  // namespace gdi_stretch
