// floor((a * b + c) / d) for the axis plans, whose products of an index, a unit
// and an extent need up to 76 bits. A 128-bit integer where the compiler has
// one, a long division of two 64-bit halves everywhere else and whenever
// PIXDECK_PORTABLE is defined; the quotient is the same.
#pragma once

#include <cstdint>

namespace gdi_stretch {

// d > 0, and the quotient fits in 63 bits.
inline std::int64_t MulDiv(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
#if defined(__SIZEOF_INT128__) && !defined(PIXDECK_PORTABLE)
  return static_cast<std::int64_t>((static_cast<unsigned __int128>(a) * b + c) / d);
#else
  // Most products fit in 64 bits.
  if (a == 0 || (b <= (~std::uint64_t{0} - c) / a)) return static_cast<std::int64_t>((a * b + c) / d);
  // The product as hi:lo from 32-bit halves.
  const std::uint64_t aLo = a & 0xFFFFFFFF, aHi = a >> 32, bLo = b & 0xFFFFFFFF, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
  std::uint64_t hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
  std::uint64_t lo = (mid << 32) | (ll & 0xFFFFFFFF);
  lo += c;
  if (lo < c) ++hi;
  // The quotient fits in 63 bits, so hi < d and one bit at a time suffices.
  std::uint64_t q = 0;
  std::uint64_t r = hi % d;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (r >> 63) != 0;
    r = (r << 1) | ((lo >> bit) & 1);
    q <<= 1;
    if (carry || r >= d) {
      r -= d;
      q |= 1;
    }
  }
  return static_cast<std::int64_t>(q);
#endif
}

}  // namespace gdi_stretch
