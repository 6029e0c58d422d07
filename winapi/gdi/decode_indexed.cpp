// Uncompressed 2 and 8 bits per pixel: colour indices through the colour
// lookup table, the leftmost pixel in a byte's high bits. 1 and 4 bits, which
// sum whole bytes, have files of their own.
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
};

}  // namespace

std::unique_ptr<RowDecoder> MakeIndexedDecoder(int bits, const ColourTable& lut, const Image& img, i64 lo, i64 hi) {
  switch (bits) {
    case 1:
      return MakeBilevelDecoder(lut, img, lo, hi);
    case 2:
      return MakeUncompressed(img, lo, hi, Indexed<2>{lut});
    case 4:
      return MakeNibbleDecoder(lut, img, lo, hi);
    case 8:
      return MakeUncompressed(img, lo, hi, Indexed<8>{lut});
    default:
      return nullptr;
  }
}

}  // namespace gdi_stretch
