// Uncompressed 1 bit per pixel, the leftmost pixel in a byte's high bit.
//
// Whole rows sum by counting. A group of up to fifteen rows is first added
// down the rows into four bit planes of the count (ones, twos, fours,
// eights). Where every destination column's source columns lie within 57
// bits, each column then takes its weighted count of set pixels straight
// from a 64-bit window of each plane: a bit count of the run and a bit of
// each edge. Wider columns go through a table into byte-wide counters, one
// per source column, and take weighted sums of those. Either way a
// destination column's colour sum is ones * colour 1 + (weight - ones) *
// colour 0: the same integers as adding pixel by pixel, for a fraction of
// the work.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"
#include "winapi/gdi/simd.h"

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

// The most source columns one window covers: a 64-bit load from the byte of
// the first, shifted by up to 7 bits, holds the 57 columns from there.
constexpr i64 kWindowColumns = 57;

// Adds one row's 64 bits to four bit planes of a count of at most 15
// (ones, twos, fours, eights), as a binary counter adds, bit by bit.
inline void AddToPlanes(u64 x, u64& ones, u64& twos, u64& fours, u64& eights) {
  const u64 carry1 = ones & x;
  ones ^= x;
  const u64 carry2 = twos & carry1;
  twos ^= carry1;
  eights |= fours & carry2;
  fours ^= carry2;
}

// A destination column's source columns as bits of a window loaded from
// byte `byte` and shifted left by `shift`: the first lands in the top bit.
struct Window {
  i64 byte;
  u32 shift;
  u32 weightL, weightR;
  u32 bitL, bitR;  // where the edges land in the window (any, for an edge of weight 0)
  u64 run;         // the run's mask; 0 for a column without one
};

// Eight bytes from p, the first in the top byte.
inline u64 LoadHighFirst(const std::uint8_t* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Each column's weighted count of set pixels in `planes` bit planes of
// `stride` bytes apart (plane p counting 2^p), times rowWeight, added into
// ones. The planes hold eight readable bytes past every window's start. The
// planes' counts of the run and of each edge are gathered first and
// weighed once.
template <int kPlanes, class Count>
inline void CountWindows(const Window* w, std::size_t columns, const std::uint8_t* planes, i64 stride, u32 unit,
                         u32 rowWeight, u32* ones, Count bits) {
  for (std::size_t i = 0; i < columns; ++i) {
    const Window& c = w[i];
    const std::uint8_t* at = planes + c.byte;
    u32 run = 0, left = 0, right = 0;
#pragma GCC unroll 4
    for (int p = 0; p < kPlanes; ++p) {
      const u64 v = LoadHighFirst(at + p * stride) << c.shift;
      run += bits(v & c.run) << p;
      left += static_cast<u32>((v >> c.bitL) & 1) << p;
      right += static_cast<u32>((v >> c.bitR) & 1) << p;
    }
    ones[i] += (unit * run + c.weightL * left + c.weightR * right) * rowWeight;
  }
}

template <class Count>
inline void CountPlanes(const Window* w, std::size_t columns, const std::uint8_t* planes, i64 stride, int count,
                        u32 unit, u32 rowWeight, u32* ones, Count bits) {
  switch (count) {
    case 1:
      return CountWindows<1>(w, columns, planes, stride, unit, rowWeight, ones, bits);
    case 2:
      return CountWindows<2>(w, columns, planes, stride, unit, rowWeight, ones, bits);
    case 3:
      return CountWindows<3>(w, columns, planes, stride, unit, rowWeight, ones, bits);
    default:
      return CountWindows<4>(w, columns, planes, stride, unit, rowWeight, ones, bits);
  }
}

#if defined(PIXDECK_SSSE3_AT_RUN_TIME) && !defined(__POPCNT__)
// The CPU's own bit count where it has one, chosen at run time: the
// baseline x86-64 build targets none, and the count is most of a column's work.
__attribute__((target("popcnt"))) void CountWindowsPopcnt(const Window* w, std::size_t columns,
                                                          const std::uint8_t* planes, i64 stride, int count, u32 unit,
                                                          u32 rowWeight, u32* ones) {
  CountPlanes(w, columns, planes, stride, count, unit, rowWeight, ones,
              [](u64 x) { return static_cast<u32>(__builtin_popcountll(x)); });
}
#define PIXDECK_POPCNT_AT_RUN_TIME 1
#endif

void CountAllWindows(const Window* w, std::size_t columns, const std::uint8_t* planes, i64 stride, int count, u32 unit,
                     u32 rowWeight, u32* ones) {
#if defined(PIXDECK_POPCNT_AT_RUN_TIME)
  static const bool popcnt = __builtin_cpu_supports("popcnt");
  if (popcnt) return CountWindowsPopcnt(w, columns, planes, stride, count, unit, rowWeight, ones);
#endif
  CountPlanes(w, columns, planes, stride, count, unit, rowWeight, ones, [](u64 x) { return CountOnes(x); });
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
      windowed_ = true;
      for (const ColumnPlan& c : plan.columns) {
        columns_.push_back(Column{c.edgeL - base, c.edgeR - base, c.runStart - base, c.runLen, c.weightL, c.weightR});
        weights_.push_back(c.weightL + c.weightR + plan.unit * static_cast<u32>(c.runLen));
        windowed_ = windowed_ && MakeWindow(columns_.back());
      }
      const std::size_t bytes = static_cast<std::size_t>(lastByte_ - firstByte_);
      if (windowed_) {
        // Four planes of the row's bytes, each with a word of room for the
        // windows that start in its last bytes.
        planeStride_ = static_cast<i64>(bytes) + 8;
        planes_.assign(4 * static_cast<std::size_t>(planeStride_), 0);
      } else {
        windows_.clear();
        // Two words of room past the last counter for the sixteen-byte reads.
        counters_.assign(bytes + 2, 0);
      }
      ones_.resize(columns_.size());
      set_.resize(columns_.size());
      zero_ = format.lut[0];
      one_ = format.lut[1];
    }

    bool Usable() const { return usable_; }
    // A counter per byte of the columns, and per destination column its
    // plan and sums.
    static std::size_t BytesFor(const HorizontalPlan& plan) {
      return static_cast<std::size_t>((plan.hi - plan.lo) / 8 + 2) * 8 + plan.columns.size() * 112;
    }

    // `rows` whole rows from `first`, `stride` bytes apart: their weighted
    // counts go into set_, and acc gets them at Finish.
    void Add(const std::uint8_t* first, i64 stride, i64 rows, u32 rowWeight, Lanes*) {
      pendingWeight_ += static_cast<u32>(rows) * rowWeight;
      if (windowed_) {
        for (i64 r = 0; r < rows; r += kGroup) {
          const i64 n = std::min(kGroup, rows - r);
          const int planes = MakePlanes(first + r * stride + firstByte_, stride, n);
          CountAllWindows(windows_.data(), windows_.size(), planes_.data(), planeStride_, planes, unit_, rowWeight,
                          set_.data());
        }
        return;
      }
      std::fill(ones_.begin(), ones_.end(), 0);
      // Counters hold up to 255 rows: seventeen groups of fifteen.
      for (i64 r0 = 0; r0 < rows; r0 += 255) {
        const i64 r1 = std::min(rows, r0 + 255);
        i64 r = r0;
        for (; r1 - r >= kFewestInGroup; r += kGroup)
          AddGroup(first + r * stride + firstByte_, stride, std::min(kGroup, r1 - r));
        // A few rows (an edge row alone, or what a group left): the table
        // costs less a row than the planes' pass through it.
        const std::array<u64, 256>& spread = BitsToCounters();
        const i64 bytes = lastByte_ - firstByte_;
        u64* counters = counters_.data();
        for (; r < r1; ++r) {
          const std::uint8_t* row = first + r * stride + firstByte_;
          for (i64 k = 0; k < bytes; ++k) counters[k] += spread[row[k]];
        }
        Count();
      }
      for (std::size_t i = 0; i < columns_.size(); ++i) set_[i] += ones_[i] * rowWeight;
    }

    // The weighted counts of every Add since the last Finish into acc, as
    // set * colour 1 + clear * colour 0: weighed row by row or all at once,
    // the same sums modulo 2^32, and no true sum comes near that.
    void Finish(Lanes* acc) {
      if (pendingWeight_ == 0) return;
      const Lanes one = Widen(one_), zero = Widen(zero_);
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const u32 set = set_[i];
        const u32 clear = weights_[i] * pendingWeight_ - set;
        acc[i] = MulAdd(MulAdd(acc[i], one, set), zero, clear);
        set_[i] = 0;
      }
      pendingWeight_ = 0;
    }

   private:
    static constexpr i64 kGroup = 15;
    static constexpr i64 kFewestInGroup = 4;

    struct Column {
      i64 edgeL, edgeR, run, runLen;  // counter indices
      u32 weightL, weightR;
    };

    // The window of a column (indices from firstByte_ * 8); false when its
    // source columns span more than one window holds.
    bool MakeWindow(const Column& c) {
      i64 from = std::numeric_limits<i64>::max(), to = std::numeric_limits<i64>::min();
      auto take = [&](i64 a, i64 b) { from = std::min(from, a), to = std::max(to, b); };
      if (c.weightL > 0) take(c.edgeL, c.edgeL + 1);
      if (c.weightR > 0) take(c.edgeR, c.edgeR + 1);
      if (c.runLen > 0) take(c.run, c.run + c.runLen);
      Window w{0, 0, c.weightL, c.weightR, 0, 0, 0};
      if (from < to) {
        if (to - from > kWindowColumns) return false;
        w.byte = from >> 3;
        w.shift = static_cast<u32>(from & 7);
        if (c.weightL > 0) w.bitL = static_cast<u32>(63 - (c.edgeL - from));
        if (c.weightR > 0) w.bitR = static_cast<u32>(63 - (c.edgeR - from));
        if (c.runLen > 0) w.run = (~u64{0} << (64 - c.runLen)) >> (c.run - from);
      }
      windows_.push_back(w);
      return true;
    }

    // The count of `n` <= 15 rows from `row` as bit planes in planes_,
    // added as AddGroup adds them; the row's last bytes, short of a word,
    // are read as a short word. Returns how many planes the count can need.
    int MakePlanes(const std::uint8_t* row, i64 stride, i64 n) {
      const i64 bytes = lastByte_ - firstByte_;
      const i64 ps = planeStride_;
      std::uint8_t* out = planes_.data();
      for (i64 k = 0; k < bytes; k += 8) {
        const i64 take = std::min<i64>(8, bytes - k);
        u64 ones = 0, twos = 0, fours = 0, eights = 0;
        const std::uint8_t* p = row + k;
        for (i64 r = 0; r < n; ++r, p += stride) {
          u64 x = 0;
          if (take == 8) std::memcpy(&x, p, 8);
          else std::memcpy(&x, p, static_cast<std::size_t>(take));
          AddToPlanes(x, ones, twos, fours, eights);
        }
        std::memcpy(out + k, &ones, 8);
        std::memcpy(out + ps + k, &twos, 8);
        std::memcpy(out + 2 * ps + k, &fours, 8);
        std::memcpy(out + 3 * ps + k, &eights, 8);
      }
      return n >= 8 ? 4 : n >= 4 ? 3 : n >= 2 ? 2 : 1;
    }

    // Adds `n` <= 15 rows from `row` into the counters. Eight bytes of a
    // column strip are counted down the rows as four bit planes of the
    // count (ones, twos, fours, eights), added bitwise as a binary counter
    // is, with no table and no memory in the loop; the planes then go
    // through the table into the byte counters once for the group instead
    // of once a row. A counter gains at most 15, so no carry crosses into
    // its neighbour.
    void AddGroup(const std::uint8_t* row, i64 stride, i64 n) {
      const std::array<u64, 256>& spread = BitsToCounters();
      const i64 bytes = lastByte_ - firstByte_;
      u64* counters = counters_.data();
      i64 k = 0;
      for (; k + 8 <= bytes; k += 8) {
        u64 ones = 0, twos = 0, fours = 0, eights = 0;
        const std::uint8_t* p = row + k;
        for (i64 r = 0; r < n; ++r, p += stride) {
          u64 x;
          std::memcpy(&x, p, 8);
          AddToPlanes(x, ones, twos, fours, eights);
        }
        std::uint8_t b1[8], b2[8], b4[8], b8[8];
        std::memcpy(b1, &ones, 8);
        std::memcpy(b2, &twos, 8);
        std::memcpy(b4, &fours, 8);
        std::memcpy(b8, &eights, 8);
        for (int j = 0; j < 8; ++j)
          counters[k + j] += spread[b1[j]] + (spread[b2[j]] << 1) + (spread[b4[j]] << 2) + (spread[b8[j]] << 3);
      }
      // The last few bytes of the row, a row at a time.
      for (; k < bytes; ++k) {
        u64 sum = 0;
        const std::uint8_t* p = row + k;
        for (i64 r = 0; r < n; ++r, p += stride) sum += spread[*p];
        counters[k] += sum;
      }
    }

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

    std::vector<Column> columns_;
    std::vector<Window> windows_;  // per column, when every column has one
    std::vector<std::uint8_t> planes_;
    i64 planeStride_ = 0;
    bool windowed_ = false;
    std::vector<u32> weights_;  // a column's weight total within the picture
    std::vector<u32> ones_;
    std::vector<u32> set_;  // weighted counts not yet in acc
    u32 pendingWeight_ = 0;  // the rows' weights they span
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
