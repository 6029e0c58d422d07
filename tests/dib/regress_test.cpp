// Inputs that once broke the reader or the renderer, each read, turned into
// a palette and drawn as the preview would, plainly and stretched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bmp_builder.h"
#include "dib/CDIB.h"
#include "dib/CDIBPalette.h"
#include "framework/CDC.h"
#include "winapi/gdi/gdi.h"

using namespace dibtest;

namespace {

std::vector<std::filesystem::path> RegressInputs() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PIXDECK_TEST_DATA) / "regress")) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TEST(DibRegress, EveryInputIsReadAndDrawnWithinItsBounds) {
  const std::vector<std::filesystem::path> inputs = RegressInputs();
  ASSERT_FALSE(inputs.empty());
  for (const std::filesystem::path& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryFile file(bytes);
    CDIB dib;
    if (!dib.Load(&file)) {
      EXPECT_EQ(dib.GetWidth(), 16) << "a refused file keeps the blank image";
      continue;
    }
    CDIBPalette palette;
    palette.Create(&dib);
    EXPECT_EQ(palette.GetSafeHandle() != nullptr, dib.GetNumColors() > 0);

    // A frame with a border that no draw may reach.
    constexpr int kW = 64, kH = 48, kBorder = 4;
    constexpr std::uint32_t kSentinel = 0x00ABCDEF;
    std::vector<std::uint32_t> frame(std::size_t((kW + 2 * kBorder) * (kH + 2 * kBorder)), kSentinel);
    const int stride = kW + 2 * kBorder;
    HDC hdc = CreateSurfaceDC(PixelSurface{frame.data() + kBorder * stride + kBorder, kW, kH, stride});
    CDC dc(hdc);
    dc.SelectPalette(&palette, TRUE);
    dc.RealizePalette();
    // Scan lines are counted in the source: never more than the image has.
    const long long rows = dib.GetHeight() < 0 ? -static_cast<long long>(dib.GetHeight()) : dib.GetHeight();
    for (const int drawn : {dib.Draw(&dc, 0, 0, kW, kH), dib.Draw(&dc, 5, 3, 17, 9), dib.Draw(&dc, -3, -2, kW + 7, 5)}) {
      EXPECT_GE(drawn, 0);
      EXPECT_LE(drawn, rows);
    }
    DeleteDC(hdc);
    for (int y = 0; y < kH + 2 * kBorder; ++y) {
      for (int x = 0; x < stride; ++x) {
        const bool border = y < kBorder || y >= kH + kBorder || x < kBorder || x >= kW + kBorder;
        if (!border) continue;
        ASSERT_EQ(frame[std::size_t(y * stride + x)], kSentinel) << "drawn outside the frame at " << x << "," << y;
      }
    }
  }
}
