// Uncompressed 1, 2, 4 and 8 bits per pixel: colour indices through the
// colour lookup table, the leftmost pixel in a byte's high bits.
#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"

namespace gdi_stretch {
namespace {

template <int Bits>
struct Indexed {
  static constexpr i64 kBits = Bits;
  static constexpr int kPerByte = 8 / Bits;
  static constexpr u32 kMask = (1u << Bits) - 1;
  ColourTable lut;

  u64 Pixel(const std::uint8_t* row, i64 x) const {
    if constexpr (Bits == 8) {
      return lut[row[x]];
    } else {
      const int shift = 8 - Bits - static_cast<int>(x % kPerByte) * Bits;
      return lut[(row[x / kPerByte] >> shift) & kMask];
    }
  }

  template <int N>
  void Add(const std::uint8_t* const* rows, i64 from, i64 to, u64* out) const {
    if constexpr (Bits == 4) {
      // Two pixels a byte: whole bytes without the per-pixel shift.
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
    } else {
      AddEachPixel<N>(*this, rows, from, to, out);
    }
  }
};

}  // namespace

std::unique_ptr<RowDecoder> MakeIndexedDecoder(int bits, const ColourTable& lut, const Image& img, i64 lo, i64 hi) {
  switch (bits) {
    case 1:
      return MakeUncompressed(img, lo, hi, Indexed<1>{lut});
    case 2:
      return MakeUncompressed(img, lo, hi, Indexed<2>{lut});
    case 4:
      return MakeUncompressed(img, lo, hi, Indexed<4>{lut});
    case 8:
      return MakeUncompressed(img, lo, hi, Indexed<8>{lut});
    default:
      return nullptr;
  }
}

}  // namespace gdi_stretch
