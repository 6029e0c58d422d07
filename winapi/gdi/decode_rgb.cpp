// Uncompressed 24 bits, and 32 bits with the standard masks: blue, green and
// red bytes, the fourth byte of a 32-bit pixel unused.
#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"

namespace gdi_stretch {
namespace {

template <int Stride>
struct Rgb {
  static constexpr i64 kBits = 8 * Stride;

  u64 Pixel(const std::uint8_t* row, i64 x) const {
    const std::uint8_t* p = row + x * Stride;
    return Spread(p[0], p[1], p[2]);
  }
};

}  // namespace

std::unique_ptr<RowDecoder> MakeRgbDecoder(int bits, const Image& img, i64 lo, i64 hi) {
  if (bits == 24) return MakeUncompressed(img, lo, hi, Rgb<3>{});
  if (bits == 32) return MakeUncompressed(img, lo, hi, Rgb<4>{});
  return nullptr;
}

}  // namespace gdi_stretch
