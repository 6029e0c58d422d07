// Lane arithmetic of the resampler: four 32-bit lanes (blue, green, red,
// weight) per destination pixel. SSE2 where the compiler targets it, plain
// C++ everywhere else and whenever PIXDECK_PORTABLE is defined; both give
// the same integers, so both builds draw the same pixels.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && !defined(PIXDECK_PORTABLE)
#define PIXDECK_SSE2 1
#include <emmintrin.h>
#endif

namespace gdi_stretch {

#if defined(PIXDECK_SSE2)

struct Lanes {
  __m128i v;
};

inline Lanes ZeroLanes() { return {_mm_setzero_si128()}; }

// The four 16-bit lanes of a spread pixel (or sum of them), widened.
inline Lanes Widen(std::uint64_t spread) {
  return {_mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(spread)), _mm_setzero_si128())};
}

inline Lanes MakeLanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t w) {
  return {_mm_setr_epi32(static_cast<int>(b), static_cast<int>(g), static_cast<int>(r), static_cast<int>(w))};
}

inline Lanes Add(Lanes a, Lanes b) { return {_mm_add_epi32(a.v, b.v)}; }

// a * wa + b * wb per lane, for 16-bit lanes and weights below 32768.
inline Lanes Weigh2(std::uint64_t a, std::uint32_t wa, std::uint64_t b, std::uint32_t wb) {
  const __m128i pairs = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                           _mm_cvtsi64_si128(static_cast<long long>(b)));
  return {_mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>(wa | (wb << 16))))};
}

// acc + h * w per lane, modulo 2^32 (SSE2 has no 32-bit low multiply).
inline Lanes MulAdd(Lanes acc, Lanes h, std::uint32_t w) {
  const __m128i wv = _mm_set1_epi32(static_cast<int>(w));
  const __m128i even = _mm_mul_epu32(h.v, wv);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(h.v, 32), wv);
  const __m128i prod = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  return {_mm_add_epi32(acc.v, prod)};
}

inline void Store(Lanes a, std::uint32_t out[4]) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.v); }

#else

struct Lanes {
  std::uint32_t v[4];
};

inline Lanes ZeroLanes() { return {{0, 0, 0, 0}}; }

inline Lanes Widen(std::uint64_t spread) {
  return {{static_cast<std::uint32_t>(spread & 0xFFFF), static_cast<std::uint32_t>((spread >> 16) & 0xFFFF),
           static_cast<std::uint32_t>((spread >> 32) & 0xFFFF), static_cast<std::uint32_t>(spread >> 48)}};
}

inline Lanes MakeLanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t w) { return {{b, g, r, w}}; }

inline Lanes Add(Lanes a, Lanes b) {
  for (int i = 0; i < 4; ++i) a.v[i] += b.v[i];
  return a;
}

inline Lanes Weigh2(std::uint64_t a, std::uint32_t wa, std::uint64_t b, std::uint32_t wb) {
  Lanes r;
  for (int i = 0; i < 4; ++i) {
    r.v[i] = static_cast<std::uint32_t>((a >> (16 * i)) & 0xFFFF) * wa +
             static_cast<std::uint32_t>((b >> (16 * i)) & 0xFFFF) * wb;
  }
  return r;
}

inline Lanes MulAdd(Lanes acc, Lanes h, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) acc.v[i] += h.v[i] * w;
  return acc;
}

inline void Store(Lanes a, std::uint32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = a.v[i];
}

#endif

// The set bits of a word: the CPU's own count where the compiler may use it,
// else a few shifts and adds (a library call would cost more than the count).
inline std::uint32_t CountOnes(std::uint64_t x) {
#if (defined(__POPCNT__) || defined(__aarch64__)) && !defined(PIXDECK_PORTABLE)
  return static_cast<std::uint32_t>(__builtin_popcountll(x));
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
#endif
}

}  // namespace gdi_stretch
