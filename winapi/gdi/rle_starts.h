// Where the rows of a run-length stream start: the walk that skips codes up
// to a row without decoding them, and the places found ahead of a parallel
// draw, so that each band's decoder can start near its first row.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "winapi/gdi/decode_formats.h"

namespace gdi_stretch {

// A place in the codes: the position of a code, the row and column there,
// or done past the last code.
struct RlePlace {
  std::size_t pos = 0;
  i64 row = 0;
  i64 col = 0;
  bool done = false;
};

template <int Bits>
class RleStarts {
 public:
  RleStarts(const std::uint8_t* codes, std::size_t size, i64 height);
  ~RleStarts();

  // Skips the codes from `at` up to memory row m; false when the codes never
  // reach it.
  bool Reach(RlePlace& at, i64 m) const;

  // Finds the true places from the start of the codes with `threads`
  // threads, in pieces of at least `pieceBytes`; false when the codes are
  // too short for pieces or a thread failed.
  bool Prepare(int threads, std::size_t pieceBytes);
  // Prepare in three steps, for a caller that walks the pieces among other
  // work: Cut makes the pieces and returns how many (0 when the codes are
  // too short for them), Walk walks piece j (in any order, on any thread),
  // and Join, once every piece is walked, finds the true places; false when
  // a walk failed.
  std::size_t Cut(int threads, std::size_t pieceBytes);
  void Walk(std::size_t j);
  bool Join();

  // The last true place before row m found by Prepare: the walk from there
  // to m is the walk from the start.
  RlePlace Before(i64 m) const;

 private:
  struct Piece;
  void Step(RlePlace& at, std::size_t& lastLine) const;
  void WalkPiece(Piece& piece) const;
  [[gnu::always_inline]] inline void SkipCodes(RlePlace& at, i64 m, i64 height, std::size_t to, std::size_t wordsTo,
                                               std::size_t& lastLine) const;
  void Skip(RlePlace& at, std::size_t to, std::size_t& lastLine) const;
  RlePlace Join(const Piece& piece, RlePlace at) const;
  i64 ColumnAt(std::size_t from, std::size_t to, i64 col) const;

  const std::uint8_t* d_;
  std::size_t size_;
  i64 height_;
  std::vector<RlePlace> starts_;  // true places found by Prepare, rising
  std::vector<Piece> pieces_;     // between Cut and Join
  std::atomic<bool> failed_{false};
};

}  // namespace gdi_stretch
