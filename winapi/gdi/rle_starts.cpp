// Finding where rows start in RLE8 and RLE4 codes, serially and in parallel
// pieces that join the true walk.
#include "winapi/gdi/rle_starts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "winapi/gdi/band_pool.h"
#include "winapi/gdi/rle_runs.h"

namespace gdi_stretch {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
// The codes a walk from a piece's first byte takes are known for its first
// kJoinBytes: a code of the true walk there joins it. An absolute run spans
// at most 258 bytes, so a walk that starts inside one has left it well
// within.
constexpr std::size_t kJoinBytes = 2048;

// The position of the first code from `pos` on that is not an encoded run,
// or the end of the last whole word of four codes. Codes start at even
// offsets and an encoded run's first byte is its length, never zero, so a
// word of four whose even bytes are all nonzero is four encoded runs.
std::size_t SkipEncodedRuns(const std::uint8_t* d, std::size_t size, std::size_t pos) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr u64 kOdd = 0xFF00FF00FF00FF00u, kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    while (pos + 8 <= size) {
      u64 word;
      std::memcpy(&word, d + pos, 8);
      // The odd bytes made nonzero; the lowest zero byte left is then the
      // first code's length byte that is zero (higher flags may be false).
      const u64 firsts = word | kOdd;
      const u64 zero = (firsts - kOnes) & ~firsts & kHigh;
      if (zero != 0) return pos + (static_cast<std::size_t>(std::countr_zero(zero)) >> 3);
      pos += 8;
    }
  }
  return pos;
}

}  // namespace

// One piece of the codes, [from, to), walked from `from` with the row and
// column counted from 0 there.
template <int Bits>
struct RleStarts<Bits>::Piece {
  std::size_t from = 0, to = 0;
  // The codes the walk took in [from, from + kJoinBytes), a bit each.
  u64 took[kJoinBytes / 128] = {};
  // The walk's rows after each code there that moved the row, by position.
  std::vector<std::pair<std::size_t, i64>> rows;
  // Where the walk left the piece (the first code at or past `to`, or done),
  // with the rows it counted; its column counts from the last end of line,
  // at `lastLine` (npos: none).
  RlePlace exit;
  std::size_t lastLine = npos;
};

// The codes are cut into pieces, one walked by each thread from its first
// even byte as if a code started there. Codes start at even offsets, but an
// absolute run's pixels can look like codes too, so a walk that starts
// inside one goes astray; it is used only from the first code that it shares
// with the true walk coming from the piece before, which from there on it
// follows exactly, as the next code follows from the position alone. Where
// no shared code comes soon, or the rows are too long for the column to be
// known, that piece is walked again from the true place: slower, never
// wrong.
template <int Bits>
RleStarts<Bits>::RleStarts(const std::uint8_t* codes, std::size_t size, i64 height)
    : d_(codes), size_(size), height_(height) {}

template <int Bits>
RleStarts<Bits>::~RleStarts() = default;

template <int Bits>
bool RleStarts<Bits>::Prepare(int threads, std::size_t pieceBytes) {
  const std::size_t count = Cut(threads, pieceBytes);
  if (count == 0) return false;
  RunBands(static_cast<int>(count), threads, [&](int j) { Walk(static_cast<std::size_t>(j)); });
  return Join();
}

template <int Bits>
std::size_t RleStarts<Bits>::Cut(int threads, std::size_t pieceBytes) {
  const std::size_t size = size_;
  pieceBytes = std::max<std::size_t>(pieceBytes, 2);
  if (threads < 2 || size / 2 < pieceBytes) return 0;
  const std::size_t count = std::min<std::size_t>(2 * static_cast<std::size_t>(threads), size / pieceBytes);
  pieces_.assign(count, Piece{});
  for (std::size_t j = 0; j < count; ++j) {
    pieces_[j].from = size * j / count & ~std::size_t{1};
    pieces_[j].to = j + 1 < count ? size * (j + 1) / count & ~std::size_t{1} : size;
  }
  failed_.store(false);
  return count;
}

template <int Bits>
void RleStarts<Bits>::Walk(std::size_t j) {
  try {
    WalkPiece(pieces_[j]);
  } catch (...) {
    failed_.store(true);
  }
}

template <int Bits>
bool RleStarts<Bits>::Join() {
  const std::vector<Piece> pieces = std::move(pieces_);
  pieces_.clear();
  if (failed_.load() || pieces.empty()) return false;
  const std::size_t count = pieces.size();
  // The true places, piece after piece: where each piece's walk is joined,
  // and where it leaves the piece.
  starts_.clear();
  starts_.reserve(count);
  RlePlace at = pieces[0].exit;
  starts_.push_back(RlePlace{});
  for (std::size_t j = 1; j < count; ++j) {
    if (at.done) break;
    starts_.push_back(at);
    at = Join(pieces[j], at);
  }
  return true;
}

template <int Bits>
RlePlace RleStarts<Bits>::Before(i64 m) const {
  std::size_t k = 0;
  for (std::size_t j = 1; j < starts_.size(); ++j)
    if (starts_[j].row < m && starts_[j].row < height_) k = j;
  return starts_[k];
}

// One code from `at`, as Reach takes it, the column counted exactly;
// `lastLine` is set at an end of line.
template <int Bits>
void RleStarts<Bits>::Step(RlePlace& at, std::size_t& lastLine) const {
  const std::uint8_t* d = d_;
  const std::size_t size = size_;
  if (at.pos + 2 > size) {
    at.done = true;
    return;
  }
  const u32 first = d[at.pos];
  const u32 second = d[at.pos + 1];
  if (first > 0) {
    at.col += first;
    at.pos += 2;
    return;
  }
  if (second < 3) {
    if (second == 0) lastLine = at.pos;
    at.pos += 2;
    MoveByEscape(second, d, size, at.pos, at.row, at.col, at.done);
    return;
  }
  const std::size_t bytes = RleRuns<Bits>::Padded(second);
  if (bytes > size - at.pos - 2) {
    at.done = true;
    return;
  }
  at.col += second;
  at.pos += 2 + bytes;
}

// The walk of one piece: code by code over its first kJoinBytes, noting each
// code, then as Reach skips codes, to its end.
template <int Bits>
void RleStarts<Bits>::WalkPiece(Piece& piece) const {
  RlePlace at{piece.from, 0, 0, false};
  std::size_t lastLine = npos;
  const std::size_t joinTo = std::min(piece.from + kJoinBytes, piece.to);
  while (!at.done && at.pos < joinTo) {
    const std::size_t bit = (at.pos - piece.from) / 2;
    piece.took[bit / 64] |= u64{1} << (bit % 64);
    const i64 row = at.row;
    Step(at, lastLine);
    if (at.row != row) piece.rows.emplace_back(at.pos, at.row);
  }
  if (!at.done && at.pos < piece.to) Skip(at, piece.to, lastLine);
  piece.exit = at;
  piece.lastLine = lastLine;
}

// Skips the codes from `at` while its row lies below `m` and its position
// below `to`; a row at or past `height` ends the codes. Encoded runs go
// four at a time within the bytes before `wordsTo`, and the column is
// counted only at a delta and where the pass stops. `lastLine` is set at an
// end of line.
// The place is kept in locals while it moves: stores through `at` could
// alias the code bytes and would be reloaded at every code.
template <int Bits>
void RleStarts<Bits>::SkipCodes(RlePlace& at, i64 m, i64 height, std::size_t to, std::size_t wordsTo,
                                std::size_t& lastLine) const {
  const std::uint8_t* d = d_;
  const std::size_t size = size_;
  std::size_t pos = at.pos;
  i64 row = at.row;
  i64 col = at.col;
  bool done = at.done;
  std::size_t colFrom = pos;  // col is the column there; the runs after it are not counted yet
  while (!done && row < m && pos < to) {
    if (row >= height || pos + 2 > size) {
      done = true;
      break;
    }
    pos = SkipEncodedRuns(d, wordsTo, pos);
    if (pos >= to) break;
    if (pos + 2 > size) {
      done = true;
      break;
    }
    const u32 first = d[pos];
    const u32 second = d[pos + 1];
    pos += 2;
    if (first > 0) continue;  // an encoded run too near the end for a word of four
    if (second < 3) {
      if (second == 2) col = ColumnAt(colFrom, pos - 2, col);
      if (second == 0) lastLine = pos - 2;
      MoveByEscape(second, d, size, pos, row, col, done);
      colFrom = pos;
      continue;
    }
    const std::size_t bytes = RleRuns<Bits>::Padded(second);
    if (bytes > size - pos) {
      done = true;
      break;
    }
    pos += bytes;
  }
  // Past the end of the codes the column no longer matters.
  if (!done) col = ColumnAt(colFrom, pos, col);
  at = RlePlace{pos, row, col, done};
}

// As Reach, up to the first code at or past `to` instead of a row.
template <int Bits>
void RleStarts<Bits>::Skip(RlePlace& at, std::size_t to, std::size_t& lastLine) const {
  constexpr i64 kNoRow = std::numeric_limits<i64>::max();
  at.done = false;
  SkipCodes(at, kNoRow, kNoRow, to, std::min(size_, to + 6), lastLine);
}

// The true place where the walk leaves `piece`, given the true place `at`
// where the piece before left off (at or past piece.from).
template <int Bits>
RlePlace RleStarts<Bits>::Join(const Piece& piece, RlePlace at) const {
  std::size_t lastLine = npos;
  const std::size_t joinTo = piece.from + kJoinBytes;
  // Code by code until a code the piece's walk took too.
  while (!at.done && at.pos >= piece.from && at.pos < joinTo && at.pos < piece.to) {
    const std::size_t bit = (at.pos - piece.from) / 2;
    if ((piece.took[bit / 64] >> (bit % 64) & 1) != 0) {
      // Joined at at.pos: from here both walks are one. The rows the piece's
      // walk had counted before it.
      i64 before = 0;
      for (const auto& [pos, row] : piece.rows) {
        if (pos > at.pos) break;
        before = row;
      }
      // The column is known only from an end of line after the join.
      if (piece.exit.done) return piece.exit;
      if (piece.lastLine == npos || piece.lastLine < at.pos) break;
      return RlePlace{piece.exit.pos, at.row + piece.exit.row - before, piece.exit.col, false};
    }
    Step(at, lastLine);
  }
  if (!at.done && at.pos < piece.to) Skip(at, piece.to, lastLine);
  return at;
}

// This pass is what a band waits for before it can draw, so it does as
// little as a code allows: encoded runs, which move neither the row nor the
// data, go four at a time.
template <int Bits>
bool RleStarts<Bits>::Reach(RlePlace& at, i64 m) const {
  std::size_t lastLine = npos;
  SkipCodes(at, m, height_, npos, size_, lastLine);
  return !at.done && at.row == m;
}

// The column after the runs from `from` up to `to`, starting at `col`: the
// codes between hold only runs, each whole in the data.
template <int Bits>
i64 RleStarts<Bits>::ColumnAt(std::size_t from, std::size_t to, i64 col) const {
  const std::uint8_t* d = d_;
  while (from < to) {
    const u32 first = d[from];
    const u32 second = d[from + 1];
    from += 2;
    if (first > 0) {
      col += first;
    } else {
      col += second;
      from += RleRuns<Bits>::Padded(second);
    }
  }
  return col;
}

template class RleStarts<8>;
template class RleStarts<4>;

}  // namespace gdi_stretch
