// Lane arithmetic of the resampler: four 32-bit lanes (blue, green, red,
// weight) per destination pixel. SSE2 where the compiler targets it, plain
// C++ on 64-bit words everywhere else and whenever PIXDECK_PORTABLE is
// defined; both give the same integers, so both builds draw the same pixels.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && !defined(PIXDECK_PORTABLE)
#define PIXDECK_SSE2 1
#include <emmintrin.h>
#endif

// SSSE3 is past the baseline that x86-64 builds target, so code that uses it
// is compiled for it function by function and chosen when the CPU has it.
#if defined(PIXDECK_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PIXDECK_SSSE3_AT_RUN_TIME 1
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

// Two 32-bit lanes in each word: blue and red in `even`, green and weight in
// `odd`. Every lane value stays below 2^30 (see plan.h), so no lane ever
// carries into its neighbour and one multiply weighs two lanes.
struct Lanes {
  std::uint64_t even;
  std::uint64_t odd;
};

constexpr std::uint64_t kLowHalves = 0x0000FFFF0000FFFFull;

inline Lanes ZeroLanes() { return {0, 0}; }

inline Lanes Widen(std::uint64_t spread) { return {spread & kLowHalves, (spread >> 16) & kLowHalves}; }

inline Lanes MakeLanes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t w) {
  return {b | (std::uint64_t{r} << 32), g | (std::uint64_t{w} << 32)};
}

inline Lanes Add(Lanes a, Lanes b) { return {a.even + b.even, a.odd + b.odd}; }

inline Lanes Weigh2(std::uint64_t a, std::uint32_t wa, std::uint64_t b, std::uint32_t wb) {
  const Lanes x = Widen(a), y = Widen(b);
  return {x.even * wa + y.even * wb, x.odd * wa + y.odd * wb};
}

inline Lanes MulAdd(Lanes acc, Lanes h, std::uint32_t w) { return {acc.even + h.even * w, acc.odd + h.odd * w}; }

inline void Store(Lanes a, std::uint32_t out[4]) {
  out[0] = static_cast<std::uint32_t>(a.even);
  out[1] = static_cast<std::uint32_t>(a.odd);
  out[2] = static_cast<std::uint32_t>(a.even >> 32);
  out[3] = static_cast<std::uint32_t>(a.odd >> 32);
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
