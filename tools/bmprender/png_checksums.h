// The two checksums a PNG file carries: CRC-32 over each chunk's type and
// data, and Adler-32 over the uncompressed bytes of the zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

// Both continue a running value: start CRC-32 at 0 and Adler-32 at 1, and
// feed the bytes in as many pieces as is convenient.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
