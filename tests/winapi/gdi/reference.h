// A deliberately simple model of the draw call for the tests to compare
// against: every destination pixel visits every source pixel and weighs it
// by exact overlap (shrinking) or picks the one under its centre (growing).
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace gdi_test {

// A picture top row first: 0xRRGGBB per pixel, and whether it is there.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::vector<bool> present;
};

struct DrawCall {
  int xDest, yDest, destWidth, destHeight;
  int xSrc, ySrc, srcWidth, srcHeight;
};

// "src x,y wxh to dest x,y wxh", for the names of failed cases.
inline void PrintTo(const DrawCall& c, std::ostream* os) {
  *os << "src " << c.xSrc << "," << c.ySrc << " " << c.srcWidth << "x" << c.srcHeight << " to dest " << c.xDest
      << "," << c.yDest << " " << c.destWidth << "x" << c.destHeight;
}

// Draws `pic` into `surface` (width x height, top row first), the source y
// counted from the bottom row unless `topDown`.
inline void ReferenceDraw(std::vector<std::uint32_t>& surface, int width, int height, const Picture& pic,
                          bool topDown, const DrawCall& c) {
  struct Axis {
    long long dest, destLen, src, srcLen;
    bool flip;
    // The weight of source pixel j in destination index k (unmirrored).
    long long Weight(long long k, long long j) const {
      const long long rel = j - src;
      if (srcLen <= destLen) return (2 * k + 1) * srcLen / (2 * destLen) == rel && rel >= 0 ? 1 : 0;
      const long long lo = std::max(rel * destLen, k * srcLen);
      const long long hi = std::min((rel + 1) * destLen, (k + 1) * srcLen);
      return hi > lo ? hi - lo : 0;
    }
  };
  auto axis = [](long long d, long long dl, long long s, long long sl) {
    Axis a{d, dl, s, sl, false};
    if (a.destLen < 0) a.dest += a.destLen, a.destLen = -a.destLen, a.flip = !a.flip;
    if (a.srcLen < 0) a.src += a.srcLen, a.srcLen = -a.srcLen, a.flip = !a.flip;
    return a;
  };
  const Axis ax = axis(c.xDest, c.destWidth, c.xSrc, c.srcWidth);
  Axis ay = axis(c.yDest, c.destHeight, c.ySrc, c.srcHeight);
  if (!topDown) ay.src = pic.height - ay.src - ay.srcLen;

  for (int y = 0; y < height; ++y) {
    const long long iy = y - ay.dest;
    if (iy < 0 || iy >= ay.destLen) continue;
    const long long ky = ay.flip ? ay.destLen - 1 - iy : iy;
    for (int x = 0; x < width; ++x) {
      const long long ix = x - ax.dest;
      if (ix < 0 || ix >= ax.destLen) continue;
      const long long kx = ax.flip ? ax.destLen - 1 - ix : ix;
      long long sum[3] = {0, 0, 0};
      long long total = 0;
      for (int sy = 0; sy < pic.height; ++sy) {
        const long long wy = ay.Weight(ky, sy);
        if (wy == 0) continue;
        for (int sx = 0; sx < pic.width; ++sx) {
          const long long w = wy * ax.Weight(kx, sx);
          const std::size_t at = static_cast<std::size_t>(sy) * pic.width + sx;
          if (w == 0 || !pic.present[at]) continue;
          for (int ch = 0; ch < 3; ++ch) sum[ch] += w * ((pic.rgb[at] >> (8 * ch)) & 0xFF);
          total += w;
        }
      }
      if (total == 0) continue;
      std::uint32_t out = 0;
      for (int ch = 0; ch < 3; ++ch) out |= static_cast<std::uint32_t>((sum[ch] + total / 2) / total) << (8 * ch);
      surface[static_cast<std::size_t>(y) * width + x] = out;
    }
  }
}

}  // namespace gdi_test
