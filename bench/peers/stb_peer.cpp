// stb_image's reader and stb_image_resize's resampler in bmprender's place.
// stb_peer IN OUT [--frame WxH]; exits 3 when stb does not read the file.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "peer_args.h"
#include "png_writer.h"

// Loads IN through stb_image, fills a frame of packed 32-bit pixels and passes it to WritePngRgb.
// A picture larger than the frame on either axis is resampled to the frame's exact size first; one
// that fits is centred, and the zero-filled frame leaves black around it. Both ways share the put
// lambda, which turns RGB bytes into 0x00RRGGBB words.
int main(int argc, char** argv) {
  PeerArgs a;
  if (!ParsePeerArgs(argc, argv, a)) return 2;
  int w = 0, h = 0, channels = 0;
  // The final 3 forces three bytes per pixel whatever the file holds, which put and the resizer
  // rely on; channels receives the file's own count.
  unsigned char* image = stbi_load(a.input, &w, &h, &channels, 3);
  if (!image) {
    std::fprintf(stderr, "stb_peer: %s\n", stbi_failure_reason());
    return 3;
  }
  const int cx = a.frameWidth, cy = a.frameHeight;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(cx) * cy, 0);
  auto put = [&](const unsigned char* rgb, int width, int height, int x0, int y0) {
    for (int y = 0; y < height; ++y) {
      const unsigned char* s = rgb + static_cast<std::size_t>(y) * width * 3;
      std::uint32_t* d = frame.data() + static_cast<std::size_t>(y + y0) * cx + x0;
      for (int x = 0; x < width; ++x, s += 3) d[x] = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
    }
  };
  if (MustStretch(w, h, a)) {
    std::vector<unsigned char> scaled(static_cast<std::size_t>(cx) * cy * 3);
    if (!stbir_resize_uint8(image, w, h, 0, scaled.data(), cx, cy, 0, 3)) return 1;
    put(scaled.data(), cx, cy, 0, 0);
  } else {
    put(image, w, h, (cx - w) / 2, (cy - h) / 2);
  }
  stbi_image_free(image);
  const auto error = WritePngRgb(a.output, frame.data(), cx, cy, cx);
  if (!error.empty()) {
    std::fprintf(stderr, "stb_peer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
