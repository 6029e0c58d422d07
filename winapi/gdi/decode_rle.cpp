// Run-length encoded 8- and 4-bit pictures, always bottom-up. The decoder
// keeps its place between rows: a delta can carry the position into a later
// row at any column, and rows are only ever asked for in rising order.
//
// Rows go straight into column sums. An encoded run costs the same however
// long it is: it adds its value at its first column and takes it off again
// past its end in `steps_` (in every second column for RLE4, whose runs
// alternate two values), and one prefix sum over the steps after the rows
// adds each column's share. The steps may wrap around; the prefix sums are
// still exact modulo 2^64, and every true sum fits its lanes.
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "winapi/gdi/plan.h"
#include "winapi/gdi/rle_runs.h"
#include "winapi/gdi/rle_starts.h"

namespace gdi_stretch {
namespace {

template <int Bits>
class RleDecoder final : public RowDecoder {
  using Runs = RleRuns<Bits>;
  static constexpr i64 kBlock = Runs::kBlock;
  static constexpr i64 kStride = Runs::kStride;
  // Steps past the row's end: a run's closing step lies up to a stride past
  // it, or (from FastRuns) up to 255 + kStride - 1 - kBlock.
  static constexpr i64 kStepSlack = 256;
  // The order of a draw's sampled columns, shared by its forks.
  struct SampleOrder {
    std::once_flag once;
    const i64* xs = nullptr;
    std::size_t n = 0;
    std::vector<u32> order;
  };

 public:
  RleDecoder(const ColourTable& lut, const Image& img, i64 lo, i64 hi) : img_(img), lut_(lut), lo_(lo), hi_(hi) {
    // Two bytes of code move at most 255 columns, so no pixel lies further
    // right than the data could reach; that bounds the row however wide the
    // header claims the picture is.
    const i64 reach = static_cast<i64>(std::min<u64>(img.size, u64{1} << 40)) * 128 + 256;
    end_ = std::max(lo, std::min({hi, img.width, lo + reach}));
    // Blocks stay inside the columns [lo, end_).
    blockFrom_ = end_ - kBlock;
    // FastRuns reads a code and a block of data after it, and adds blocks
    // that end before the row's end.
    fastCol_ = img.size >= 2 + kBlock ? end_ - kBlock : lo - 1;
    fastPos_ = img.size >= 2 + kBlock ? img.size - 2 - kBlock : 0;
  }

  i64 AddRows(i64 m, i64 count, u64* sums) override {
    // The steps span the columns: made at the first sums, never for a
    // picture drawn by samples, whose columns can be millions wide.
    if (steps_.empty()) steps_.assign(static_cast<std::size_t>(end_ - lo_) + kStepSlack, 0);
    i64 present = 0;
    for (i64 n = 0; n < count && !done_; ++n) {
      if (Reach(m + n) && Sum(m + n + 1, sums - lo_)) ++present;
    }
    if (present > 0) SumSteps(sums);
    return present;
  }

  bool ReadRow(i64 m, u64* row) override {
    std::fill(row, row + (hi_ - lo_), 0);
    return AddRows(m, 1, row) > 0;
  }

  // Sampled columns lie far apart: the row's runs are walked against the
  // columns in rising order, with nothing held per column of the picture.
  bool PickRow(i64 m, const i64* xs, std::size_t n, u64* out) override {
    std::fill(out, out + n, 0);
    if (!Reach(m)) return false;
    const std::vector<u32>& order = RisingOrder(xs, n);
    Picker pick{xs, order.data(), n, out, 0};
    return Walk(m + 1, pick);
  }

  // The steps and the row buffer span the columns; a picture drawn by
  // samples takes neither, only the order of its samples, shared.
  std::size_t WorkingBytes(const HorizontalPlan& plan) const override {
    if (plan.mode == AxisMode::Samples) return 0;
    return static_cast<std::size_t>(end_ - lo_ + kStepSlack) * 16;
  }

  // A fork shares the order of the sampled columns; the buffers are its own,
  // made when it draws.
  std::unique_ptr<RowDecoder> Fork(i64 m) override {
    Reach(m);
    std::unique_ptr<RleDecoder> fork(new RleDecoder(img_, lut_, lo_, hi_, end_, blockFrom_, fastCol_, fastPos_, order_));
    fork->pos_ = pos_;
    fork->row_ = row_;
    fork->col_ = col_;
    fork->done_ = done_;
    return fork;
  }

  // The places are found from the first code, so only before the decoder
  // has moved.
  bool PrepareForks(int threads, std::size_t pieceBytes) override {
    if (pos_ != 0 || row_ != 0 || col_ != 0 || done_) return false;
    return starts_.Prepare(threads, pieceBytes);
  }

  std::size_t CutForks(int threads, std::size_t pieceBytes) override {
    if (pos_ != 0 || row_ != 0 || col_ != 0 || done_) return 0;
    return starts_.Cut(threads, pieceBytes);
  }
  void WalkForkPiece(std::size_t j) override { starts_.Walk(j); }
  bool JoinForks() override { return starts_.Join(); }

  // From the last place found before row m, the rest of the way as Fork.
  std::unique_ptr<RowDecoder> ForkPrepared(i64 m) const override {
    const RlePlace at = starts_.Before(m);
    std::unique_ptr<RleDecoder> fork(new RleDecoder(img_, lut_, lo_, hi_, end_, blockFrom_, fastCol_, fastPos_, order_));
    fork->pos_ = at.pos;
    fork->row_ = at.row;
    fork->col_ = at.col;
    fork->done_ = at.done;
    fork->Reach(m);
    return fork;
  }

  bool CopyRow(i64 m, const i64* xs, std::size_t n, std::uint32_t* out) override {
    if (!Buffer(m)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const u64 v = xs[i] < end_ ? buffer_[xs[i] - lo_] : 0;
      if ((v & kPresent) != 0) out[i] = Pack(v);
    }
    return true;
  }

 private:
  RleDecoder(const Image& img, const ColourTable& lut, i64 lo, i64 hi, i64 end, i64 blockFrom, i64 fastCol,
             std::size_t fastPos, std::shared_ptr<SampleOrder> order)
      : img_(img), lut_(lut), lo_(lo), hi_(hi), end_(end), blockFrom_(blockFrom), fastCol_(fastCol),
        fastPos_(fastPos), order_(std::move(order)) {}

  // The indices of sampled columns xs[0..n) by rising column. Sample plans
  // list each destination column's samples rising, the destination columns
  // rising or (mirrored) falling, and pad a column's unused samples with the
  // lowest column: the order comes from those runs without a sort, which is
  // kept for anything else. Made once for all forks of the draw.
  const std::vector<u32>& RisingOrder(const i64* xs, std::size_t n) {
    SampleOrder& o = *order_;
    std::call_once(o.once, [&] {
      o.xs = xs;
      o.n = n;
      o.order = MakeRisingOrder(xs, n);
    });
    if (o.xs == xs && o.n == n) return o.order;
    own_ = MakeRisingOrder(xs, n);
    return own_;
  }

  static std::vector<u32> MakeRisingOrder(const i64* xs, std::size_t n) {
    std::vector<u32> order;
    order.reserve(n);
    if (n == 0) return order;
    const i64 lowest = *std::min_element(xs, xs + n);
    for (std::size_t i = 0; i < n; ++i)
      if (xs[i] == lowest) order.push_back(static_cast<u32>(i));
    // The rising runs of the others, [from, to) each.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < n; ++i) {
      if (xs[i] == lowest) continue;
      if (!runs.empty() && runs.back().second == i && xs[i] >= xs[i - 1]) {
        runs.back().second = i + 1;
      } else {
        runs.emplace_back(i, i + 1);
      }
    }
    bool forward = true, backward = true;
    for (std::size_t r = 1; r < runs.size(); ++r) {
      forward = forward && xs[runs[r].first] >= xs[runs[r - 1].second - 1];
      backward = backward && xs[runs[r].second - 1] <= xs[runs[r - 1].first];
    }
    const std::size_t lowCount = order.size();
    if (forward || backward) {
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const auto& run = forward ? runs[k] : runs[runs.size() - 1 - k];
        for (std::size_t i = run.first; i < run.second; ++i) order.push_back(static_cast<u32>(i));
      }
    } else {
      for (std::size_t i = 0; i < n; ++i)
        if (xs[i] != lowest) order.push_back(static_cast<u32>(i));
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(lowCount), order.end(),
                       [&](u32 a, u32 b) { return xs[a] < xs[b]; });
    }
    return order;
  }

  // Takes the pixels of runs at the sampled columns, which come in rising
  // order: `next` is the first sample not yet passed.
  struct Picker {
    const i64* xs;
    const u32* order;
    std::size_t n;
    u64* out;
    std::size_t next;

    // Samples in [from, to) of a run starting at column `start`; `at(off)`
    // the pixel `off` columns into the run.
    template <class At>
    void Take(i64 start, i64 from, i64 to, At at) {
      while (next < n && xs[order[next]] < from) ++next;
      while (next < n && xs[order[next]] < to) {
        const u32 i = order[next++];
        out[i] = at(xs[i] - start);
      }
    }
  };

  // Walks the codes of the current row until the position reaches row
  // `until` (or the data ends), as Sum does, handing the pixels of each run
  // that lie in the columns [lo_, end_) to `pick`; returns whether any did.
  bool Walk(i64 until, Picker& pick) {
    const std::uint8_t* d = img_.bits;
    const std::size_t size = img_.size;
    const u64* lut = lut_.data();
    std::size_t pos = pos_;
    i64 row = row_;
    i64 col = col_;
    bool done = done_;
    bool any = false;
    auto absolute = [&](const std::uint8_t* src, i64 start, i64 usable) {
      const i64 from = std::max(start, lo_);
      const i64 to = std::min(start + usable, end_);
      if (from >= to) return;
      any = true;
      pick.Take(start, from, to, [&](i64 off) {
        if constexpr (Bits == 8) return lut[src[off]];
        const u32 byte = src[off / 2];
        return lut[(off & 1) != 0 ? byte & 15 : byte >> 4];
      });
    };
    while (!done && row < until) {
      if (row >= img_.height || pos + 2 > size) {
        done = true;
        break;
      }
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      pos += 2;
      if (first > 0) {  // encoded run
        const i64 from = std::max(col, lo_);
        const i64 to = std::min(col + static_cast<i64>(first), end_);
        if (from < to) {
          any = true;
          const u64 high = lut[Bits == 8 ? second : second >> 4];
          const u64 low = lut[Bits == 8 ? second : second & 15];
          pick.Take(col, from, to, [&](i64 off) { return (off & 1) != 0 ? low : high; });
        }
        col += first;
        continue;
      }
      if (MoveByEscape(second, d, size, pos, row, col, done)) continue;
      const std::size_t bytes = Runs::Padded(second);
      const std::size_t have = size - pos;
      if (bytes > have) {  // the run's bytes run past the data
        absolute(d + pos, col, static_cast<i64>(std::min<std::size_t>(second, Bits == 8 ? have : have * 2)));
        col += second;
        done = true;
        break;
      }
      absolute(d + pos, col, second);
      col += second;
      pos += bytes;
    }
    pos_ = pos;
    row_ = row;
    col_ = col;
    done_ = done;
    return any;
  }

  // Decodes memory row m into the row buffer, unless the buffer holds it
  // already: a picture drawn taller than it is shows a row several times,
  // and the codes cannot be read backwards.
  // The buffer is cleared only after a row that put pixels into it: a wide
  // picture drawn by samples asks for every row, most of them past the codes.
  bool Buffer(i64 m) {
    if (m == buffered_) return bufferedPresent_;
    if (buffer_.empty() || bufferedPresent_) buffer_.assign(static_cast<std::size_t>(end_ - lo_), 0);
    buffered_ = m;
    bufferedPresent_ = AddRows(m, 1, buffer_.data()) > 0;
    return bufferedPresent_;
  }

  // Adds the steps' running totals (one per column of the same parity for
  // RLE4) into `sums`, indexed from lo_, and clears the steps.
  void SumSteps(u64* sums) {
    const std::size_t n = static_cast<std::size_t>(end_ - lo_);
    u64* steps = steps_.data();
    if constexpr (kStride == 1) {
      u64 total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        total += steps[i];
        steps[i] = 0;
        sums[i] += total;
      }
    } else {
      u64 even = 0, odd = 0;
      std::size_t i = 0;
      for (; i + 2 <= n; i += 2) {
        even += steps[i];
        odd += steps[i + 1];
        steps[i] = 0;
        steps[i + 1] = 0;
        sums[i] += even;
        sums[i + 1] += odd;
      }
      if (i < n) {
        even += steps[i];
        steps[i] = 0;
        sums[i] += even;
      }
    }
    std::fill(steps + n, steps + std::max<std::size_t>(n + kStride, stepsTo_), 0);
    stepsTo_ = 0;
  }

  // The runs from `pos` on while each starts inside the columns, at least a
  // block before the row's end, with a block of data past its code: nothing
  // needs cutting there. An encoded run may end past the row's end; its
  // closing step then lands in the steps' slack, which the prefix sums never
  // reach. Stops at a code left to Runs (one that moves the row or ends the
  // picture, or an absolute run the data cuts short), or where the
  // conditions fail; returns the position reached. The caller checks the
  // conditions for the first code.
  // On a cache line of its own: its loop is most of a run-length draw, and
  // where other code left it to start cost that loop up to a tenth.
  [[gnu::noinline, gnu::aligned(64)]] std::size_t FastRuns(std::size_t pos, i64& colInOut, u64* sums) {
    const std::uint8_t* const d = img_.bits;
    const u64* const lut = lut_.data();
    u64* const steps = steps_.data() - lo_;
    const i64 colLimit = fastCol_;
    const std::size_t posLimit = fastPos_;
    const std::size_t size = img_.size;
    const i64 end = end_;
    i64 col = colInOut;
    do {
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      if (first > 0) {  // encoded run
        Runs::StepRun(steps, lut, second, 0, col, col + first);
        col += first;
        pos += 2;
      } else if (second - 3 <= static_cast<u32>(kBlock - 3)) {  // short absolute run
        Runs::AddBlock(d + pos + 2, second, lut, sums + col);
        col += second;
        pos += 2 + Runs::Padded(second);
      } else if (second > 2) {  // long absolute run, cut at the row's end
        const std::size_t bytes = Runs::Padded(second);
        const std::size_t have = size - pos - 2;
        if (bytes > have) break;  // cut short by the data: left to Runs
        Runs::AddAbsolute(d + pos + 2, have, 0, col, std::min(col + static_cast<i64>(second), end), blockFrom_, lut,
                          sums);
        col += second;
        pos += 2 + bytes;
      } else {
        // A delta within the row is taken here, the rest left to Runs.
        if (second != 2 || d[pos + 3] != 0) break;
        col += d[pos + 2];
        pos += 4;
      }
    } while (col <= colLimit && pos <= posLimit);
    // Only the last run can have stepped past the row's end: the loop ends
    // once a run does.
    stepsTo_ = std::max(stepsTo_, static_cast<std::size_t>(col - lo_ + kStride));
    colInOut = col;
    return pos;
  }

  // The runs from `pos` on, up to a code that moves the row or ends the
  // picture, an absolute run that the data cuts short, or the end of the
  // data; returns that code's position. Kept apart from the rest of the
  // decoder so that its few variables stay in registers.
  [[gnu::noinline]] std::size_t RowRuns(std::size_t pos, i64& colInOut, bool& any, u64* sums) {
    const std::uint8_t* const d = img_.bits;
    const std::size_t size = img_.size;
    const i64 lo = lo_;
    const i64 end = end_;
    const i64 blockFrom = blockFrom_;
    const u64* const lut = lut_.data();
    u64* const steps = steps_.data() - lo;
    i64 col = colInOut;
    bool hit = false;
    while (pos + 2 <= size) {
      if (col >= lo && col <= fastCol_ && pos <= fastPos_) {
        const std::size_t start = pos;
        pos = FastRuns(pos, col, sums);
        hit = hit || pos != start;
        if (pos + 2 > size) break;
      }
      const u32 first = d[pos];
      const u32 second = d[pos + 1];
      if (first > 0) {  // encoded run
        const i64 from = std::max(col, lo);
        const i64 to = std::min(col + static_cast<i64>(first), end);
        if (from < to) {
          Runs::StepRun(steps, lut, second, from - col, from, to);
          hit = true;
        }
        col += first;
        pos += 2;
        continue;
      }
      if (second <= 2) {
        // A delta within the row leaves the row as it is; the rest is for Sum.
        if (second != 2 || pos + 4 > size || d[pos + 3] != 0) break;
        col += d[pos + 2];
        pos += 4;
        continue;
      }
      // An absolute run, whole, as the data holds all its bytes.
      const std::size_t bytes = Runs::Padded(second);
      const std::size_t have = size - pos - 2;
      if (bytes > have) break;
      const i64 from = std::max(col, lo);
      const i64 to = std::min(col + static_cast<i64>(second), end);
      if (from < to) {
        Runs::AddAbsolute(d + pos + 2, have, from - col, from, to, blockFrom, lut, sums);
        hit = true;
      }
      col += second;
      pos += 2 + bytes;
    }
    colInOut = col;
    if (hit) any = true;
    return pos;
  }

  // Decodes until the position reaches row `until` (or the data ends),
  // adding the current row's pixels into `sums` (indexed by source column):
  // encoded runs through the steps, absolute runs pixel by pixel. Returns
  // whether any of the columns' pixels came.
  bool Sum(i64 until, u64* sums) {
    const std::uint8_t* d = img_.bits;
    const std::size_t size = img_.size;
    std::size_t pos = pos_;
    i64 row = row_;
    i64 col = col_;
    bool done = done_;
    bool any = false;
    while (!done && row < until) {
      if (row >= img_.height || pos + 2 > size) {
        done = true;
        break;
      }
      pos = RowRuns(pos, col, any, sums);
      if (pos + 2 > size) {
        done = true;
        break;
      }
      // What the runs left: a code that moves the row or ends the picture,
      // or an absolute run cut short by the end of the data.
      const u32 second = d[pos + 1];
      pos += 2;
      if (!MoveByEscape(second, d, size, pos, row, col, done)) {
        const std::size_t have = size - pos;
        const i64 usable = static_cast<i64>(std::min<std::size_t>(second, Bits == 8 ? have : have * 2));
        const i64 from = std::max(col, lo_);
        const i64 to = std::min(col + usable, end_);
        if (from < to) {
          Runs::AddAbsolute(d + pos, have, from - col, from, to, blockFrom_, lut_.data(), sums);
          any = true;
        }
        col += second;
        done = true;  // the run's bytes run past the data
      }
    }
    pos_ = pos;
    row_ = row;
    col_ = col;
    done_ = done;
    return any;
  }

  // Skips the codes up to memory row m; false when the codes never reach it.
  bool Reach(i64 m) {
    RlePlace at{pos_, row_, col_, done_};
    const bool reached = starts_.Reach(at, m);
    pos_ = at.pos;
    row_ = at.row;
    col_ = at.col;
    done_ = at.done;
    return reached;
  }

  Image img_;
  ColourTable lut_;
  i64 lo_, hi_;
  i64 end_;                  // columns [lo_, end_) can hold pixels
  std::vector<u64> steps_;   // indexed by column - lo_, zero between calls
  std::size_t stepsTo_ = 0;  // steps from here on are zero
  std::vector<u64> buffer_;  // memory row buffered_, by column - lo_
  i64 buffered_ = -1;
  bool bufferedPresent_ = false;
  i64 blockFrom_;        // the last column at which a block fits
  i64 fastCol_;          // FastRuns takes runs starting at columns [lo_, fastCol_]
  std::size_t fastPos_;  // and codes at positions up to fastPos_
  std::size_t pos_ = 0;
  i64 row_ = 0;
  i64 col_ = 0;
  bool done_ = false;
  std::shared_ptr<SampleOrder> order_ = std::make_shared<SampleOrder>();
  RleStarts<Bits> starts_{img_.bits, img_.size, img_.height};  // true places found by PrepareForks
  std::vector<u32> own_;  // the order of other samples than the draw's
};

}  // namespace

std::unique_ptr<RowDecoder> MakeRleDecoder(int bits, const ColourTable& lut, const Image& img, i64 lo, i64 hi) {
  if (bits == 8) return std::make_unique<RleDecoder<8>>(lut, img, lo, hi);
  if (bits == 4) return std::make_unique<RleDecoder<4>>(lut, img, lo, hi);
  return nullptr;
}

}  // namespace gdi_stretch
