#include "png_checksums.h"

#include <array>

namespace {

// CRC-32 sixteen bytes at a step ("slicing by sixteen"): table k holds the
// CRC of a byte followed by k zero bytes, so sixteen lookups that do not
// depend on each other replace sixteen dependent ones. A frame is a few hundred
// kilobytes, and a byte at a time cost more than drawing a small picture.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7

using CrcTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < 16; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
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
  for (; size >= 16; size -= 16, data += 16) {
    const std::uint32_t w0 = Load32(data) ^ c;
    const std::uint32_t w1 = Load32(data + 4);
    const std::uint32_t w2 = Load32(data + 8);
    const std::uint32_t w3 = Load32(data + 12);
    c = kCrc[15][w0 & 0xFF] ^ kCrc[14][(w0 >> 8) & 0xFF] ^ kCrc[13][(w0 >> 16) & 0xFF] ^ kCrc[12][w0 >> 24] ^
        kCrc[11][w1 & 0xFF] ^ kCrc[10][(w1 >> 8) & 0xFF] ^ kCrc[9][(w1 >> 16) & 0xFF] ^ kCrc[8][w1 >> 24] ^
        kCrc[7][w2 & 0xFF] ^ kCrc[6][(w2 >> 8) & 0xFF] ^ kCrc[5][(w2 >> 16) & 0xFF] ^ kCrc[4][w2 >> 24] ^
        kCrc[3][w3 & 0xFF] ^ kCrc[2][(w3 >> 8) & 0xFF] ^ kCrc[1][(w3 >> 16) & 0xFF] ^ kCrc[0][w3 >> 24];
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
    // Sixteen bytes at a step: b gains 16a plus each byte times the number
    // of the step's sums it enters, the same totals as byte by byte, in sums
    // that do not wait on each other.
    for (; n >= 16; n -= 16, data += 16) {
      std::uint32_t sum = 0;
      std::uint32_t weighted = 0;
      for (int i = 0; i < 16; ++i) {
        sum += data[i];
        weighted += static_cast<std::uint32_t>(16 - i) * data[i];
      }
      b += 16 * a + weighted;
      a += sum;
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
