// Random pictures for the renderer's tests: colour indices in short runs,
// stored in every format that can hold them, run-length encoded among them.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "test_dib.h"

namespace gdi_test {

struct Generator {
  std::mt19937 gen;
  int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
};

// Colour indices top row first, in runs of one to six pixels.
inline std::vector<std::uint32_t> MakeIndices(Generator& g, int width, int height, int colours) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const std::uint32_t c = static_cast<std::uint32_t>(g.In(0, colours - 1));
      for (int n = g.In(1, 6); n > 0 && x < width; --n, ++x) v.push_back(c);
    }
  }
  return v;
}

// Run-length codes for the indices, bottom row first: encoded and absolute
// runs mixed at random, an end of line after each row and an end of bitmap.
inline std::vector<std::uint8_t> EncodeRle(Generator& g, int bits, int width, int height,
                                    const std::vector<std::uint32_t>& v) {
  std::vector<std::uint8_t> out;
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = &v[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width;) {
      const int left = width - x;
      if (left >= 3 && g.In(0, 2) == 0) {  // absolute run
        const int n = g.In(3, std::min(left, 40));
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(n));
        std::size_t bytes = 0;
        for (int i = 0; i < n; i += bits == 8 ? 1 : 2, ++bytes) {
          std::uint32_t b = row[x + i];
          if (bits == 4) b = b << 4 | (i + 1 < n ? row[x + i + 1] : 0);
          out.push_back(static_cast<std::uint8_t>(b));
        }
        if (bytes % 2) out.push_back(0);
        x += n;
        continue;
      }
      // Encoded run: one index repeated (RLE8), or two alternating (RLE4).
      int n = 1;
      const int period = bits == 8 ? 1 : 2;
      while (n < left && n < 255 && row[x + n] == row[x + n % period]) ++n;
      n = g.In(1, n);
      const std::uint32_t second = bits == 4 && n > 1 ? row[x + 1] : 0;
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(static_cast<std::uint8_t>(bits == 8 ? row[x] : row[x] << 4 | second));
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

struct Stored {
  std::string format;
  TestDib dib;
  bool topDownPeers = false;  // the uncompressed formats beside it are stored top-down
};

// The picture in every format that holds its colours. Palette colours have
// channels of 5-bit steps, so that 16 bits per pixel holds them exactly.
inline std::vector<Stored> StoreEverywhere(Generator& g, int width, int height, int colours, Picture& pic) {
  std::vector<std::uint32_t> table;
  auto step = [&] { return static_cast<std::uint32_t>((g.In(0, 31) * 255 + 15) / 31); };
  std::vector<std::uint32_t> five;  // the same colours as 5-5-5 words
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t r = step(), gr = step(), b = step();
    table.push_back(r << 16 | gr << 8 | b);
    auto back = [](std::uint32_t c) { return (c * 31 + 127) / 255; };
    five.push_back(back(r) << 10 | back(gr) << 5 | back(b));
  }
  const std::vector<std::uint32_t> idx = MakeIndices(g, width, height, colours);
  pic = Picture{width, height, {}, std::vector<bool>(idx.size(), true)};
  std::vector<std::uint32_t> rgb, words16;
  for (std::uint32_t i : idx) {
    rgb.push_back(table[i]);
    words16.push_back(five[i]);
  }
  pic.rgb = rgb;
  const bool topDown = g.In(0, 1) == 1;
  const int h = topDown ? -height : height;

  std::vector<Stored> out;
  auto add = [&](std::string name, int bits, DWORD compression, const std::vector<std::uint32_t>& tbl, DWORD used,
                 std::vector<std::uint8_t> bytes) {
    Stored s{std::move(name), MakeHeader(bits, width, compression == BI_RLE8 || compression == BI_RLE4 ? height : h,
                                         compression, tbl, used)};
    s.dib.bits = std::move(bytes);
    s.topDownPeers = topDown;
    out.push_back(std::move(s));
  };
  if (colours <= 2) add("1bit", 1, BI_RGB, table, 0, PackRows(1, width, height, topDown, idx));
  add("4bit", 4, BI_RGB, table, 0, PackRows(4, width, height, topDown, idx));
  add("RLE4", 4, BI_RLE4, table, 0, EncodeRle(g, 4, width, height, idx));
  add("8bit", 8, BI_RGB, table, 0, PackRows(8, width, height, topDown, idx));
  add("RLE8", 8, BI_RLE8, table, 0, EncodeRle(g, 8, width, height, idx));
  add("16bit", 16, BI_RGB, {}, 0, PackRows(16, width, height, topDown, words16));
  add("24bit", 24, BI_RGB, {}, 0, PackRows(24, width, height, topDown, rgb));
  add("32bit", 32, BI_RGB, {}, 0, PackRows(32, width, height, topDown, rgb));
  // Red in the high byte, green and blue below it.
  std::vector<std::uint32_t> shifted;
  for (std::uint32_t c : rgb) shifted.push_back(c << 8);
  add("Bitfields32", 32, BI_BITFIELDS, {0xFF000000, 0x00FF0000, 0x0000FF00}, 3,
      PackRows(32, width, height, topDown, shifted));
  return out;
}

}  // namespace gdi_test
