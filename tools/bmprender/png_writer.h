// Writes a frame of 0x00RRGGBB pixels as an 8-bit RGB PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How hard the encoder works: `fast` keeps writing the frame a small share
// of drawing it, `smallest` spends what it takes on the smallest file.
enum class PngCompression { fast, smallest };

// `stride` counts pixels from one row to the next. Returns an empty string on
// success, otherwise what went wrong; a failed write removes the partial file
// so that nobody mistakes it for a picture.
std::string WritePngRgb(const char* path, const std::uint32_t* pixels, int width, int height,
                        std::ptrdiff_t stride, PngCompression compression = PngCompression::fast);
