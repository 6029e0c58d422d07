// 16- and 32-bit pixels through channel masks (BI_BITFIELDS, and 16 bits
// uncompressed as 5-5-5). Each channel's masked value v with full value m
// becomes round(v * 255 / m).
#include <bit>
#include <vector>

#include "winapi/gdi/decode_formats.h"
#include "winapi/gdi/decode_uncompressed.h"

namespace gdi_stretch {
namespace {

// Channels of up to 16 bits go through a table; wider ones divide (such
// masks are rare and never the default).
struct Channel {
  u32 mask = 0;
  int shift = 0;
  u32 max = 0;
  std::vector<std::uint8_t> table;

  explicit Channel(u32 m) : mask(m), shift(m == 0 ? 0 : std::countr_zero(m)), max(m >> shift) {
    if (max != 0 && max <= 0xFFFF) {
      table.resize(max + 1);
      for (u32 v = 0; v <= max; ++v) table[v] = Scale(v);
    }
  }
  std::uint8_t Scale(u32 v) const { return static_cast<std::uint8_t>((u64{v} * 255 + max / 2) / max); }
  u32 Of(u32 pixel) const {
    if (max == 0) return 0;
    const u32 v = (pixel & mask) >> shift;
    return table.empty() ? Scale(v) : table[v];
  }
};

template <int Bytes>
struct Masked {
  static constexpr i64 kBits = 8 * Bytes;
  Channel red, green, blue;

  u64 Pixel(const std::uint8_t* row, i64 x) const {
    const std::uint8_t* p = row + x * Bytes;
    u32 v = u32{p[0]} | (u32{p[1]} << 8);
    if constexpr (Bytes == 4) v |= (u32{p[2]} << 16) | (u32{p[3]} << 24);
    return Spread(blue.Of(v), green.Of(v), red.Of(v));
  }
};

}  // namespace

std::unique_ptr<RowDecoder> MakeMaskedDecoder(int bits, u32 red, u32 green, u32 blue, const Image& img, i64 lo,
                                              i64 hi) {
  if (bits == 16) return MakeUncompressed(img, lo, hi, Masked<2>{Channel(red), Channel(green), Channel(blue)});
  if (bits == 32) return MakeUncompressed(img, lo, hi, Masked<4>{Channel(red), Channel(green), Channel(blue)});
  return nullptr;
}

}  // namespace gdi_stretch
