// The frame as a PNG file, compressed by zlib and written a chunk at a time.
//
// A frame holds a picture and its black margins: runs of one colour across
// a row, and rows repeated where a picture is stretched. The fast setting
// filters each row by "sub" (each byte less the one to its left) or "up"
// (less the one above), whichever leaves it nearer zero, so that runs and
// repeated rows become zeros, and lets zlib match only runs, at a fraction
// of the cost of full matching. The smallest setting also tries all five
// filters and zlib's longest search, and keeps the smallest stream.
#include "png_writer.h"

#include <fcntl.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "winapi/kernel/host_files.h"

namespace {

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
// The compressed stream goes out in IDAT chunks of at most this much data, so
// that a frame of any size is written through a buffer of about this size.
constexpr std::size_t kChunkData = std::size_t{256} << 10;
constexpr std::size_t kChunkHead = 8;  // length and type
constexpr std::size_t kChunkTail = 4;  // CRC-32 over type and data

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Writes all of `bytes`; false with errno set on failure.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t n) {
  const int error = pixdeck::host::WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes), n));
  if (error != 0) errno = error;
  return error == 0;
}

// One chunk in a buffer of its own: head, data, then its CRC once closed.
class Chunk {
 public:
  explicit Chunk(std::size_t capacity) : bytes_(kChunkHead + capacity + kChunkTail) {}

  void Open(const char type[4]) {
    std::memcpy(bytes_.data() + 4, type, 4);
    size_ = 0;
  }
  std::size_t Capacity() const { return bytes_.size() - kChunkHead - kChunkTail; }
  void Append(const void* data, std::size_t n) {
    std::memcpy(bytes_.data() + kChunkHead + size_, data, n);
    size_ += n;
  }
  bool Write(int fd) {
    Put32(bytes_.data(), static_cast<std::uint32_t>(size_));
    const uLong crc = crc32(crc32(0, nullptr, 0), bytes_.data() + 4, static_cast<uInt>(size_ + 4));
    Put32(bytes_.data() + kChunkHead + size_, static_cast<std::uint32_t>(crc));
    return WriteAll(fd, bytes_.data(), kChunkHead + size_ + kChunkTail);
  }
  std::size_t Total() const { return kChunkHead + size_ + kChunkTail; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
};

// The frame's rows as PNG wants them: R, G, B bytes, then filtered, each
// after its filter-type byte.
class RowFilter {
 public:
  // `all`: all five filters are tried; otherwise sub, up and none.
  RowFilter(int width, bool all) : bytes_(std::size_t(width) * 3), all_(all), previous_(bytes_, 0), current_(bytes_) {
    for (auto& candidate : candidates_) candidate.resize(1 + bytes_);
  }

  // The next row, filtered; valid until the next call.
  const std::vector<std::uint8_t>& Next(const std::uint32_t* src) {
    std::uint8_t* dst = current_.data();
    for (std::size_t x = 0; x < bytes_ / 3; ++x) {
      const std::uint32_t p = src[x];
      dst[0] = static_cast<std::uint8_t>(p >> 16);
      dst[1] = static_cast<std::uint8_t>(p >> 8);
      dst[2] = static_cast<std::uint8_t>(p);
      dst += 3;
    }
    // Sub and up are cheap and catch a frame's runs and repeated rows.
    const std::vector<std::uint8_t>* best = nullptr;
    std::uint64_t bestCost = 0;
    for (Filter f : {kSub, kUp, kNone, kAverage, kPaeth}) {
      if (!all_ && (f == kAverage || f == kPaeth)) break;
      const auto& candidate = Apply(f);
      const std::uint64_t cost = Cost(candidate);
      if (!best || cost < bestCost) {
        bestCost = cost;
        best = &candidate;
      }
    }
    previous_.swap(current_);
    return *best;
  }

 private:
  // The row under filter `f` into that filter's own buffer.
  const std::vector<std::uint8_t>& Apply(Filter f) {
    std::vector<std::uint8_t>& out = candidates_[f];
    out[0] = f;
    const std::uint8_t* cur = current_.data();
    const std::uint8_t* up = previous_.data();
    std::uint8_t* dst = out.data() + 1;
    if (f == kUp) {
      // The fast setting's only filter, in a loop the compiler can widen.
      for (std::size_t i = 0; i < bytes_; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
      return out;
    }
    for (std::size_t i = 0; i < bytes_; ++i) {
      const int a = i >= 3 ? cur[i - 3] : 0;
      const int b = up[i];
      const int c = i >= 3 ? up[i - 3] : 0;
      int predicted = 0;
      switch (f) {
        case kNone: break;
        case kSub: predicted = a; break;
        case kUp: break;
        case kAverage: predicted = (a + b) / 2; break;
        case kPaeth: {
          const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
      }
      dst[i] = static_cast<std::uint8_t>(cur[i] - predicted);
    }
    return out;
  }

  // Filtered bytes read as signed: the row whose values stay nearest zero
  // tends to compress best.
  static std::uint64_t Cost(const std::vector<std::uint8_t>& row) {
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i < row.size(); ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
    return sum;
  }

  std::size_t bytes_;
  bool all_;
  std::vector<std::uint8_t> previous_, current_;
  std::array<std::vector<std::uint8_t>, 5> candidates_;
};

// One way of compressing the rows.
struct Method {
  bool allFilters;
  int level;
  int strategy;
};
constexpr Method kFast{false, 1, Z_RLE};
// The smallest setting keeps the smallest result of these; the fast method
// is among them, so that it never makes a larger file than the fast setting.
constexpr Method kSmallest[] = {{true, 9, Z_DEFAULT_STRATEGY}, {false, 9, Z_DEFAULT_STRATEGY}, kFast};

class Deflater {
 public:
  explicit Deflater(const Method& m) {
    if (deflateInit2(&z_, m.level, Z_DEFLATED, 15, 9, m.strategy) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  z_stream& Stream() { return z_; }

 private:
  z_stream z_{};
};

// Runs the frame's rows through zlib by `method`; `sink(bytes, n)` takes the
// stream as it comes out and returns false to stop with errno set.
template <typename Sink>
std::string Compress(const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
                     const Method& method, Sink&& sink) {
  Deflater deflater(method);
  z_stream& z = deflater.Stream();
  RowFilter filter(width, method.allFilters);
  std::vector<std::uint8_t> out(std::size_t{64} << 10);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    if (!last) {
      const auto& row = filter.Next(pixels + stride * y);
      z.next_in = const_cast<Bytef*>(row.data());
      z.avail_in = static_cast<uInt>(row.size());
    }
    for (;;) {
      const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) return "the encoder failed";
      const bool done = last ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0;
      if (z.avail_out == 0 || (done && last)) {
        if (!sink(out.data(), out.size() - z.avail_out)) return std::strerror(errno);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
      }
      if (done) break;
    }
  }
  return {};
}

// What a failed write leaves behind goes, so that nobody takes it for a
// picture; a device or a pipe named as the output is not ours to remove.
void RemovePartial(const char* path) {
  if (pixdeck::host::StatusOf(path).kind == pixdeck::host::Kind::regular) pixdeck::host::RemoveFile(path);
}

std::string Encode(int fd, const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
                   PngCompression compression, std::uint64_t& written) {
  Chunk chunk(kChunkData);
  std::uint8_t ihdr[13];
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = 8;    // bits per sample
  ihdr[9] = 2;    // RGB
  ihdr[10] = 0;   // deflate
  ihdr[11] = 0;   // adaptive filtering
  ihdr[12] = 0;   // not interlaced
  if (!WriteAll(fd, kSignature, sizeof kSignature)) return std::strerror(errno);
  written = sizeof kSignature;
  const auto send = [&] {
    if (!chunk.Write(fd)) return false;
    written += chunk.Total();
    return true;
  };
  chunk.Open("IHDR");
  chunk.Append(ihdr, sizeof ihdr);
  if (!send()) return std::strerror(errno);

  // The stream spread over IDAT chunks, each sent once full.
  chunk.Open("IDAT");
  std::size_t used = 0;
  const auto toChunks = [&](const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      const std::size_t take = std::min(n, chunk.Capacity() - used);
      chunk.Append(bytes, take);
      used += take;
      bytes += take;
      n -= take;
      if (used == chunk.Capacity()) {
        if (!send()) return false;
        chunk.Open("IDAT");
        used = 0;
      }
    }
    return true;
  };
  std::string error;
  if (compression == PngCompression::fast) {
    error = Compress(pixels, width, height, stride, kFast, toChunks);
  } else {
    std::vector<std::uint8_t> best;
    for (const Method& method : kSmallest) {
      std::vector<std::uint8_t> stream;
      error = Compress(pixels, width, height, stride, method, [&stream](const std::uint8_t* bytes, std::size_t n) {
        stream.insert(stream.end(), bytes, bytes + n);
        return true;
      });
      if (!error.empty()) return error;
      if (best.empty() || stream.size() < best.size()) best.swap(stream);
    }
    if (!toChunks(best.data(), best.size())) error = std::strerror(errno);
  }
  if (!error.empty()) return error;
  if (used > 0 && !send()) return std::strerror(errno);
  chunk.Open("IEND");
  if (!send()) return std::strerror(errno);
  return {};
}

}  // namespace

std::string WritePngRgb(const char* path, const std::uint32_t* pixels, int width, int height,
                        std::ptrdiff_t stride, PngCompression compression) {
  if (width <= 0 || height <= 0) return "empty frame";
  // Opened without truncating, and cut to the new length once written: on
  // ext4, truncating a file and writing it anew frees its blocks and then
  // forces the new ones out to the disk when the file is closed, which cost
  // more than all the rest of writing the frame. The end result is the same
  // file; a failed write removes it either way.
  const pixdeck::host::Opened opened = pixdeck::host::OpenFile(path, O_WRONLY | O_CREAT);
  if (opened.fd < 0) return std::string("cannot create ") + path + ": " + std::strerror(opened.error);
  const int fd = opened.fd;
  std::uint64_t written = 0;
  std::string error;
  try {
    error = Encode(fd, pixels, width, height, stride, compression, written);
  } catch (const std::bad_alloc&) {
    pixdeck::host::Close(fd);
    RemovePartial(path);
    throw;
  }
  if (error.empty()) {
    if (const int cut = pixdeck::host::CutTo(fd, written); cut != 0) error = std::strerror(cut);
  }
  if (const int closed = pixdeck::host::Close(fd); closed != 0 && error.empty()) error = std::strerror(closed);
  if (!error.empty()) {
    error = std::string("cannot write ") + path + ": " + error;
    RemovePartial(path);
  }
  return error;
}
