#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng reports errors through a longjmp; the message is kept for the caller.
struct WriteState {
  std::string error;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  state->error = message ? message : "PNG encoder error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that must survive the longjmp lives outside the setjmp frame.
std::string Encode(std::FILE* out, const std::uint32_t* pixels, int width, int height,
                   std::ptrdiff_t stride, std::vector<png_byte>& row) {
  WriteState state;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!png) return "out of memory for the PNG encoder";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory for the PNG encoder";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return state.error;
  }
  png_init_io(png, out);
  // Speed over size: a frame is a few hundred kilobytes at most, and even
  // zlib's fastest matching took longer than reading and drawing a large
  // bitmap. Stored (uncompressed) blocks without a row filter cost almost
  // nothing; the file is as large as the frame's RGB bytes.
  png_set_compression_level(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = pixels + stride * y;
    png_byte* dst = row.data();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = src[x];
      dst[0] = static_cast<png_byte>(p >> 16);
      dst[1] = static_cast<png_byte>(p >> 8);
      dst[2] = static_cast<png_byte>(p);
      dst += 3;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace

std::string WritePngRgb(const char* path, const std::uint32_t* pixels, int width, int height,
                        std::ptrdiff_t stride) {
  if (width <= 0 || height <= 0) return "empty frame";
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return std::string("cannot create ") + path + ": " + std::strerror(errno);
  std::string error = Encode(out, pixels, width, height, stride, row);
  // A full disk often shows only when the buffered tail is flushed.
  if (std::fclose(out) != 0 && error.empty()) error = std::string("cannot write ") + path + ": " + std::strerror(errno);
  if (!error.empty()) std::remove(path);
  return error;
}
