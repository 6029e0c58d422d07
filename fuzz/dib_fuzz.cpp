// Reads the input as a bitmap file, builds its palette and draws it into a
// small frame as the preview does (centred at its own size, or stretched),
// plus draws into odd rectangles, and calls the draw call itself with source
// and destination rectangles taken from the input's last bytes: growing,
// mirrored and partial stretches that the preview never asks for. The frame
// sits inside a guard border that no draw may touch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dib/CDIB.h"
#include "dib/CDIBPalette.h"
#include "dib/DIBPlacement.h"
#include "framework/CDC.h"
#include "framework/CException.h"
#include "framework/CFile.h"
#include "winapi/gdi/gdi.h"

namespace {

// The input as a file, without writing it anywhere: far faster than a file
// per input. Reads, seeks and positions behave as CFile's do on a disk file.
class InputFile : public CFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  DWORD GetPosition() const override { return static_cast<DWORD>(m_position); }

  LONG Seek(LONG offset, UINT from) override {
    std::int64_t base = 0;
    if (from == current) base = static_cast<std::int64_t>(m_position);
    if (from == end) base = static_cast<std::int64_t>(m_size);
    const std::int64_t target = from == begin ? static_cast<std::int64_t>(static_cast<DWORD>(offset)) : base + offset;
    if (target < 0) std::abort();  // the reader never seeks before the start
    m_position = static_cast<std::size_t>(target);
    return static_cast<LONG>(m_position);
  }

  UINT Read(void* buffer, UINT count) override {
    if (count == 0) return 0;
    const std::size_t available = m_position < m_size ? m_size - m_position : 0;
    const std::size_t n = available < count ? available : count;
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_position = 0;
};

constexpr int kFrameW = 64;
constexpr int kFrameH = 48;
constexpr int kGuard = 8;
constexpr int kStride = kFrameW + 2 * kGuard;
constexpr std::uint32_t kGuardPixel = 0xA5C3E1F0;  // the top byte of a drawn pixel is 0

void CheckGuard(const std::vector<std::uint32_t>& pixels) {
  for (int y = 0; y < kFrameH + 2 * kGuard; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const bool inside = x >= kGuard && x < kGuard + kFrameW && y >= kGuard && y < kGuard + kFrameH;
      if (!inside && pixels[static_cast<std::size_t>(y * kStride + x)] != kGuardPixel) std::abort();
    }
  }
}

// An input whose header calls for more pixel bytes than the whole input holds
// is refused by the reader once the pixel read comes up short, after it has
// allocated the buffer. Under AddressSanitizer a buffer of up to 4 GiB costs
// about a second, which would slow the fuzzer to a crawl. Such an input gets
// a bfSize that still calls for more than it holds: the same outcome, and
// every step before it the same.
bool ShrinkUnfillableBuffer(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < sizeof(BITMAPFILEHEADER)) return false;
  BITMAPFILEHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.bfSize < header.bfOffBits) return false;
  const std::uint64_t wanted = header.bfSize - header.bfOffBits;
  const std::uint64_t shorter = static_cast<std::uint64_t>(bytes.size()) + 1;
  if (wanted <= shorter || header.bfOffBits + shorter > 0xFFFFFFFFu) return false;
  header.bfSize = static_cast<DWORD>(header.bfOffBits + shorter);
  std::memcpy(bytes.data(), &header, sizeof header);
  return true;
}

// Eight rectangle values from the input's last 16 bytes: as 16-bit values,
// and as 8-bit values (small extents, where growing and mirroring are
// common).
struct Rectangles {
  int wide[8];
  int small[8];
};

Rectangles RectanglesFrom(const std::uint8_t* data, std::size_t size) {
  Rectangles r{};
  if (size < 16) return r;
  const std::uint8_t* tail = data + size - 16;
  for (int i = 0; i < 8; ++i) {
    r.wide[i] = static_cast<std::int16_t>(tail[2 * i] | (tail[2 * i + 1] << 8));
    r.small[i] = static_cast<std::int8_t>(tail[i]);
  }
  return r;
}

void DrawDirect(HDC hdc, const CDIB& dib, const int (&v)[8]) {
  StretchDIBits(hdc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], dib.m_pBits, dib.m_pInfo, DIB_RGB_COLORS,
                SRCCOPY, dib.GetBitsSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> rewritten;
  if (size >= sizeof(BITMAPFILEHEADER)) {
    rewritten.assign(data, data + size);
    if (ShrinkUnfillableBuffer(rewritten)) data = rewritten.data();
  }
  InputFile file(data, size);
  CDIB dib;
  if (!dib.Load(&file)) return 0;

  CDIBPalette palette;
  palette.Create(&dib);
  if ((palette.GetSafeHandle() != nullptr) != (dib.GetNumColors() > 0)) std::abort();

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kStride * (kFrameH + 2 * kGuard)), kGuardPixel);
  HDC hdc = CreateSurfaceDC(PixelSurface{pixels.data() + kGuard * kStride + kGuard, kFrameW, kFrameH, kStride});
  {
    CDC dc(hdc);
    dc.SelectPalette(&palette, TRUE);
    dc.RealizePalette();

    // As the preview places it: centred at its own size, else stretched.
    const DIBPlacement place = PlaceDIB(dib.GetWidth(), dib.GetHeight(), kFrameW, kFrameH);
    dib.Draw(&dc, place.x, place.y, place.width, place.height);
    // Always a stretch, to an extent that divides nothing evenly.
    dib.Draw(&dc, 3, 2, 17, 11);
    // Partly outside the frame on every side.
    dib.Draw(&dc, -5, -7, kFrameW + 9, kFrameH + 13);
  }
  const Rectangles rects = RectanglesFrom(data, size);
  DrawDirect(hdc, dib, rects.wide);
  DrawDirect(hdc, dib, rects.small);
  DeleteDC(hdc);
  CheckGuard(pixels);
  return 0;
}
