// The row handling that every uncompressed format shares: finding a memory
// row in the buffer, cutting it where a short buffer ends, and adding four
// rows at a time. A format supplies how its pixels read:
//
//   static constexpr i64 kBits;                       bits per pixel
//   u64 Pixel(const std::uint8_t* row, i64 x) const;  one spread pixel
// and, where it has a faster way than pixel by pixel,
//
//   template <int N>                                  adds columns [from, to)
//   void Add(const std::uint8_t* const* rows,         of N rows (1 or 4) into
//            i64 from, i64 to, u64* out) const;       out[x]
//
// and, where whole bytes sum faster, a type Summer made from the format and
// a horizontal plan, whose Usable() says whether it takes that plan and whose
// Add(first row, stride, rows, row weight, acc) adds whole rows summed over
// the plan's destination columns.
#pragma once

#include <algorithm>
#include <optional>

#include "winapi/gdi/decoder.h"
#include "winapi/gdi/plan.h"
#include "winapi/gdi/simd.h"

namespace gdi_stretch {

// Add for formats without a faster way: pixel by pixel.
template <int N, class Format>
void AddEachPixel(const Format& f, const std::uint8_t* const* rows, i64 from, i64 to, u64* out) {
  if constexpr (N == 4) {
    const std::uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    for (i64 x = from; x < to; ++x) out[x] += f.Pixel(r0, x) + f.Pixel(r1, x) + f.Pixel(r2, x) + f.Pixel(r3, x);
  } else {
    const std::uint8_t* r0 = rows[0];
    for (i64 x = from; x < to; ++x) out[x] += f.Pixel(r0, x);
  }
}

template <class Format>
struct SummerOf {
  using type = int;  // none
};
template <class Format>
  requires requires { typename Format::Summer; }
struct SummerOf<Format> {
  using type = std::optional<typename Format::Summer>;
};

template <class Format>
class UncompressedDecoder final : public RowDecoder {
 public:
  UncompressedDecoder(const Image& img, i64 lo, i64 hi, Format format)
      : img_(img), lo_(lo), hi_(hi), format_(std::move(format)) {
    stride_ = ((img.width * Format::kBits + 31) / 32) * 4;
  }

  // Four whole rows at a time: one read-modify-write of a column's sum for
  // four pixels.
  i64 AddRows(i64 m, i64 count, u64* sums) override {
    u64* out = sums - lo_;
    i64 present = 0;
    i64 n = 0;
    for (; n + 4 <= count; n += 4) {
      const std::uint8_t* last;
      i64 held;
      if (!Locate(m + n + 3, last, held) || held < hi_) break;
      const std::uint8_t* rows[4] = {last - 3 * stride_, last - 2 * stride_, last - stride_, last};
      AddPixels<4>(rows, lo_, hi_, out);
      present += 4;
    }
    for (; n < count; ++n) {
      const std::uint8_t* row;
      i64 held;
      if (!Locate(m + n, row, held)) continue;
      AddPixels<1>(&row, lo_, held, out);
      ++present;
    }
    return present;
  }

  bool ReadRow(i64 m, u64* row) override {
    const std::uint8_t* bytes;
    i64 held;
    if (!Locate(m, bytes, held)) return false;
    u64* out = row - lo_;
    for (i64 x = lo_; x < held; ++x) out[x] = format_.Pixel(bytes, x);
    std::fill(out + held, out + hi_, 0);
    return true;
  }

  i64 AddSummedRows(i64 m, i64 count, const HorizontalPlan& plan, u32 rowWeight, Lanes* acc) override {
    if constexpr (requires { typename Format::Summer; }) {
      if (!summer_) summer_.emplace(format_, plan);
      if (!summer_->Usable()) return 0;
      const std::uint8_t* first;
      i64 held;
      i64 n = 0;
      if (count > 0 && Locate(m, first, held) && held >= hi_) {
        // Whole rows are consecutive in the buffer.
        const std::uint8_t* row;
        for (n = 1; n < count && Locate(m + n, row, held) && held >= hi_; ++n) {
        }
        summer_->Add(first, stride_, n, rowWeight, acc);
      }
      return n;
    } else {
      return 0;
    }
  }

  void FinishSummedRows(Lanes* acc) override {
    if constexpr (requires(typename Format::Summer& s) { s.Finish(acc); }) {
      if (summer_) summer_->Finish(acc);
    }
  }

  bool CopyRow(i64 m, const i64* xs, std::size_t n, std::uint32_t* out) override {
    const std::uint8_t* bytes;
    i64 held;
    if (!Locate(m, bytes, held)) return false;
    const Format& f = format_;
    for (std::size_t i = 0; i < n; ++i) {
      const i64 x = xs[i];
      if (x < held) out[i] = Pack(f.Pixel(bytes, x));
    }
    return true;
  }

  std::size_t WorkingBytes(const HorizontalPlan& plan) const override {
    if constexpr (requires { typename Format::Summer; }) return Format::Summer::BytesFor(plan);
    return 0;
  }

  // Rows are found by position: any decoder serves any row.
  std::unique_ptr<RowDecoder> Fork(i64) override { return std::make_unique<UncompressedDecoder>(*this); }

  bool PickRow(i64 m, const i64* xs, std::size_t n, u64* out) override {
    const std::uint8_t* bytes;
    i64 held;
    if (!Locate(m, bytes, held)) return false;
    const Format& f = format_;
    for (std::size_t i = 0; i < n; ++i) {
      const i64 x = xs[i];
      out[i] = x < held ? f.Pixel(bytes, x) : 0;
    }
    return true;
  }

 private:
  template <int N>
  void AddPixels(const std::uint8_t* const* rows, i64 from, i64 to, u64* out) const {
    if constexpr (requires { format_.template Add<N>(rows, from, to, out); }) {
      format_.template Add<N>(rows, from, to, out);
    } else {
      AddEachPixel<N>(format_, rows, from, to, out);
    }
  }

  // Points `row` at memory row m; `held` is how many of its pixels the
  // buffer holds, at most hi (a short buffer can end inside a row). False
  // when the row holds none of the columns.
  bool Locate(i64 m, const std::uint8_t*& row, i64& held) const {
    const u64 size = img_.size;
    if (static_cast<u64>(m) > size / static_cast<u64>(stride_)) return false;
    const u64 offset = static_cast<u64>(m) * static_cast<u64>(stride_);
    if (offset >= size) return false;
    const u64 available = size - offset;
    row = img_.bits + offset;
    held = static_cast<i64>(std::min<u64>(available * 8 / static_cast<u64>(Format::kBits), static_cast<u64>(hi_)));
    return held > lo_;
  }

  Image img_;
  i64 lo_, hi_;
  i64 stride_;
  Format format_;
  typename SummerOf<Format>::type summer_;  // made for the first plan it sums over
};

template <class Format>
std::unique_ptr<RowDecoder> MakeUncompressed(const Image& img, i64 lo, i64 hi, Format format) {
  return std::make_unique<UncompressedDecoder<Format>>(img, lo, hi, std::move(format));
}

}  // namespace gdi_stretch
