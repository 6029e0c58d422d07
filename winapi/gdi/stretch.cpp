// The DIB draw call: plans the two axes, picks the decoder of the picture's
// format and has the resampler run them. What each piece does:
// - plan.cpp: which source pixels, with which weights, make each destination
//   pixel of one axis;
// - decode_*.cpp: the source rows of one pixel format, as spread pixels;
// - resample.cpp: the rows through the plans into the surface.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "winapi/gdi/band_pool.h"

#include "winapi/gdi/dc_record.h"
#include "winapi/gdi/decoder.h"
#include "winapi/gdi/plan.h"
#include "winapi/gdi/resample.h"

namespace {

using namespace gdi_stretch;

// Source and destination pixels a draw touches below which one thread draws
// it alone: about two thirds of a millisecond of one thread's drawing, for
// which waking the others (on a loaded machine, taking their cores from
// other programs) is not worth it.
constexpr i64 kWorthSharing = i64{1} << 20;
constexpr int kFewestForRunLength = 4;
// Each thread that looks for where run-length bands start walks pieces of
// the codes of at least this size: a walk needs some hundred bytes to meet
// the true codes, and waking a thread for less would not pay.
constexpr std::size_t kRunLengthPiece = std::size_t{64} << 10;
// What the bands drawing at once may hold beside the plans, and beside the
// picture's own bytes, of which they may add a sixteenth: a band's buffers
// follow the columns it reads, which a wide picture makes many, and a small
// file declaring a huge picture must not take more than this.
constexpr std::size_t kBandMemory = std::size_t{8} << 20;

// About what one band allocates while it draws: per destination column its
// accumulators and divisors, its row buffers (a row of the columns read, or
// of the samples, and as many column sums), and its decoder's own.
std::size_t BandBytes(const RowDecoder& decoder, const HorizontalPlan& hp) {
  const std::size_t columns = hp.totals.size();
  const std::size_t words =
      hp.mode == AxisMode::Samples ? hp.samples.size() : 2 * static_cast<std::size_t>(hp.hi - hp.lo);
  return columns * 96 + words * 8 + decoder.WorkingBytes(hp);
}

thread_local char t_failure[128];

int Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(t_failure, sizeof t_failure, format, args);
  va_end(args);
  return 0;
}

// Destination rows drawn in bands, each with a decoder of its own, forked in
// the order of their first memory rows.
bool DrawInBands(RowDecoder& decoder, const HorizontalPlan& hp, const VerticalPlan& vp, const Placement& at,
                 i64 work, bool runLength, std::size_t pictureBytes) {
  const i64 rows = static_cast<i64>(vp.rows.size());
  const std::size_t memory = kBandMemory + pictureBytes / 16;
  const std::size_t perBand = std::max<std::size_t>(1, BandBytes(decoder, hp));
  const int threads = static_cast<int>(std::min<std::size_t>(RenderThreads(), std::max<std::size_t>(1, memory / perBand)));
  if (threads < 2 || work < kWorthSharing || rows < 2) {
    Resample(decoder, hp, vp, at, 0, rows);
    return true;
  }
  const int count = static_cast<int>(std::min<i64>(rows, 2 * i64{threads}));
  struct Band {
    i64 from, to, first;
  };
  std::vector<Band> bands(count);
  std::vector<int> order(count);
  for (int b = 0; b < count; ++b) {
    bands[b].from = rows * b / count;
    bands[b].to = rows * (b + 1) / count;
    bands[b].first = FirstMemoryRow(vp, at, bands[b].from, bands[b].to);
    order[b] = b;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bands[a].first < bands[b].first; });
  // Run-length bands start where the codes of the rows before them end:
  // found on all threads where the decoder can, each band then forking
  // itself; else in one pass here, before any band draws, which with few
  // threads beside it gains nothing when the runs are short. Bands that
  // waited one by one for that pass would each need waking, which on a busy
  // machine cost more than the overlap saved.
  std::size_t pieces = 0;
  try {
    pieces = runLength ? decoder.CutForks(threads, kRunLengthPiece) : 0;
  } catch (...) {
    return false;
  }
  std::vector<std::unique_ptr<RowDecoder>> forks(count);
  std::atomic<bool> failed{false};
  auto drawBand = [&](int i) {
    try {
      if (!forks[i]) forks[i] = decoder.ForkPrepared(bands[order[i]].first);
      Resample(*forks[i], hp, vp, at, bands[order[i]].from, bands[order[i]].to);
    } catch (...) {
      failed.store(true);
    }
    // Its buffers go as soon as it is done, so that no more bands hold them
    // than draw at once.
    forks[i].reset();
  };
  if (pieces > 0) {
    // The pieces and the bands in one job, pieces first: the threads are
    // woken once, and those woken late find bands to draw. Every piece is
    // taken before any band, so a band waits only for pieces that running
    // threads walk, and the last of those joins them.
    enum : int { kWalking, kJoined, kNotJoined };
    std::atomic<std::size_t> walked{0};
    std::atomic<int> joined{kWalking};
    RunBands(static_cast<int>(pieces) + count, threads, [&](int task) {
      const std::size_t t = static_cast<std::size_t>(task);
      if (t < pieces) {
        decoder.WalkForkPiece(t);
        if (walked.fetch_add(1) + 1 == pieces) {
          bool ok = false;
          try {
            ok = decoder.JoinForks();
          } catch (...) {
          }
          joined.store(ok ? kJoined : kNotJoined, std::memory_order_release);
        }
        return;
      }
      int state;
      while ((state = joined.load(std::memory_order_acquire)) == kWalking) std::this_thread::yield();
      if (state == kJoined) drawBand(task - static_cast<int>(pieces));
    });
    if (joined.load() == kJoined) return !failed.load();
    // Not joined: nothing was drawn, and the decoder has not moved.
  }
  if (runLength && threads < kFewestForRunLength) {
    Resample(decoder, hp, vp, at, 0, rows);
    return true;
  }
  try {
    for (int i = 0; i < count; ++i) forks[i] = decoder.Fork(bands[order[i]].first);
  } catch (...) {
    return false;
  }
  RunBands(count, threads, drawBand);
  return !failed.load();
}

int Render(const PixelSurface& surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
           int srcWidth, int srcHeight, const std::uint8_t* bits, const BITMAPINFO& info, std::size_t cbBits) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (!CanDecode(h)) {
    DescribeUndecodable(h, t_failure, sizeof t_failure);
    return 0;
  }
  const i64 width = h.biWidth;
  const bool topDown = h.biHeight < 0;
  const i64 height = topDown ? -static_cast<i64>(h.biHeight) : static_cast<i64>(h.biHeight);
  if (width <= 0 || height == 0) return Fail("picture of %d x %d pixels", static_cast<int>(h.biWidth),
                                             static_cast<int>(h.biHeight));
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return Fail("empty rectangle");
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return Fail("no surface to draw on");

  const AxisGeometry ax = MakeAxis(xDest, destWidth, xSrc, srcWidth, surface.width);
  AxisGeometry ay = MakeAxis(yDest, destHeight, ySrc, srcHeight, surface.height);
  // The source y counts from the bottom row in a bottom-up picture; the
  // plans work from the top.
  if (!topDown) ay.srcStart = height - ay.srcStart - ay.srcLen;
  if (ax.visibleFrom >= ax.visibleTo || ay.visibleFrom >= ay.visibleTo) return Fail("destination off the surface");
  const i64 linesInPicture = std::min(ay.srcStart + ay.srcLen, height) - std::max<i64>(ay.srcStart, 0);
  const i64 columnsInPicture = std::min(ax.srcStart + ax.srcLen, width) - std::max<i64>(ax.srcStart, 0);
  if (linesInPicture <= 0 || columnsInPicture <= 0) return Fail("source rectangle outside the picture");

  const HorizontalPlan hp = PlanColumns(ax, width);
  if (hp.lo >= hp.hi) return Fail("no source column reaches the surface");
  const VerticalPlan vp = PlanRows(ay, height, hp.maxTotal);

  const auto decoder = MakeDecoder(info, Image{bits, cbBits, width, height}, hp.lo, hp.hi);
  if (!decoder) return Fail("no decoder for the format");
  const Placement at{
      surface.pixels + (ay.destStart + ay.visibleFrom) * surface.stride + (ax.destStart + ax.visibleFrom),
      surface.stride, height, topDown, ay.flip};
  const i64 destPixels = (ax.visibleTo - ax.visibleFrom) * (ay.visibleTo - ay.visibleFrom);
  // A header can claim far more pixels than its buffer holds; a byte gives
  // at most 128 (two bytes of run-length code, 255 pixels).
  const i64 sourcePixels = std::min<i64>(linesInPicture * (hp.hi - hp.lo),
                                         static_cast<i64>(std::min<std::size_t>(cbBits, std::size_t{1} << 40)) * 128);
  const bool runLength = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  // Noted before a pixel is written: a draw that stops part way has changed
  // some of them all the same.
  gdi_internal::MarkDrawn(surface, RECT{static_cast<LONG>(ax.destStart + ax.visibleFrom),
                                        static_cast<LONG>(ay.destStart + ay.visibleFrom),
                                        static_cast<LONG>(ax.destStart + ax.visibleTo),
                                        static_cast<LONG>(ay.destStart + ay.visibleTo)});
  if (!DrawInBands(*decoder, hp, vp, at, destPixels + sourcePixels, runLength, cbBits)) {
    return Fail("out of memory while drawing");
  }
  return static_cast<int>(std::min<i64>(linesInPicture, std::numeric_limits<int>::max()));
}

}  // namespace

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop, std::size_t cbBits) {
  t_failure[0] = '\0';
  if (!gdi_internal::IsLiveDC(dc)) return Fail("no live device context");
  if (bits == nullptr || info == nullptr) return Fail("no pixels or no header");
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return Fail("only DIB_RGB_COLORS with SRCCOPY is drawn");
  try {
    return Render(dc->surface, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                  static_cast<const std::uint8_t*>(bits), *info, cbBits);
  } catch (const std::bad_alloc&) {
    // A picture too large to plan for draws nothing.
    return Fail("out of memory for the plans of the draw");
  }
}

std::uint64_t StretchDIBitsWorkingMemory(std::size_t cbBits) {
  // A frame of 4096 x 4096 plans at most 256 samples of 8 bytes per column
  // and a few words per row; its sample rows are within the bands' budget.
  constexpr std::uint64_t kPlans = std::uint64_t{4096} * (kSamples * 8 + 64) * 2;
  return kBandMemory + cbBits / 16 + kPlans;
}

const char* StretchDIBitsFailure() { return t_failure; }
