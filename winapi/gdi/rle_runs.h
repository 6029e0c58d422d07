// The pieces of run-length decoding that add pixels: the escapes that move
// the position, and the adders of absolute and encoded runs into column sums.
// RLE4 packs two indices a byte, the first in the high nibble; an encoded
// RLE4 run alternates its byte's two indices.
#pragma once

#include <bit>
#include <cstring>

#include "winapi/gdi/decode_formats.h"

namespace gdi_stretch {

// The escapes that move the position: end of line, end of bitmap and delta.
// Returns false for any other code, an absolute run. `pos` stands after the
// escape's two bytes.
inline bool MoveByEscape(u32 code, const std::uint8_t* d, std::size_t size, std::size_t& pos, i64& row, i64& col,
                         bool& done) {
  switch (code) {
    case 0:  // end of line
      ++row;
      col = 0;
      return true;
    case 1:  // end of bitmap
      done = true;
      return true;
    case 2:  // delta
      if (pos + 2 > size) {
        done = true;
        return true;
      }
      col += d[pos];
      row += d[pos + 1];
      pos += 2;
      return true;
    default:
      return false;
  }
}

template <int Bits>
struct RleRuns {
  // Absolute runs up to this long are added as one block of fixed size, the
  // pixels past the run masked to zero.
  static constexpr i64 kBlock = 8;
  // Column distance between the steps of one value: an encoded RLE4 run
  // alternates two.
  static constexpr i64 kStride = Bits == 8 ? 1 : 2;

  // The bytes of an absolute run of n pixels, padded to a 16-bit boundary.
  static std::size_t Padded(u32 n) {
    const std::size_t bytes = Bits == 8 ? n : (n + 1) / 2;
    return bytes + (bytes & 1);
  }

  // Adds a whole absolute run of len <= kBlock pixels, from its first byte
  // `at`, as one block of kBlock columns from `out` with what lies past the
  // run masked to zero. Reads kBlock (RLE8) or kBlock / 2 (RLE4) bytes.
  static void AddBlock(const std::uint8_t* at, i64 len, const u64* lut, u64* out) {
    static constexpr u64 kKeep[2 * kBlock] = {~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}, ~u64{0},
                                              ~u64{0}, ~u64{0}, 0, 0, 0, 0, 0, 0, 0, 0};
    const u64* keep = kKeep + (kBlock - len);
#if defined(__GNUC__)
    // Hides where the masks start, so that each mask stays one load rather
    // than an index computed afresh.
    asm("" : "+r"(keep));
#endif
    if constexpr (Bits == 8) {
#pragma GCC unroll 8
      for (i64 i = 0; i < kBlock; ++i) out[i] += lut[at[i]] & keep[i];
    } else {
#pragma GCC unroll 4
      for (i64 j = 0; j < kBlock / 2; ++j) {
        const u32 byte = at[j];
        out[2 * j] += lut[byte >> 4] & keep[2 * j];
        out[2 * j + 1] += lut[byte & 15] & keep[2 * j + 1];
      }
    }
  }

  // Adds pixels [from, to) of an absolute run into `sums`, indexed by column;
  // `src` is the run's first byte, `off` the column from - (the run's start)
  // and `have` the data bytes from `src` on. A short run goes as a block when
  // the block stays inside the sums (`from` at most `blockFrom`) and the
  // data. Out of line, so that the run loops keep their registers.
  [[gnu::noinline]] static void AddAbsolute(const std::uint8_t* src, std::size_t have, i64 off, i64 from, i64 to,
                                            i64 blockFrom, const u64* lut, u64* sums) {
    const i64 len = to - from;
    u64* out = sums + from;
    if constexpr (Bits == 8) {
      const std::uint8_t* at = src + off;
      if (len <= kBlock && from <= blockFrom && static_cast<std::size_t>(off + kBlock) <= have) {
        AddBlock(at, len, lut, out);
        return;
      }
      i64 i = 0;
      if constexpr (std::endian::native == std::endian::little) {
        // Eight indices a load.
        for (; i + 8 <= len; i += 8) {
          u64 bytes;
          std::memcpy(&bytes, at + i, 8);
#pragma GCC unroll 8
          for (int k = 0; k < 8; ++k) out[i + k] += lut[(bytes >> (8 * k)) & 255];
        }
      }
      for (; i < len; ++i) out[i] += lut[at[i]];
    } else {
      const std::uint8_t* at = src + off / 2;
      if (off % 2 == 0 && len <= kBlock && from <= blockFrom &&
          static_cast<std::size_t>(off / 2 + kBlock / 2) <= have) {
        AddBlock(at, len, lut, out);
        return;
      }
      i64 i = 0;
      if (off % 2 != 0) out[i++] += lut[*at++ & 15];
      for (; i + 2 <= len; i += 2) {
        const u32 byte = *at++;
        out[i] += lut[byte >> 4];
        out[i + 1] += lut[byte & 15];
      }
      if (i < len) out[i] += lut[*at >> 4];
    }
  }

  // Adds an encoded run's pixels [from, to) of value `code` as steps: the
  // value at its first column and taken off again past its end, for a prefix
  // sum to spread; `off` is from - (the run's start).
  static void StepRun(u64* steps, const u64* lut, u32 code, i64 off, i64 from, i64 to) {
    if constexpr (Bits == 8) {
      const u64 v = lut[code];
      steps[from] += v;
      steps[to] -= v;
    } else {
      // Columns from, from + 2, ... take one value and from + 1, from + 3,
      // ... the other; each sequence ends at or just past `to` (a run of one
      // pixel adds and takes off the second at once).
      const u64 high = lut[code >> 4];
      const u64 low = lut[code & 15];
      const bool odd = (off & 1) != 0;
      const u64 v0 = odd ? low : high;
      const u64 v1 = odd ? high : low;
      const i64 len = to - from;
      steps[from] += v0;
      steps[from + ((len + 1) & ~i64{1})] -= v0;
      steps[from + 1] += v1;
      steps[from + 1 + (len & ~i64{1})] -= v1;
    }
  }
};

}  // namespace gdi_stretch
