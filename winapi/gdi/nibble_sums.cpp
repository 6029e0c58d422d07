#include "winapi/gdi/nibble_sums.h"

#include "winapi/gdi/simd.h"

#if defined(PIXDECK_SSSE3_AT_RUN_TIME)
#include <immintrin.h>
#endif

namespace gdi_stretch {

#if defined(PIXDECK_SSSE3_AT_RUN_TIME)

namespace {

// Eight spread pixels from the 16-bit channel sums of bytes 0..7 (or 8..15)
// in b, g, r and the presence count in p.
__attribute__((target("ssse3"))) inline void StoreSpread(__m128i b, __m128i g, __m128i r, __m128i p,
                                                         std::uint64_t* out) {
  const __m128i bgLo = _mm_unpacklo_epi16(b, g), rpLo = _mm_unpacklo_epi16(r, p);
  const __m128i bgHi = _mm_unpackhi_epi16(b, g), rpHi = _mm_unpackhi_epi16(r, p);
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o + 0, _mm_unpacklo_epi32(bgLo, rpLo));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(bgLo, rpLo));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(bgHi, rpHi));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(bgHi, rpHi));
}

// One channel's sums over the rows, in 16-bit lanes: of each byte's two
// pixels and of its low pixel, for bytes 0..7 (a) and 8..15 (b). 64 rows of
// 510 fit a lane.
struct Channel {
  __m128i pairA, pairB, lowA, lowB;
};

// `a` and `b` hold the palette indices of bytes 0..7 and 8..15 in pixel
// order; `both` weighs a pixel pair 1 and 1, `right` 0 and 1.
__attribute__((target("ssse3"))) inline void AddChannel(Channel& s, __m128i table, __m128i a, __m128i b,
                                                        __m128i both, __m128i right) {
  const __m128i va = _mm_shuffle_epi8(table, a), vb = _mm_shuffle_epi8(table, b);
  s.pairA = _mm_add_epi16(s.pairA, _mm_maddubs_epi16(va, both));
  s.pairB = _mm_add_epi16(s.pairB, _mm_maddubs_epi16(vb, both));
  s.lowA = _mm_add_epi16(s.lowA, _mm_maddubs_epi16(va, right));
  s.lowB = _mm_add_epi16(s.lowB, _mm_maddubs_epi16(vb, right));
}

// The sums of `count` channels down `rows` rows of sixteen bytes from p.
// Three channels' sums at once would not fit the sixteen vector registers,
// and sums spilled to memory cost more than reading the rows twice.
template <int count>
__attribute__((target("ssse3"))) inline void SumChannels(const std::uint8_t* p, std::int64_t stride,
                                                         std::int64_t rows, const __m128i* tables, Channel* out) {
  const __m128i nibble = _mm_set1_epi8(15);
  const __m128i both = _mm_set1_epi8(1), right = _mm_set1_epi16(0x100);
  const __m128i zero = _mm_setzero_si128();
  Channel s[count];
#pragma GCC unroll 3
  for (int c = 0; c < count; ++c) s[c] = Channel{zero, zero, zero, zero};
  for (std::int64_t n = 0; n < rows; ++n, p += stride) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_and_si128(v, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    // The high nibble is the left pixel.
    const __m128i a = _mm_unpacklo_epi8(high, low), b = _mm_unpackhi_epi8(high, low);
#pragma GCC unroll 3
    for (int c = 0; c < count; ++c) AddChannel(s[c], tables[c], a, b, both, right);
  }
#pragma GCC unroll 3
  for (int c = 0; c < count; ++c) out[c] = s[c];
}

// The same sums 32 bytes at a step where the CPU has AVX2. Its byte
// shuffles and unpacks work within each 16-byte half, so each half comes
// out as the 16-byte code's would.
struct Channel32 {
  __m256i pairA, pairB, lowA, lowB;
};

__attribute__((target("avx2"))) inline void AddChannel32(Channel32& s, __m256i table, __m256i a, __m256i b,
                                                         __m256i both, __m256i right) {
  const __m256i va = _mm256_shuffle_epi8(table, a), vb = _mm256_shuffle_epi8(table, b);
  s.pairA = _mm256_add_epi16(s.pairA, _mm256_maddubs_epi16(va, both));
  s.pairB = _mm256_add_epi16(s.pairB, _mm256_maddubs_epi16(vb, both));
  s.lowA = _mm256_add_epi16(s.lowA, _mm256_maddubs_epi16(va, right));
  s.lowB = _mm256_add_epi16(s.lowB, _mm256_maddubs_epi16(vb, right));
}

template <int count>
__attribute__((target("avx2"))) inline void SumChannels32(const std::uint8_t* p, std::int64_t stride,
                                                          std::int64_t rows, const __m256i* tables, Channel32* out) {
  const __m256i nibble = _mm256_set1_epi8(15);
  const __m256i both = _mm256_set1_epi8(1), right = _mm256_set1_epi16(0x100);
  const __m256i zero = _mm256_setzero_si256();
  Channel32 s[count];
#pragma GCC unroll 3
  for (int c = 0; c < count; ++c) s[c] = Channel32{zero, zero, zero, zero};
  for (std::int64_t n = 0; n < rows; ++n, p += stride) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i low = _mm256_and_si256(v, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    const __m256i a = _mm256_unpacklo_epi8(high, low), b = _mm256_unpackhi_epi8(high, low);
#pragma GCC unroll 3
    for (int c = 0; c < count; ++c) AddChannel32(s[c], tables[c], a, b, both, right);
  }
#pragma GCC unroll 3
  for (int c = 0; c < count; ++c) out[c] = s[c];
}

// One 16-byte half (0 or 1) of the 32-byte sums, as the 16-byte code keeps it.
template <int half>
__attribute__((target("avx2"))) inline Channel Half(const Channel32& c) {
  return Channel{_mm256_extracti128_si256(c.pairA, half), _mm256_extracti128_si256(c.pairB, half),
                 _mm256_extracti128_si256(c.lowA, half), _mm256_extracti128_si256(c.lowB, half)};
}

__attribute__((target("avx2"))) inline void StoreSixteen(const Channel& b, const Channel& g, const Channel& r,
                                                         __m128i pairCount, __m128i lowCount, std::uint64_t* pairs,
                                                         std::uint64_t* lows) {
  StoreSpread(b.pairA, g.pairA, r.pairA, pairCount, pairs);
  StoreSpread(b.pairB, g.pairB, r.pairB, pairCount, pairs + 8);
  StoreSpread(b.lowA, g.lowA, r.lowA, lowCount, lows);
  StoreSpread(b.lowB, g.lowB, r.lowB, lowCount, lows + 8);
}

// Bytes [0, bytes & ~31) as SumNibbleRows sums them; returns how many.
__attribute__((target("avx2"))) std::int64_t SumNibbleRows32(const std::uint8_t* first, std::int64_t stride,
                                                             std::int64_t rows, std::int64_t bytes,
                                                             const __m128i* tables16, std::uint64_t* pairs,
                                                             std::uint64_t* lows, std::int64_t ahead) {
  const __m256i tables[3] = {_mm256_broadcastsi128_si256(tables16[0]), _mm256_broadcastsi128_si256(tables16[1]),
                             _mm256_broadcastsi128_si256(tables16[2])};
  const __m128i pairCount = _mm_set1_epi16(static_cast<short>(2 * rows));
  const __m128i lowCount = _mm_set1_epi16(static_cast<short>(rows));
  const std::int64_t whole = bytes & ~std::int64_t{31};
  for (std::int64_t k = 0; k < whole; k += 32) {
    if (k % 64 == 0) {
      for (std::int64_t n = 0; n < rows; ++n)
        _mm_prefetch(reinterpret_cast<const char*>(first + n * stride + k + ahead), _MM_HINT_T0);
    }
    Channel32 s[3];
    SumChannels32<2>(first + k, stride, rows, tables, s);
    SumChannels32<1>(first + k, stride, rows, tables + 2, s + 2);
    StoreSixteen(Half<0>(s[0]), Half<0>(s[1]), Half<0>(s[2]), pairCount, lowCount, pairs + k, lows + k);
    StoreSixteen(Half<1>(s[0]), Half<1>(s[1]), Half<1>(s[2]), pairCount, lowCount, pairs + k + 16,
                 lows + k + 16);
  }
  return whole;
}

}  // namespace

bool CanSumNibbleRows() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Sixteen bytes at a time down all the rows, so that the sums stay in
// registers: the rows' bytes are read from memory once and the sums stored
// once.
__attribute__((target("ssse3"))) std::int64_t SumNibbleRows(const std::uint8_t* first, std::int64_t stride,
                                                             std::int64_t rows, std::int64_t bytes,
                                                             const std::uint8_t (&blue)[16],
                                                             const std::uint8_t (&green)[16],
                                                             const std::uint8_t (&red)[16], std::uint64_t* pairs,
                                                             std::uint64_t* lows) {
  const __m128i tables[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(blue)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(green)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(red))};
  const __m128i pairCount = _mm_set1_epi16(static_cast<short>(2 * rows));
  const __m128i lowCount = _mm_set1_epi16(static_cast<short>(rows));
  const std::int64_t whole = bytes & ~std::int64_t{15};
  constexpr std::int64_t kAhead = 256;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  std::int64_t k = 0;
  if (avx2) k = SumNibbleRows32(first, stride, rows, bytes, tables, pairs, lows, kAhead);
  for (; k < whole; k += 16) {
    // Going down the rows leaves the CPU's prefetcher behind: ask for each
    // row's line ahead of time, once a line.
    if (k % 64 == 0) {
      for (std::int64_t n = 0; n < rows; ++n)
        _mm_prefetch(reinterpret_cast<const char*>(first + n * stride + k + kAhead), _MM_HINT_T0);
    }
    Channel s[3];
    SumChannels<2>(first + k, stride, rows, tables, s);
    SumChannels<1>(first + k, stride, rows, tables + 2, s + 2);
    const Channel &b = s[0], &g = s[1], &r = s[2];
    StoreSpread(b.pairA, g.pairA, r.pairA, pairCount, pairs + k);
    StoreSpread(b.pairB, g.pairB, r.pairB, pairCount, pairs + k + 8);
    StoreSpread(b.lowA, g.lowA, r.lowA, lowCount, lows + k);
    StoreSpread(b.lowB, g.lowB, r.lowB, lowCount, lows + k + 8);
  }
  return whole;
}

#else

bool CanSumNibbleRows() { return false; }

std::int64_t SumNibbleRows(const std::uint8_t*, std::int64_t, std::int64_t, std::int64_t, const std::uint8_t (&)[16],
                           const std::uint8_t (&)[16], const std::uint8_t (&)[16], std::uint64_t*, std::uint64_t*) {
  return 0;
}

#endif

}  // namespace gdi_stretch
