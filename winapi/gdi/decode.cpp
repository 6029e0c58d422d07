// From the header to the decoder of its pixel format.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "winapi/gdi/decode_formats.h"

namespace gdi_stretch {
namespace {

// Sorts a bitmap header by compression and bit count into a pixel format, and builds the row
// decoder for that format. CanDecode and MakeDecoder both go through FormatOf, so they agree on
// which headers are accepted. DescribeUndecodable words the same conditions separately, so a
// change to what FormatOf accepts needs a matching change there.
enum class Format { None, Indexed, Rle8, Rle4, Rgb, Masked };

Format FormatOf(const BITMAPINFOHEADER& h) {
  const int bits = h.biBitCount;
  switch (h.biCompression) {
    case BI_RGB:
      if (bits == 1 || bits == 2 || bits == 4 || bits == 8) return Format::Indexed;
      // Uncompressed 16-bit pixels share the masked decoder; MakeDecoder reads no masks for them
      // and falls back to 5-5-5.
      if (bits == 16) return Format::Masked;
      if (bits == 24 || bits == 32) return Format::Rgb;
      return Format::None;
    case BI_RLE8:
      return bits == 8 && h.biHeight > 0 ? Format::Rle8 : Format::None;
    case BI_RLE4:
      return bits == 4 && h.biHeight > 0 ? Format::Rle4 : Format::None;
    case BI_BITFIELDS:
      return bits == 16 || bits == 32 ? Format::Masked : Format::None;
    default:
      return Format::None;
  }
}

u32 ColourCount(const BITMAPINFOHEADER& h) {
  // The cap matches the 256 entries of a ColourTable, so a header claiming 1000 colours cannot
  // make Colours write past it. With biClrUsed zero, 4 bits gives 16 entries and 24 bits gives
  // none.
  if (h.biClrUsed != 0) return std::min<u32>(h.biClrUsed, 256);
  if (h.biBitCount <= 8) return 1u << h.biBitCount;
  return 0;
}

// No entry past the table is read.
ColourTable Colours(const BITMAPINFO& info) {
  ColourTable lut;
  // Filled first because the loop stops at the header's count: with 16 colours, entries 16 to 255
  // keep this value.
  lut.fill(kPresent);
  const u32 colours = ColourCount(info.bmiHeader);
  for (u32 i = 0; i < colours; ++i) {
    const RGBQUAD& q = info.bmiColors[i];
    lut[i] = Spread(q.rgbBlue, q.rgbGreen, q.rgbRed);
  }
  return lut;
}

}  // namespace

bool CanDecode(const BITMAPINFOHEADER& h) { return FormatOf(h) != Format::None; }

// Meant for a header CanDecode has refused: the cases don't check that again, so an accepted one
// would still get a message. The text is cut to fit size.
void DescribeUndecodable(const BITMAPINFOHEADER& h, char* out, std::size_t size) {
  const int bits = h.biBitCount;
  switch (h.biCompression) {
    case BI_RGB:
      std::snprintf(out, size, "bit count %d is not 1, 2, 4, 8, 16, 24 or 32", bits);
      return;
    case BI_RLE8:
    case BI_RLE4: {
      const int wanted = h.biCompression == BI_RLE8 ? 8 : 4;
      if (bits != wanted) {
        std::snprintf(out, size, "run-length compression %u with bit count %d, not %d",
                      static_cast<unsigned>(h.biCompression), bits, wanted);
      } else {
        // The bit count is right here, so the height test is what made FormatOf refuse it.
        std::snprintf(out, size, "a run-length picture is bottom-up, not top-down");
      }
      return;
    }
    case BI_BITFIELDS:
      std::snprintf(out, size, "channel masks with bit count %d, not 16 or 32", bits);
      return;
    default:
      std::snprintf(out, size, "compression %u is not 0, 1, 2 or 3 (none, RLE8, RLE4, masks)",
                    static_cast<unsigned>(h.biCompression));
      return;
  }
}

// Returns null for a header CanDecode refuses; otherwise the caller owns the decoder.
std::unique_ptr<RowDecoder> MakeDecoder(const BITMAPINFO& info, const Image& img, i64 lo, i64 hi) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  switch (FormatOf(h)) {
    case Format::Indexed:
      return MakeIndexedDecoder(h.biBitCount, Colours(info), img, lo, hi);
    case Format::Rle8:
    case Format::Rle4:
      return MakeRleDecoder(h.biBitCount, Colours(info), img, lo, hi);
    case Format::Rgb:
      return MakeRgbDecoder(h.biBitCount, img, lo, hi);
    case Format::Masked: {
      // The masks are the first three words of the colour table when the
      // header counts at least three entries and they are not all zero;
      // otherwise 5-5-5 or 8-8-8.
      u32 r = 0, g = 0, b = 0;
      if (h.biCompression == BI_BITFIELDS && ColourCount(h) >= 3) {
        const auto* table = reinterpret_cast<const std::uint8_t*>(info.bmiColors);
        std::memcpy(&r, table, 4);
        std::memcpy(&g, table + 4, 4);
        std::memcpy(&b, table + 8, 4);
      }
      if (r == 0 && g == 0 && b == 0) {
        if (h.biBitCount == 16) {
          r = 0x7C00, g = 0x03E0, b = 0x001F;
        } else {
          r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF;
        }
      }
      // With these masks each channel is a whole byte whose full value is 255, so scaling would
      // change nothing and the plain 32-bit decoder gives the same colours.
      if (h.biBitCount == 32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF) {
        return MakeRgbDecoder(32, img, lo, hi);
      }
      return MakeMaskedDecoder(h.biBitCount, r, g, b, img, lo, hi);
    }
    case Format::None:
      break;
  }
  return nullptr;
}

}  // namespace gdi_stretch
