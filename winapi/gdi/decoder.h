// Source row decoders: one per pixel format, each yielding the rows of a DIB
// that the resampler asks for, and nothing about scaling.
//
// Every source pixel is handed over as a "spread" pixel: four 16-bit lanes
// (blue, green, red and a presence flag) in one 64-bit word. A pixel that is
// not there (past a short buffer, skipped by a run-length code) is all zero,
// presence included, so it drops out of every sum and the presence lane
// counts the pixels that really arrived: that is how a run-length row says
// which of its pixels the stream set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "winapi/gdi/gdi.h"

namespace gdi_stretch {

struct HorizontalPlan;
struct Lanes;

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr u64 kPresent = u64{1} << 48;

constexpr u64 Spread(u32 b, u32 g, u32 r) { return u64{b} | (u64{g} << 16) | (u64{r} << 32) | kPresent; }

// A spread pixel as the surface holds it, 0x00RRGGBB.
constexpr std::uint32_t Pack(u64 spread) {
  return static_cast<std::uint32_t>(((spread >> 16) & 0xFF0000) | ((spread >> 8) & 0xFF00) | (spread & 0xFF));
}

// The pixel buffer and the picture's size as the header gives it.
struct Image {
  const std::uint8_t* bits;
  std::size_t size;
  i64 width;
  i64 height;
};

// Rows are addressed by memory row (the order the buffer stores them) and
// asked for in rising order, which run-length decoding relies on; PickRow and
// CopyRow may ask for the same row again. A decoder serves the source columns
// [lo, hi) given at its making.
class RowDecoder {
 public:
  virtual ~RowDecoder() = default;
  // Adds the pixels of memory rows [m, m + count) into sums[x - lo], one word
  // per column; lanes hold up to 256 rows. Returns how many of the rows held
  // any of the columns.
  virtual i64 AddRows(i64 m, i64 count, u64* sums) = 0;
  // Writes the pixels of memory row m into row[x - lo]; false (and the row
  // unspecified) when the row holds none of them.
  virtual bool ReadRow(i64 m, u64* row) = 0;
  // Writes the pixels of memory row m at columns xs[0..n) (each in [lo, hi))
  // into out; false when the row holds none of [lo, hi).
  virtual bool PickRow(i64 m, const i64* xs, std::size_t n, u64* out) = 0;
  // Stores the pixels of memory row m at columns xs[0..n) that are there
  // into out[i], packed, and leaves the others; false when the row holds
  // none of [lo, hi). A plain copy, in one pass.
  virtual bool CopyRow(i64 m, const i64* xs, std::size_t n, std::uint32_t* out) = 0;
  // Adds rows from m on (at most `count`), each summed over the destination
  // columns of `plan` (growing or area averaging) and times `rowWeight`, into
  // acc[i]. For formats whose bytes hold several pixels, which sum whole
  // bytes faster than they yield pixels. `plan` is the same on every call.
  // Stops at a row it cannot take whole; returns how many rows it took, 0
  // where it offers no such sums.
  virtual i64 AddSummedRows(i64 m, i64 count, const HorizontalPlan& plan, u32 rowWeight, Lanes* acc) { return 0; }
  // What AddSummedRows took may reach acc only here: called once all rows
  // of a destination row are taken, before acc is read, so that a decoder
  // weighs the row's several calls (its edge rows and its interior) into
  // acc in one pass.
  virtual void FinishSummedRows(Lanes* acc) {}
  // About how many bytes a fork of this decoder allocates while it draws
  // with `plan`, beside what the resampler holds: so that the draw shares
  // itself out over no more threads than its memory allows.
  virtual std::size_t WorkingBytes(const HorizontalPlan& plan) const { return 0; }
  // A decoder of the same picture and columns for another thread, to be asked
  // for memory rows from m on. Called with rising m, before this decoder
  // draws anything: a run-length decoder finds where row m starts by
  // skipping the codes from where the previous fork left it, so that one
  // cheap pass finds every band's start.
  virtual std::unique_ptr<RowDecoder> Fork(i64 m) = 0;
  // Finds, on up to `threads` threads, where enough rows start that a fork
  // at any row costs a small share of the picture, each thread taking
  // pieces of at least `pieceBytes` of the pixel buffer; false where the
  // decoder has no such pass (then Fork, above, is the way) or the buffer
  // holds fewer than two pieces. Called before this decoder draws anything.
  virtual bool PrepareForks(int threads, std::size_t pieceBytes) { return false; }
  // PrepareForks in steps, for a draw that walks the buffer's pieces in the
  // same job as its bands: CutForks returns how many pieces there are (0:
  // no such pass), WalkForkPiece(j) walks one (any order, several threads at
  // once; it does not throw), and JoinForks, after every piece is walked,
  // ends as PrepareForks would.
  virtual std::size_t CutForks(int threads, std::size_t pieceBytes) { return 0; }
  virtual void WalkForkPiece(std::size_t j) {}
  virtual bool JoinForks() { return false; }
  // After PrepareForks or JoinForks returned true: a decoder for memory rows from m on,
  // for m in any order and from several threads at once.
  virtual std::unique_ptr<RowDecoder> ForkPrepared(i64 m) const { return nullptr; }
};

// The decoder for the header's format, or null when it is not one that is
// drawn. Colours come from `info`'s table or masks.
std::unique_ptr<RowDecoder> MakeDecoder(const BITMAPINFO& info, const Image& img, i64 lo, i64 hi);

// Whether the header describes a format that MakeDecoder draws.
bool CanDecode(const BITMAPINFOHEADER& h);
// Why MakeDecoder does not draw the header's format, written into `out`.
void DescribeUndecodable(const BITMAPINFOHEADER& h, char* out, std::size_t size);

}  // namespace gdi_stretch
