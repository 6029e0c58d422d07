// The decoders of each pixel format, made by MakeDecoder from the header.
#pragma once

#include <array>

#include "winapi/gdi/decoder.h"

namespace gdi_stretch {

// Colour index to spread pixel; an index past the colour table is black.
using ColourTable = std::array<u64, 256>;

// Uncompressed 1, 2, 4 or 8 bits per pixel.
std::unique_ptr<RowDecoder> MakeIndexedDecoder(int bits, const ColourTable& lut, const Image& img, i64 lo, i64 hi);
// Uncompressed 1 and 4 bits, for MakeIndexedDecoder.
std::unique_ptr<RowDecoder> MakeBilevelDecoder(const ColourTable& lut, const Image& img, i64 lo, i64 hi);
std::unique_ptr<RowDecoder> MakeNibbleDecoder(const ColourTable& lut, const Image& img, i64 lo, i64 hi);
// Uncompressed 24 bits, or 32 bits with the standard masks.
std::unique_ptr<RowDecoder> MakeRgbDecoder(int bits, const Image& img, i64 lo, i64 hi);
// 16 or 32 bits through channel masks.
std::unique_ptr<RowDecoder> MakeMaskedDecoder(int bits, u32 red, u32 green, u32 blue, const Image& img, i64 lo,
                                              i64 hi);
// Run-length encoded 8 or 4 bits, bottom-up.
std::unique_ptr<RowDecoder> MakeRleDecoder(int bits, const ColourTable& lut, const Image& img, i64 lo, i64 hi);

}  // namespace gdi_stretch
