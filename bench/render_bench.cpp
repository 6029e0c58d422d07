// The render step alone: StretchDIBits from a DIB in memory into a surface of
// the preview frame's size (396 x 193 device pixels), on one thread, on two
// and on every CPU.
//
// With RENDER_BENCH_PICTURES naming a folder of bench_make_images' pictures,
// its 4000 x 3000 palette files are drawn too (File_ rows): the very bytes
// the screen benchmark shows, whose runs differ from the made-up ones here.
// Each is also loaded and drawn as the preview does it, from the open of the
// file to the last pixel, on a fresh picture every time (Load_ rows), beside
// one plain read of the same file into fresh memory (Read_ rows): the first
// touches of a new view of the file are part of what a preview costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dib/CDIB.h"
#include "dib/DIBPlacement.h"
#include "framework/CDC.h"
#include "framework/CFile.h"
#include "winapi/gdi/band_pool.h"
#include "winapi/gdi/gdi.h"

namespace {

// Builds synthetic DIBs in memory, uncompressed at several depths or run-length encoded, and times
// StretchDIBits drawing them into a small 32-bit surface. Each benchmark function keeps its
// picture in a static, so building it stays outside the timed loop. Render draws the whole picture
// with a chosen number of threads, while FindLastRow asks for a single row of an encoded one. The
// generators start from fixed seeds, so the pictures keep their noise from run to run.
constexpr int kFrameW = 396;
constexpr int kFrameH = 193;

// Info() points into the info vector, so the pointer holds only while that vector is neither
// resized nor destroyed.
struct Dib {
  std::vector<std::uint8_t> info;  // header and 256-entry colour table
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// A xorshift generator that returns the upper half of its state. The state must not start at zero,
// since the shifts and xors would then yield zero for ever.
std::uint32_t Next(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 32);
}

// The colour table has 256 entries at every depth, even where fewer or none are needed. The
// positive height makes the picture bottom-up, so the first row in bits is the lowest one.
// biSizeImage and biClrUsed stay 0.
Dib Header(int width, int height, int bitCount, DWORD compression) {
  Dib d;
  d.info.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
  h->biSize = 40;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bitCount);
  h->biCompression = compression;
  auto* table = reinterpret_cast<RGBQUAD*>(d.info.data() + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 256; ++i) {
    // RGBQUAD starts with blue, then green and red. The red value wraps at 256: entry 40 gives
    // 280, stored as 24.
    table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
  }
  return d;
}

// A gradient with noise, so that no row or run is constant.
std::uint8_t Sample(int x, int y, std::uint64_t& state) {
  // The sum wraps at 256 in large pictures: x = 3999 and y = 2999 give 249 + 249 = 498 before the
  // noise, which is stored as 242.
  return static_cast<std::uint8_t>((x / 16 + y / 12) + (Next(state) & 15));
}

Dib Uncompressed(int width, int height, int bitCount) {
  Dib d = Header(width, height, bitCount, BI_RGB);
  // Rows are padded to whole 4-byte units: a width of 4000 at 1 bit gives 4031 / 32 = 125 units,
  // or 500 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  d.bits.assign(stride * height, 0);
  std::uint64_t state = 0x1234567;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = d.bits.data() + stride * y;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = Sample(x, y, state);
      if (bitCount == 1) {
        // The sample's top bit picks the colour, and the leftmost pixel sits in the highest bit: x
        // = 10 goes to byte 1, shifted left by 5. The OR needs the zero-filled buffer.
        row[x / 8] |= static_cast<std::uint8_t>((v >> 7) << (7 - x % 8));
      } else if (bitCount == 4) {
        row[x / 2] |= static_cast<std::uint8_t>((v & 15) << ((x & 1) ? 0 : 4));
      } else if (bitCount == 8) {
        row[x] = v;
      } else if (bitCount == 16) {
        // Packs 5-5-5 with red on top. For v = 200, red is 25, green is (600 & 0xF8) >> 3 = 11 and
        // blue is 55 >> 3 = 6, so the word is 0x6566, stored low byte first.
        const std::uint32_t word = (v >> 3) << 10 | ((v * 3) & 0xF8) << 2 | (255 - v) >> 3;
        row[2 * x] = static_cast<std::uint8_t>(word);
        row[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
      } else {
        // At 32 bits the fourth byte of each pixel keeps the zero from the buffer's fill.
        const int bytes = bitCount / 8;
        row[bytes * x] = v;
        row[bytes * x + 1] = static_cast<std::uint8_t>(v * 3);
        row[bytes * x + 2] = static_cast<std::uint8_t>(255 - v);
      }
    }
  }
  return d;
}

// Short encoded runs with an absolute run now and then, as in a scanned or
// rendered picture.
Dib Rle8(int width, int height) {
  Dib d = Header(width, height, 8, BI_RLE8);
  std::uint64_t state = 0x7654321;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int left = width - x;
      // An absolute run needs at least 3 pixels, because after a zero byte the counts 0, 1 and 2
      // mean end of line, end of bitmap and delta.
      if (Next(state) % 4 == 0 && left >= 3) {
        const int n = std::min(left, 3 + static_cast<int>(Next(state) % 6));
        d.bits.push_back(0);
        d.bits.push_back(static_cast<std::uint8_t>(n));
        for (int i = 0; i < n; ++i) d.bits.push_back(Sample(x + i, y, state));
        // Absolute runs are padded to an even byte count, so the next code starts on a 16-bit
        // boundary.
        if (n & 1) d.bits.push_back(0);
        x += n;
      } else {
        const int n = std::min(left, 1 + static_cast<int>(Next(state) % 8));
        d.bits.push_back(static_cast<std::uint8_t>(n));
        d.bits.push_back(Sample(x, y, state));
        x += n;
      }
    }
    // Every row ends with 0 0, the last one too; the 0 1 after the loop then ends the bitmap.
    d.bits.push_back(0);
    d.bits.push_back(0);
  }
  d.bits.push_back(0);
  d.bits.push_back(1);
  return d;
}

// The same mix in 4 bits: an encoded run alternates its byte's two indices.
Dib Rle4(int width, int height) {
  Dib d = Header(width, height, 4, BI_RLE4);
  std::uint64_t state = 0x5432167;
  auto nibble = [&](int x, int y) { return static_cast<std::uint8_t>(Sample(x, y, state) & 15); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int left = width - x;
      if (Next(state) % 4 == 0 && left >= 3) {
        const int n = std::min(left, 3 + static_cast<int>(Next(state) % 6));
        d.bits.push_back(0);
        d.bits.push_back(static_cast<std::uint8_t>(n));
        const int bytes = (n + 1) / 2;
        for (int i = 0; i < bytes; ++i) {
          // With an odd n the last byte has no second pixel, so its low half is 0 and no noise is
          // drawn for it.
          const std::uint8_t lo = 2 * i + 1 < n ? nibble(x + 2 * i + 1, y) : 0;
          d.bits.push_back(static_cast<std::uint8_t>((nibble(x + 2 * i, y) << 4) | lo));
        }
        // The padding depends on the bytes, not the pixels: n = 6 fills 3 bytes and needs a pad, n
        // = 7 fills 4 and does not.
        if (bytes & 1) d.bits.push_back(0);
        x += n;
      } else {
        const int n = std::min(left, 1 + static_cast<int>(Next(state) % 8));
        d.bits.push_back(static_cast<std::uint8_t>(n));
        d.bits.push_back(static_cast<std::uint8_t>((nibble(x, y) << 4) | nibble(x + 1, y)));
        x += n;
      }
    }
    d.bits.push_back(0);
    d.bits.push_back(0);
  }
  d.bits.push_back(0);
  d.bits.push_back(1);
  return d;
}

// Draws `dib` as the preview does: placed in the frame by the preview's own
// placement, at its own size when it fits and stretched otherwise, on as many
// threads as the benchmark's argument says (0: every CPU the process has).
void Render(benchmark::State& state, const Dib& dib) {
  gdi_stretch::SetRenderThreads(static_cast<int>(state.range(0)));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kFrameW) * kFrameH);
  PixelSurface surface{pixels.data(), kFrameW, kFrameH, kFrameW};
  HDC dc = CreateSurfaceDC(surface);
  const int w = dib.Info()->bmiHeader.biWidth;
  const int h = dib.Info()->bmiHeader.biHeight;
  const DIBPlacement place = PlaceDIB(w, h, kFrameW, kFrameH);
  // The placement is used as the drawn size only when it is smaller than the picture on some axis;
  // otherwise the picture keeps its own size.
  const bool fits = place.width >= w && place.height >= h;
  const int dw = fits ? w : place.width;
  const int dh = fits ? h : place.height;
  for (auto _ : state) {
    // The header does not tell how long a run-length stream is, so the byte count goes along as
    // the last argument.
    benchmark::DoNotOptimize(StretchDIBits(dc, place.x, place.y, dw, dh, 0, 0, w, h, dib.bits.data(), dib.Info(),
                                           DIB_RGB_COLORS, SRCCOPY, dib.bits.size()));
    benchmark::ClobberMemory();
  }
  // Counts source pixels, not drawn ones: 12 million per pass for a 4000x3000 picture.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
  // Reports the count the renderer gives, since an argument of 0 does not say how many threads
  // that is.
  state.counters["threads"] = gdi_stretch::RenderThreads();
  DeleteDC(dc);
  // Puts the setting back to 0 for benchmarks that do not set it themselves, such as FindLastRow.
  gdi_stretch::SetRenderThreads(0);
}

// The top row alone of a bottom-up run-length picture: the codes of every row
// below it are passed over to find it. This pass is what a band of the
// picture waits for before it can draw.
void FindLastRow(benchmark::State& state, const Dib& dib) {
  std::vector<std::uint32_t> pixels(kFrameW);
  PixelSurface surface{pixels.data(), kFrameW, 1, kFrameW};
  HDC dc = CreateSurfaceDC(surface);
  const int w = dib.Info()->bmiHeader.biWidth;
  const int h = dib.Info()->bmiHeader.biHeight;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StretchDIBits(dc, 0, 0, kFrameW, 1, 0, h - 1, w, 1, dib.bits.data(), dib.Info(),
                                           DIB_RGB_COLORS, SRCCOPY, dib.bits.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dib.bits.size()));
  DeleteDC(dc);
}

// A .bmp file as a DIB: its header and colour table, and its pixel bytes
// from the offset its file header gives. Empty when it cannot be read.
Dib FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> file(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) file.clear();
  Dib d;
  if (file.size() < 14 + sizeof(BITMAPINFOHEADER)) return d;
  std::uint32_t offBits = 0;
  std::memcpy(&offBits, file.data() + 10, 4);
  if (offBits < 14 + sizeof(BITMAPINFOHEADER) || offBits > file.size()) return d;
  d.info.assign(file.begin() + 14, file.begin() + offBits);
  d.info.resize(std::max(d.info.size(), sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)), 0);
  d.bits.assign(file.begin() + offBits, file.end());
  return d;
}

// Open, load, draw and let go, as a preview of the file does, on as many
// threads as the argument says.
void LoadAndDraw(benchmark::State& state, const std::string& path) {
  gdi_stretch::SetRenderThreads(static_cast<int>(state.range(0)));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kFrameW) * kFrameH);
  PixelSurface surface{pixels.data(), kFrameW, kFrameH, kFrameW};
  CDC dc(CreateSurfaceDC(surface));
  for (auto _ : state) {
    CDIB dib;
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone) || !dib.Load(&file)) {
      state.SkipWithError("cannot load the picture");
      break;
    }
    file.Close();
    const DIBPlacement place = PlaceDIB(dib.GetWidth(), dib.GetHeight(), kFrameW, kFrameH);
    if (dib.Draw(&dc, place.x, place.y, place.width, place.height) == 0) {
      state.SkipWithError("cannot draw the picture");
      break;
    }
    benchmark::ClobberMemory();
  }
  DeleteDC(dc.GetSafeHdc());
  gdi_stretch::SetRenderThreads(0);
}

// One plain read of the file into fresh memory, as the screen benchmark's
// floor reads it.
void PlainRead(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      state.SkipWithError("cannot read the picture");
      break;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t mapped = (size + 4096) & ~std::size_t{4095};
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    auto* buffer = static_cast<char*>(block);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::read(fd, buffer + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer[size - 1]);
    ::munmap(block, mapped);
  }
}

void RegisterFiles() {
  const char* dir = std::getenv("RENDER_BENCH_PICTURES");
  if (dir == nullptr) return;
  for (const char* name : {"1bit_4000x3000", "4bit_4000x3000", "8bit_4000x3000", "rle4_4000x3000", "rle8_4000x3000"}) {
    const std::string path = std::string(dir) + "/" + name + ".bmp";
    const auto dib = std::make_shared<Dib>(FromFile(path));
    if (dib->bits.empty()) continue;
    benchmark::RegisterBenchmark((std::string("BM_Read_") + name).c_str(),
                                 [path](benchmark::State& state) { PlainRead(state, path); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Load_") + name).c_str(),
                                 [path](benchmark::State& state) { LoadAndDraw(state, path); })
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_File_") + name).c_str(),
                                 [dib](benchmark::State& state) { Render(state, *dib); })
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    if (std::string(name).rfind("rle", 0) == 0) {
      benchmark::RegisterBenchmark((std::string("BM_File_") + name + "_FindLastRow").c_str(),
                                   [dib](benchmark::State& state) { FindLastRow(state, *dib); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

#define PICTURE(name, make)                  \
  void BM_##name(benchmark::State& state) { \
    static const Dib dib = make;             \
    Render(state, dib);                      \
  }

PICTURE(Indexed8_4000x3000, Uncompressed(4000, 3000, 8))
PICTURE(Indexed1_4000x3000, Uncompressed(4000, 3000, 1))
PICTURE(Indexed4_4000x3000, Uncompressed(4000, 3000, 4))
PICTURE(Rgb16_4000x3000, Uncompressed(4000, 3000, 16))
PICTURE(Rgb24_4000x3000, Uncompressed(4000, 3000, 24))
PICTURE(Rgb32_4000x3000, Uncompressed(4000, 3000, 32))
PICTURE(Rle8_4000x3000, Rle8(4000, 3000))
PICTURE(Rle4_4000x3000, Rle4(4000, 3000))
PICTURE(Indexed8_10000x10000, Uncompressed(10000, 10000, 8))
PICTURE(Rgb24_10000x10000, Uncompressed(10000, 10000, 24))
PICTURE(Indexed8_Fits_320x160, Uncompressed(320, 160, 8))

void BM_Rle8_4000x3000_FindLastRow(benchmark::State& state) {
  static const Dib dib = Rle8(4000, 3000);
  FindLastRow(state, dib);
}
void BM_Rle4_4000x3000_FindLastRow(benchmark::State& state) {
  static const Dib dib = Rle4(4000, 3000);
  FindLastRow(state, dib);
}

}  // namespace

// Each on one thread, on two, then on every CPU.
#define ON_ONE_AND_ALL(name, unit) BENCHMARK(BM_##name)->ArgName("threads")->Arg(1)->Arg(2)->Arg(0)->Unit(unit)
ON_ONE_AND_ALL(Indexed8_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Indexed1_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Indexed4_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rgb16_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rgb24_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rgb32_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rle8_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rle4_4000x3000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Indexed8_10000x10000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Rgb24_10000x10000, benchmark::kMillisecond);
ON_ONE_AND_ALL(Indexed8_Fits_320x160, benchmark::kMicrosecond);
// Registered without an argument, so FindLastRow must not read state.range(0).
BENCHMARK(BM_Rle8_4000x3000_FindLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle4_4000x3000_FindLastRow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  RegisterFiles();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
