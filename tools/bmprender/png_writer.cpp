// The frame as a PNG of stored (uncompressed) deflate blocks, written with a
// few large writes.
//
// Speed over size: a frame is a few hundred kilobytes at most, and even
// zlib's fastest matching took longer than reading and drawing a large
// bitmap. Without compression an encoding library has nothing left to do but
// frame the bytes, and loading one at every start, converting row by row and
// writing through a 4 KiB stdio buffer cost a millisecond, more than drawing
// a small picture.
#include "png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "png_checksums.h"

namespace {

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
// The largest stored deflate block.
constexpr std::uint64_t kBlockBytes = 65535;
// The zlib stream is cut into IDAT chunks of at most this much, so that a
// frame of any size is written through a buffer of about this size.
constexpr std::size_t kChunkData = std::size_t{1} << 20;

void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Builds the file in a buffer and hands it to the file a chunk at a time.
class PngStream {
 public:
  PngStream(int fd, std::size_t expected) : fd_(fd) { buffer_.reserve(std::min(expected, kChunkData + 256)); }

  // Opens a chunk; Data() appends to it, CloseChunk() sets its length and CRC.
  void OpenChunk(const char type[4]) {
    chunkStart_ = buffer_.size();
    std::uint8_t head[8] = {0, 0, 0, 0};
    std::memcpy(head + 4, type, 4);
    Append(head, 8);
  }
  void Data(const void* bytes, std::size_t n) { Append(static_cast<const std::uint8_t*>(bytes), n); }
  std::size_t ChunkSize() const { return buffer_.size() - chunkStart_ - 8; }
  void CloseChunk() {
    const std::size_t n = ChunkSize();
    Put32(buffer_.data() + chunkStart_, static_cast<std::uint32_t>(n));
    std::uint8_t crc[4];
    Put32(crc, Crc32(0, buffer_.data() + chunkStart_ + 4, n + 4));
    Append(crc, 4);
  }

  // Writes out what the buffer holds; false with errno set on failure.
  bool Flush() {
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    written_ += buffer_.size();
    buffer_.clear();
    return true;
  }
  std::uint64_t Written() const { return written_; }

 private:
  void Append(const std::uint8_t* bytes, std::size_t n) { buffer_.insert(buffer_.end(), bytes, bytes + n); }

  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t chunkStart_ = 0;
  std::uint64_t written_ = 0;
};

// The zlib stream of stored blocks, spread over IDAT chunks.
class StoredDeflate {
 public:
  StoredDeflate(PngStream& png, std::uint64_t rawBytes) : png_(png), left_(rawBytes) {
    png_.OpenChunk("IDAT");
    // Deflate, 32 KiB window, no dictionary, the header's check bits set.
    const std::uint8_t header[2] = {0x78, 0x01};
    png_.Data(header, 2);
  }

  bool Raw(const std::uint8_t* bytes, std::size_t n) {
    adler_ = Adler32(adler_, bytes, n);
    while (n > 0) {
      if (blockLeft_ == 0) {
        blockLeft_ = std::min(left_, kBlockBytes);
        left_ -= blockLeft_;
        const auto len = static_cast<std::uint16_t>(blockLeft_);
        const std::uint8_t head[5] = {static_cast<std::uint8_t>(left_ == 0 ? 1 : 0), static_cast<std::uint8_t>(len),
                                      static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(~len & 0xFF),
                                      static_cast<std::uint8_t>((~len >> 8) & 0xFF)};
        png_.Data(head, 5);
      }
      const std::size_t room = kChunkData - std::min(kChunkData, png_.ChunkSize());
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>({n, blockLeft_, room}));
      png_.Data(bytes, take);
      bytes += take;
      n -= take;
      blockLeft_ -= take;
      if (png_.ChunkSize() >= kChunkData && !NextChunk()) return false;
    }
    return true;
  }

  // Ends the stream with its Adler-32 and closes the last chunk.
  void Finish() {
    std::uint8_t tail[4];
    Put32(tail, adler_);
    png_.Data(tail, 4);
    png_.CloseChunk();
  }

 private:
  bool NextChunk() {
    png_.CloseChunk();
    if (!png_.Flush()) return false;
    png_.OpenChunk("IDAT");
    return true;
  }

  PngStream& png_;
  std::uint64_t left_;
  std::uint64_t blockLeft_ = 0;
  std::uint32_t adler_ = 1;
};

// Filter type 0 (none), then the row's pixels as R, G, B bytes.
void PackRow(const std::uint32_t* src, int width, std::uint8_t* dst) {
  *dst++ = 0;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = src[x];
    dst[0] = static_cast<std::uint8_t>(p >> 16);
    dst[1] = static_cast<std::uint8_t>(p >> 8);
    dst[2] = static_cast<std::uint8_t>(p);
    dst += 3;
  }
}

std::string Encode(int fd, const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
                   std::uint64_t& written) {
  const std::size_t rowBytes = 1 + std::size_t(width) * 3;
  const std::uint64_t raw = std::uint64_t(rowBytes) * std::uint64_t(height);
  std::vector<std::uint8_t> row(rowBytes);
  PngStream png(fd, static_cast<std::size_t>(std::min<std::uint64_t>(raw + raw / kBlockBytes * 5 + 128, kChunkData)));
  png.Data(kSignature, sizeof kSignature);

  std::uint8_t ihdr[13];
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = 8;    // bits per sample
  ihdr[9] = 2;    // RGB
  ihdr[10] = 0;   // deflate
  ihdr[11] = 0;   // adaptive filtering, every row's filter none
  ihdr[12] = 0;   // not interlaced
  png.OpenChunk("IHDR");
  png.Data(ihdr, sizeof ihdr);
  png.CloseChunk();

  StoredDeflate idat(png, raw);
  for (int y = 0; y < height; ++y) {
    PackRow(pixels + stride * y, width, row.data());
    if (!idat.Raw(row.data(), rowBytes)) return std::strerror(errno);
  }
  idat.Finish();
  png.OpenChunk("IEND");
  png.CloseChunk();
  if (!png.Flush()) return std::strerror(errno);
  written = png.Written();
  return {};
}

}  // namespace

std::string WritePngRgb(const char* path, const std::uint32_t* pixels, int width, int height,
                        std::ptrdiff_t stride) {
  if (width <= 0 || height <= 0) return "empty frame";
  // Opened without truncating, and cut to the new length once written: on
  // ext4, truncating a file and writing it anew frees its blocks and then
  // forces the new ones out to the disk when the file is closed, which cost
  // more than all the rest of writing the frame. The end result is the same
  // file; a failed write removes it either way.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::string("cannot create ") + path + ": " + std::strerror(errno);
  std::uint64_t written = 0;
  std::string error;
  try {
    error = Encode(fd, pixels, width, height, stride, written);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    std::remove(path);
    throw;
  }
  if (error.empty()) {
    struct stat st {};
    // Only a regular file has a length to cut; a pipe or a device does not.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > written &&
        ::ftruncate(fd, static_cast<off_t>(written)) != 0) {
      error = std::strerror(errno);
    }
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (!error.empty()) {
    error = std::string("cannot write ") + path + ": " + error;
    std::remove(path);
  }
  return error;
}
