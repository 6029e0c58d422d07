// Column sums of 4-bit rows, sixteen bytes at a time where the CPU can look
// up sixteen palette entries in one instruction (SSSE3's byte shuffle), 32
// with AVX2. Both are chosen at run time, as the build targets neither. The
// portable summing in decode_4bit.cpp stays beside them and gives the same
// integers.
#pragma once

#include <cstdint>

namespace gdi_stretch {

// Whether SumNibbleRows may be called on this CPU.
bool CanSumNibbleRows();

// For `rows` rows (at most 64) from `first`, `stride` bytes apart, and for
// each byte k of [0, bytes & ~15): pairs[k] is the sum of its two pixels over
// the rows and lows[k] the sum of its low (right) pixel, as spread pixels.
// `blue`, `green`, `red` hold each palette index's channel. Returns how many
// bytes it summed; the caller sums the rest.
std::int64_t SumNibbleRows(const std::uint8_t* first, std::int64_t stride, std::int64_t rows, std::int64_t bytes,
                           const std::uint8_t (&blue)[16], const std::uint8_t (&green)[16],
                           const std::uint8_t (&red)[16], std::uint64_t* pairs, std::uint64_t* lows);

}  // namespace gdi_stretch
