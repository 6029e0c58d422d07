// Uncompressed 4 bits per pixel, the leftmost pixel in a byte's high nibble.
//
// Whole rows sum a byte at a time: a table gives each byte's two pixels
// summed, so the whole bytes under a destination column's run cost one
// lookup each; the nibbles at its ends and its edge pixels go one by one.
#include <vector>

#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"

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
      i64 longest = 1;
      for (const ColumnPlan& c : plan.columns) {
        longest = std::max(longest, c.runLen);
        const i64 end = c.runStart + c.runLen;
        Column col{};
        col.edgeL = c.edgeL;
        col.edgeR = c.edgeR;
        col.weightL = c.weightL;
        col.weightR = c.weightR;
        // The run: a low nibble first when it starts inside a byte, whole
        // bytes, and a high nibble last when it ends inside one.
        i64 x = c.runStart;
        col.lead = x >> 1;
        if (c.runLen > 0 && (x & 1) != 0) {
          col.leadMask = ~u64{0};
          ++x;
        }
        col.from = x >> 1;
        col.to = std::max(x, end) >> 1;
        col.trail = col.to;
        if (c.runLen > 0 && end > x && (end & 1) != 0) col.trailMask = ~u64{0};
        if (col.trailMask == 0) col.trail = col.lead;
        columns_.push_back(col);
      }
      // Column sums stay within 16-bit lanes below 32768 for the weighting:
      // at most 128 pixels per lane between flushes.
      usable_ = usable_ && longest <= 128;
      rowsPerFlush_ = std::max<i64>(1, 128 / longest);
      sums_.resize(columns_.size());
      for (u32 b = 0; b < 256; ++b) pairs_[b] = format.lut[b >> 4] + format.lut[b & 15];
    }

    bool Usable() const { return usable_; }

    void Add(const std::uint8_t* first, i64 stride, i64 rows, u64 /*have*/, u32 rowWeight, Lanes* acc) {
      const std::size_t n = columns_.size();
      const Column* cols = columns_.data();
      const u64* lut = lut_.data();
      const u64* pairs = pairs_.data();
      for (i64 r0 = 0; r0 < rows; r0 += rowsPerFlush_) {
        const i64 r1 = std::min(rows, r0 + rowsPerFlush_);
        std::fill(sums_.begin(), sums_.end(), Sums{});
        Sums* sums = sums_.data();
        for (i64 r = r0; r < r1; ++r) {
          const std::uint8_t* row = first + r * stride;
          for (std::size_t i = 0; i < n; ++i) {
            const Column& c = cols[i];
            u64 run = (lut[row[c.lead] & 15] & c.leadMask) + (lut[row[c.trail] >> 4] & c.trailMask);
            for (i64 b = c.from; b < c.to; ++b) run += pairs[row[b]];
            sums[i].run += run;
            sums[i].left += lut[Nibble(row, c.edgeL)];
            sums[i].right += lut[Nibble(row, c.edgeR)];
          }
        }
        for (std::size_t i = 0; i < n; ++i) {
          const Column& c = cols[i];
          const Lanes h = gdi_stretch::Add(Weigh2(sums[i].run, unit_, 0, 0),
                                           Weigh2(sums[i].left, c.weightL, sums[i].right, c.weightR));
          acc[i] = MulAdd(acc[i], h, rowWeight);
        }
      }
    }

   private:
    struct Column {
      i64 edgeL, edgeR;
      i64 lead, trail;  // bytes of a run's odd first and last nibble
      u64 leadMask = 0, trailMask = 0;
      i64 from, to;  // whole bytes of the run
      u32 weightL, weightR;
    };
    struct Sums {
      u64 run = 0, left = 0, right = 0;
    };
    ColourTable lut_;
    std::vector<Column> columns_;
    std::vector<Sums> sums_;
    std::array<u64, 256> pairs_;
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
