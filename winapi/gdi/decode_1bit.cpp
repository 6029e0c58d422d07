// Uncompressed 1 bit per pixel, the leftmost pixel in a byte's high bit.
//
// Whole rows sum by counting. Each byte of a row adds its eight bits, through
// a table, to eight byte-wide counters, one per source column; once the rows
// are counted, a destination column's count of set pixels is its weighted
// sum of counters, and its colour sum is ones * colour 1 + (weight - ones) *
// colour 0: the same integers as adding pixel by pixel, for a fraction of
// the work.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"

namespace gdi_stretch {
namespace {

inline u32 Bit(const std::uint8_t* row, i64 x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Byte k of entry v, in memory order, is pixel k of the byte v: 0 or 1.
const std::array<u64, 256>& BitsToCounters() {
  static const std::array<u64, 256> table = [] {
    std::array<u64, 256> t{};
    for (u32 v = 0; v < 256; ++v) {
      std::uint8_t bytes[8];
      for (int k = 0; k < 8; ++k) bytes[k] = static_cast<std::uint8_t>((v >> (7 - k)) & 1);
      std::memcpy(&t[v], bytes, 8);
    }
    return t;
  }();
  return table;
}

// kKeep[k] keeps the first k bytes of a word in memory order.
constexpr std::array<u64, 9> kKeep = [] {
  std::array<u64, 9> t{};
  for (int k = 1; k <= 8; ++k) {
    const u64 ones = k == 8 ? ~u64{0} : (u64{1} << (8 * k)) - 1;
    t[k] = std::endian::native == std::endian::little ? ones : ~u64{0} << (64 - 8 * k);
  }
  return t;
}();

// A word's bytes summed in pairs, into four 16-bit lanes.
inline u64 BytePairs(u64 v) { return (v & 0x00FF00FF00FF00FFull) + ((v >> 8) & 0x00FF00FF00FF00FFull); }

// The sum of n > 0 byte counters from p, sixteen at a step. A destination
// column's run is mostly under sixteen source columns, so this is one step
// without a loop's branches; it was a large share of drawing a row. The
// reads pass the run's end by up to 15 bytes, which the counters leave room
// for.
inline u32 SumCounters(const std::uint8_t* p, i64 n) {
  u32 sum = 0;
  for (;; p += 16, n -= 16) {
    u64 lo, hi;
    std::memcpy(&lo, p, 8);
    std::memcpy(&hi, p + 8, 8);
    lo &= kKeep[std::min<i64>(n, 8)];
    hi &= kKeep[std::clamp<i64>(n - 8, 0, 8)];
    // Each lane holds at most 4 * 255, their total at most 4080: no carry.
    const u64 pairs = BytePairs(lo) + BytePairs(hi);
    sum += static_cast<u32>((pairs * 0x0001000100010001ull) >> 48);
    if (n <= 16) return sum;
  }
}

struct Bilevel {
  static constexpr i64 kBits = 1;
  ColourTable lut;

  u64 Pixel(const std::uint8_t* row, i64 x) const { return lut[Bit(row, x)]; }

  class Summer {
   public:
    Summer(const Bilevel& format, const HorizontalPlan& plan) : unit_(plan.unit) {
      usable_ = plan.mode != AxisMode::Samples;
      firstByte_ = plan.lo >> 3;
      lastByte_ = (plan.hi + 7) >> 3;
      const i64 base = firstByte_ * 8;
      for (const ColumnPlan& c : plan.columns) {
        columns_.push_back(Column{c.edgeL - base, c.edgeR - base, c.runStart - base, c.runLen, c.weightL, c.weightR});
        weights_.push_back(c.weightL + c.weightR + plan.unit * static_cast<u32>(c.runLen));
      }
      // Two words of room past the last counter for the sixteen-byte reads.
      counters_.assign(static_cast<std::size_t>(lastByte_ - firstByte_) + 2, 0);
      ones_.resize(columns_.size());
      zero_ = format.lut[0];
      one_ = format.lut[1];
    }

    bool Usable() const { return usable_; }
    // A counter per byte of the columns, and per destination column its
    // plan and sums.
    static std::size_t BytesFor(const HorizontalPlan& plan) {
      return static_cast<std::size_t>((plan.hi - plan.lo) / 8 + 2) * 8 + plan.columns.size() * 64;
    }

    // `rows` whole rows from `first`, `stride` bytes apart.
    void Add(const std::uint8_t* first, i64 stride, i64 rows, u32 rowWeight, Lanes* acc) {
      const std::array<u64, 256>& spread = BitsToCounters();
      const i64 bytes = lastByte_ - firstByte_;
      std::fill(ones_.begin(), ones_.end(), 0);
      // Counters hold up to 255 rows.
      for (i64 r0 = 0; r0 < rows; r0 += 255) {
        const i64 r1 = std::min(rows, r0 + 255);
        u64* counters = counters_.data();
        i64 r = r0;
        // Four rows at a time: one read-modify-write of the counters for
        // four bytes. A byte counter gains at most 4, so no carry crosses
        // into its neighbour.
        for (; r + 4 <= r1; r += 4) {
          const std::uint8_t* a = first + r * stride + firstByte_;
          const std::uint8_t *b = a + stride, *c = b + stride, *d = c + stride;
          for (i64 k = 0; k < bytes; ++k) counters[k] += spread[a[k]] + spread[b[k]] + spread[c[k]] + spread[d[k]];
        }
        for (; r < r1; ++r) {
          const std::uint8_t* row = first + r * stride + firstByte_;
          for (i64 k = 0; k < bytes; ++k) counters[k] += spread[row[k]];
        }
        Count();
      }
      const u32 rowCount = static_cast<u32>(rows);
      // rowWeight * (set * colour 1 + clear * colour 0), as two weighted
      // colours: the same sums modulo 2^32, without taking the colours apart
      // lane by lane for every column.
      const Lanes one = Widen(one_), zero = Widen(zero_);
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const u32 set = ones_[i];
        const u32 clear = weights_[i] * rowCount - set;
        acc[i] = MulAdd(MulAdd(acc[i], one, set * rowWeight), zero, clear * rowWeight);
      }
    }

   private:
    // Adds each destination column's weighted count of set pixels into
    // ones_, and clears the counters.
    void Count() {
      const auto* counts = reinterpret_cast<const std::uint8_t*>(counters_.data());
      const u32 unit = unit_;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        u32 n = c.weightL * counts[c.edgeL] + c.weightR * counts[c.edgeR];
        if (c.runLen > 0) n += unit * SumCounters(counts + c.run, c.runLen);
        ones_[i] += n;
      }
      std::fill(counters_.begin(), counters_.end(), 0);
    }

    struct Column {
      i64 edgeL, edgeR, run, runLen;  // counter indices
      u32 weightL, weightR;
    };
    std::vector<Column> columns_;
    std::vector<u32> weights_;  // a column's weight total within the picture
    std::vector<u32> ones_;
    std::vector<u64> counters_;  // one byte per source column from firstByte_ * 8
    i64 firstByte_ = 0, lastByte_ = 0;
    u32 unit_;
    u64 zero_ = 0, one_ = 0;
    bool usable_ = true;
  };
};

}  // namespace

std::unique_ptr<RowDecoder> MakeBilevelDecoder(const ColourTable& lut, const Image& img, i64 lo, i64 hi) {
  return MakeUncompressed(img, lo, hi, Bilevel{lut});
}

}  // namespace gdi_stretch
