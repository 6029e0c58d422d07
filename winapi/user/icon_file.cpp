/*
 * Decodes one image of an icon file from a byte span into a QImage. ReadIconImage has
 * IconImageCount check the directory, follows the chosen entry to its bitmap, and works out where
 * palette, pixels and mask lie before it reads any of them. Colours are written first; the mask is
 * applied in a second pass, only when no pixel brought alpha. Nothing is kept between calls, and a
 * refusal is a null image or a count of 0.
 */
#include "winapi/user/icon_file.h"

#include <cstdint>

namespace user_internal {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr int kMaxEdge = 256;

// Little-endian, and without a bounds check: the caller must have made sure that the bytes from
// `at` on exist.
std::uint32_t Read16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t Read32(std::span<const unsigned char> b, std::size_t at) {
  return Read16(b, at) | Read16(b, at + 2) << 16;
}

// Bytes from one row to the next in a bitmap of this width and depth.
std::size_t Stride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

}  // namespace

int IconImageCount(std::span<const unsigned char> ico) {
  if (ico.size() < kDirectorySize || Read16(ico, 0) != 0 || Read16(ico, 2) != 1) return 0;
  const std::size_t count = Read16(ico, 4);
  // The whole directory must be present, so entry reads need no check of their own: two images
  // take 6 + 2 * 16 = 38 bytes.
  if (ico.size() < kDirectorySize + count * kEntrySize) return 0;
  return static_cast<int>(count);
}

QImage ReadIconImage(std::span<const unsigned char> ico, int index) {
  if (index < 0 || index >= IconImageCount(ico)) return {};
  const std::size_t entry = kDirectorySize + static_cast<std::size_t>(index) * kEntrySize;
  const std::size_t offset = Read32(ico, entry + 12);
  const std::size_t length = Read32(ico, entry + 8);
  // The offset is tested first, so that the subtraction cannot wrap below zero.
  if (offset > ico.size() || length > ico.size() - offset || length < kInfoHeaderSize) return {};
  const std::span<const unsigned char> image = ico.subspan(offset, length);

  // The bitmap's own header rules; its height counts the mask's rows too.
  if (Read32(image, 0) != kInfoHeaderSize || Read32(image, 16) != 0) return {};
  const auto width = static_cast<std::int32_t>(Read32(image, 4));
  const auto doubled = static_cast<std::int32_t>(Read32(image, 8));
  const int bits = static_cast<int>(Read16(image, 14));
  if (width <= 0 || width > kMaxEdge || doubled <= 0 || doubled % 2 != 0 || doubled / 2 > kMaxEdge) return {};
  const int height = doubled / 2;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};

  std::size_t colours = 0;
  if (bits <= 8) {
    const std::size_t full = std::size_t{1} << bits;
    const std::size_t used = Read32(image, 32);
    // A count of 0, or one too large for the depth, means the full palette: 16 colours at 4 bits.
    colours = used == 0 || used > full ? full : used;
  }
  const std::size_t pixelsAt = kInfoHeaderSize + colours * 4;
  const std::size_t colourStride = Stride(width, bits);
  const std::size_t maskStride = Stride(width, 1);
  const std::size_t maskAt = pixelsAt + colourStride * static_cast<std::size_t>(height);
  // For 32 by 32 at 4 bits with a full palette, pixels start at 40 + 64 = 104, the mask at 104 +
  // 16 * 32 = 616, and the image needs 616 + 4 * 32 = 744 bytes.
  if (maskAt + maskStride * static_cast<std::size_t>(height) > image.size()) return {};

  auto paletteColour = [&](std::size_t i) -> QRgb {
    // A pixel may name a colour past a shortened palette; it becomes black instead of reading
    // pixel bytes as a colour.
    if (i >= colours) return qRgb(0, 0, 0);
    const std::size_t at = kInfoHeaderSize + i * 4;
    return qRgb(image[at + 2], image[at + 1], image[at]);
  };

  QImage out(width, height, QImage::Format_ARGB32);
  bool anyAlpha = false;
  // Rows are stored bottom-up.
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = image.data() + pixelsAt + colourStride * static_cast<std::size_t>(height - 1 - y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (bits) {
        // The leftmost pixel sits in the highest bit.
        case 1: line[x] = paletteColour((row[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: line[x] = paletteColour(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F); break;
        case 8: line[x] = paletteColour(row[x]); break;
        case 24: line[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
        default: {
          const unsigned char* p = row + x * 4;
          line[x] = qRgba(p[2], p[1], p[0], p[3]);
          anyAlpha = anyAlpha || p[3] != 0;
        }
      }
    }
  }
  // Without an alpha of its own the image is opaque where the mask's bit is
  // clear and transparent where it is set.
  if (!anyAlpha) {
    for (int y = 0; y < height; ++y) {
      const unsigned char* mask = image.data() + maskAt + maskStride * static_cast<std::size_t>(height - 1 - y);
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < width; ++x) {
        const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
        // Setting the alpha byte matters for 32-bit pixels, whose alpha is 0 throughout here.
        line[x] = transparent ? 0 : (line[x] | 0xFF000000u);
      }
    }
  }
  return out;
}

}  // namespace user_internal
