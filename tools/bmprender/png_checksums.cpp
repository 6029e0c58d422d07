#include "png_checksums.h"

#include <array>

namespace {

// CRC-32 eight bytes at a step ("slicing by eight"): table k holds the CRC
// of a byte followed by k zero bytes, so eight lookups that do not depend on
// each other replace eight dependent ones. A frame is a few hundred
// kilobytes, and a byte at a time cost more than drawing a small picture.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// Little-endian by shifts, so that big-endian machines get the same value; a
// compiler turns it into one load where that is the machine's order.
inline std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Adler-32 sums stay below 2^32 for this many bytes between reductions.
constexpr std::size_t kAdlerRun = 5552;
constexpr std::uint32_t kAdlerBase = 65521;

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = ~crc;
  for (; size >= 8; size -= 8, data += 8) {
    const std::uint32_t lo = Load32(data) ^ c;
    const std::uint32_t hi = Load32(data + 4);
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
        kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
  }
  for (; size > 0; --size) c = kCrc[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = adler & 0xFFFF;
  std::uint32_t b = adler >> 16;
  while (size > 0) {
    std::size_t n = size < kAdlerRun ? size : kAdlerRun;
    size -= n;
    // Four bytes at a step: b gains 4a plus the bytes weighted by how many
    // of the step's sums each one enters, the same totals as byte by byte.
    for (; n >= 4; n -= 4, data += 4) {
      b += 4 * a + 4 * std::uint32_t{data[0]} + 3 * std::uint32_t{data[1]} + 2 * std::uint32_t{data[2]} + data[3];
      a += std::uint32_t{data[0]} + data[1] + data[2] + data[3];
    }
    for (; n > 0; --n) {
      a += *data++;
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  return b << 16 | a;
}
