// Reads the input as run-length codes and checks that a decoder whose band
// starts were found by several threads, each walking small pieces of the
// codes from an arbitrary byte, forks at every row into the same rows as a
// decoder that walked the codes from the start. The first bytes choose the
// format, the picture's size and the pieces' size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "winapi/gdi/decode_formats.h"

namespace {

using namespace gdi_stretch;

// Compares rows [m, m + 3) of both forks: whether each holds pixels, and
// the pixels themselves where it does.
void Compare(RowDecoder& walked, RowDecoder& prepared, i64 m, i64 height, i64 width) {
  std::vector<u64> a(static_cast<std::size_t>(width)), b(static_cast<std::size_t>(width));
  for (i64 r = m; r < m + 3 && r < height; ++r) {
    const bool inA = walked.ReadRow(r, a.data());
    const bool inB = prepared.ReadRow(r, b.data());
    if (inA != inB || (inA && a != b)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int bits = (data[0] & 1) != 0 ? 4 : 8;
  const std::size_t piece = 2 + 2 * static_cast<std::size_t>(data[0] >> 1);
  const i64 height = 1 + data[1] % 64;
  const i64 width = 1 + (i64{data[2]} << 2 | data[3] >> 6);
  ColourTable lut{};
  for (u32 i = 0; i < 256; ++i) lut[i] = Spread(i, i ^ 0x55, 255 - i);
  // The codes as a buffer of their own, so that a read past them is caught.
  const std::vector<std::uint8_t> codes(data + 4, data + size);
  const Image img{codes.data(), codes.size(), width, height};
  auto walked = MakeRleDecoder(bits, lut, img, 0, width);
  auto prepared = MakeRleDecoder(bits, lut, img, 0, width);
  if (!walked || !prepared) std::abort();
  if (!prepared->PrepareForks(3, piece)) return 0;
  for (i64 m = 0; m < height; ++m) {
    auto a = walked->Fork(m);
    auto b = prepared->ForkPrepared(m);
    Compare(*a, *b, m, height, width);
  }
  return 0;
}
