// 16- and 32-bit pixels through channel masks (BI_BITFIELDS, and 16 bits
// uncompressed as 5-5-5). Each channel's masked value v with full value m
// becomes round(v * 255 / m).
#include <bit>
#include <memory>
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

// 32 bits: each channel through its own table.
struct Masked32 {
  static constexpr i64 kBits = 32;
  Channel red, green, blue;

  u64 Pixel(const std::uint8_t* row, i64 x) const {
    const std::uint8_t* p = row + x * 4;
    const u32 v = u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24);
    return Spread(blue.Of(v), green.Of(v), red.Of(v));
  }
};

// 16 bits: every one of the 65536 words made into its spread pixel once,
// through the same channel rounding, so that a pixel is one load and rows go
// through the shared whole-row sums without a branch. The table is shared by
// the decoders of one draw's bands.
struct Masked16 {
  static constexpr i64 kBits = 16;
  std::shared_ptr<const std::vector<u64>> table;

  Masked16(const Channel& red, const Channel& green, const Channel& blue) {
    auto words = std::make_shared<std::vector<u64>>(std::size_t{1} << 16);
    for (u32 v = 0; v < (u32{1} << 16); ++v) (*words)[v] = Spread(blue.Of(v), green.Of(v), red.Of(v));
    table = std::move(words);
  }

  u64 Pixel(const std::uint8_t* row, i64 x) const {
    const std::uint8_t* p = row + x * 2;
    return (*table)[u32{p[0]} | (u32{p[1]} << 8)];
  }

  template <int N>
  void Add(const std::uint8_t* const* rows, i64 from, i64 to, u64* out) const {
    const u64* t = table->data();
    auto word = [](const std::uint8_t* row, i64 x) { return u32{row[2 * x]} | (u32{row[2 * x + 1]} << 8); };
    if constexpr (N == 4) {
      const std::uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
      for (i64 x = from; x < to; ++x) out[x] += t[word(r0, x)] + t[word(r1, x)] + t[word(r2, x)] + t[word(r3, x)];
    } else {
      const std::uint8_t* r0 = rows[0];
      for (i64 x = from; x < to; ++x) out[x] += t[word(r0, x)];
    }
  }
};

}  // namespace

std::unique_ptr<RowDecoder> MakeMaskedDecoder(int bits, u32 red, u32 green, u32 blue, const Image& img, i64 lo,
                                              i64 hi) {
  if (bits == 16) return MakeUncompressed(img, lo, hi, Masked16(Channel(red), Channel(green), Channel(blue)));
  if (bits == 32) return MakeUncompressed(img, lo, hi, Masked32{Channel(red), Channel(green), Channel(blue)});
  return nullptr;
}

}  // namespace gdi_stretch
