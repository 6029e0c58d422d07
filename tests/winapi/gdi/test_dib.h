// Small DIBs and surfaces for the graphics tests, built here byte by byte so
// that the renderer is checked against a writer of the tests' own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "winapi/gdi/gdi.h"

namespace gdi_test {

// A header with its colour table, and the pixel bytes.
struct TestDib {
  std::vector<std::uint8_t> info;
  std::vector<std::uint8_t> bits;

  BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

inline RGBQUAD Quad(std::uint32_t rgb) {
  return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// A header for `width` x `height` (negative for top-down) followed by
// `table` (4-byte entries: 0x00RRGGBB is an RGBQUAD in memory; masks are
// raw words), and nothing more.
inline TestDib MakeHeader(int bitCount, int width, int height, DWORD compression, const std::vector<std::uint32_t>& table,
                          DWORD clrUsed) {
  TestDib dib;
  dib.info.assign(std::max<std::size_t>(sizeof(BITMAPINFOHEADER) + 4 * table.size(), sizeof(BITMAPINFO)), 0);
  BITMAPINFOHEADER& h = dib.Header();
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = compression;
  h.biClrUsed = clrUsed;
  if (!table.empty()) std::memcpy(dib.info.data() + sizeof(BITMAPINFOHEADER), table.data(), 4 * table.size());
  return dib;
}

// Packs a picture given top row first: colour indices for 1 to 8 bits, raw
// pixel words for 16 and 32 bits, 0xRRGGBB for 24 bits. Rows are padded to
// 4 bytes and stored bottom row first unless `topDown`.
inline std::vector<std::uint8_t> PackRows(int bitCount, int width, int height, bool topDown,
                                          const std::vector<std::uint32_t>& values) {
  const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  std::vector<std::uint8_t> bits(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bits.data() + stride * (topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = values[static_cast<std::size_t>(y) * width + x];
      switch (bitCount) {
        case 1:
        case 2:
        case 4: {
          const int bitPos = x * bitCount;
          row[bitPos / 8] |= static_cast<std::uint8_t>(v << (8 - bitCount - bitPos % 8));
          break;
        }
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        case 16:
          row[2 * x] = static_cast<std::uint8_t>(v);
          row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        case 24:
          row[3 * x] = static_cast<std::uint8_t>(v);
          row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
        case 32:
          std::memcpy(row + 4 * x, &v, 4);
          break;
      }
    }
  }
  return bits;
}

// A surface inside a larger block: a margin of guard pixels on every side
// shows any write outside the surface.
class Canvas {
 public:
  // Never produced by the renderer, which writes 0x00RRGGBB.
  static constexpr std::uint32_t kUntouched = 0xA5A5A5A5;
  static constexpr std::uint32_t kGuard = 0x5A5A5A5A;
  static constexpr int kMargin = 3;

  Canvas(int width, int height) : width_(width), height_(height) {
    stride_ = width + 2 * kMargin;
    store_.assign(static_cast<std::size_t>(stride_) * (height + 2 * kMargin), kGuard);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Ref(x, y) = kUntouched;
    PixelSurface s;
    s.pixels = &Ref(0, 0);
    s.width = width;
    s.height = height;
    s.stride = stride_;
    dc_ = CreateSurfaceDC(s);
  }
  ~Canvas() { DeleteDC(dc_); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t At(int x, int y) const { return store_[Index(x, y)]; }
  std::uint32_t& Ref(int x, int y) { return store_[Index(x, y)]; }

  bool GuardIntact() const {
    for (int y = -kMargin; y < height_ + kMargin; ++y)
      for (int x = -kMargin; x < width_ + kMargin; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
        if (!inside && At(x, y) != kGuard) return false;
      }
    return true;
  }

  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(At(x, y));
    return out;
  }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y + kMargin) * stride_ + static_cast<std::size_t>(x + kMargin);
  }
  int width_, height_;
  int stride_;
  std::vector<std::uint32_t> store_;
  HDC dc_;
};

}  // namespace gdi_test
