// Writes the whole-process benchmark's bitmaps into a folder, each only when
// it is not there as this generator made it: make_images DIR
//
// DIR/pictures.made names the generator that wrote the files (a hash of its
// own executable, so that a changed generator writes them all again) and
// each file's size and modification time then; one stat a file checks it.
//
// The pictures have structure (gradients, bands, noise) so that no decoder or
// compressor gets an unfairly easy constant image, and the run-length pictures
// have the short runs of a real scanned or rendered image.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Small, fast and repeatable, so that every machine benchmarks the same bytes.
struct Noise {
  std::uint64_t state;
  explicit Noise(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 32);
  }
  // Uniform in [-amplitude, amplitude].
  int Around(int amplitude) { return static_cast<int>(Next() % (2u * amplitude + 1)) - amplitude; }
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

class Writer {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint32_t v) {
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  std::vector<std::uint8_t> bytes;
};

// The file and information headers and the colour table; sizes are patched in
// once the pixel data is there.
Writer Headers(int width, int height, int bitCount, std::uint32_t compression, std::uint32_t clrUsed,
               const std::vector<std::uint32_t>& table) {
  Writer w;
  w.U8('B');
  w.U8('M');
  w.U32(0);  // bfSize
  w.U32(0);
  w.U32(std::uint32_t(14 + 40 + 4 * table.size()));
  w.U32(40);
  w.U32(std::uint32_t(width));
  w.U32(std::uint32_t(height));
  w.U16(1);
  w.U16(std::uint32_t(bitCount));
  w.U32(compression);
  w.U32(0);  // biSizeImage
  w.U32(2835);
  w.U32(2835);
  w.U32(clrUsed);
  w.U32(0);
  for (std::uint32_t c : table) w.U32(c);  // 0x00RRGGBB is blue, green, red, 0 in the file
  return w;
}

void Finish(Writer& w) {
  const std::uint32_t size = std::uint32_t(w.bytes.size());
  for (int i = 0; i < 4; ++i) w.bytes[2 + i] = std::uint8_t(size >> (8 * i));
  const std::uint32_t image = size - (w.bytes[10] | w.bytes[11] << 8 | w.bytes[12] << 16 | std::uint32_t(w.bytes[13]) << 24);
  for (int i = 0; i < 4; ++i) w.bytes[34 + i] = std::uint8_t(image >> (8 * i));
}

// A warm ramp from dark blue through red to pale yellow.
std::vector<std::uint32_t> Ramp(int entries) {
  std::vector<std::uint32_t> table(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const double t = entries > 1 ? double(i) / (entries - 1) : 0.0;
    const int r = Clamp(int(255 * std::sqrt(t)), 0, 255);
    const int g = Clamp(int(255 * t * t), 0, 255);
    const int b = Clamp(int(255 * (0.5 - std::fabs(t - 0.35))), 0, 255);
    table[std::size_t(i)] = std::uint32_t(r << 16 | g << 8 | b);
  }
  return table;
}

// Diagonal gradient with soft horizontal bands and noise, in [0, levels).
int Shade(int x, int y, int width, int height, int levels, Noise& noise, int noiseAmplitude) {
  const double t = 0.5 * double(x) / width + 0.5 * double(y) / height;
  const double band = 0.08 * std::sin(double(y) * 0.02) + 0.05 * std::sin(double(x) * 0.013);
  const int v = int((t + band) * (levels - 1) + 0.5) + noise.Around(noiseAmplitude);
  return Clamp(v, 0, levels - 1);
}

Writer Indexed8(int width, int height, std::uint64_t seed) {
  Writer w = Headers(width, height, 8, 0, 0, Ramp(256));
  Noise noise(seed);
  const std::size_t rowBytes = (std::size_t(width) + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> row(rowBytes, 0);
  w.bytes.reserve(w.bytes.size() + rowBytes * std::size_t(height));
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) row[std::size_t(x)] = std::uint8_t(Shade(x, y, width, height, 256, noise, 6));
    w.bytes.insert(w.bytes.end(), row.begin(), row.end());
  }
  Finish(w);
  return w;
}

Writer Indexed4(int width, int height, std::uint64_t seed) {
  Writer w = Headers(width, height, 4, 0, 0, Ramp(16));
  Noise noise(seed);
  const std::size_t rowBytes = ((std::size_t(width) + 1) / 2 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> row(rowBytes, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int v = Shade(x, y, width, height, 16, noise, 1);
      row[std::size_t(x) / 2] |= std::uint8_t(x % 2 ? v : v << 4);
    }
    w.bytes.insert(w.bytes.end(), row.begin(), row.end());
  }
  Finish(w);
  return w;
}

// Two colours, the gradient ordered-dithered, as a scanned page or a
// line drawing would have them.
Writer Indexed1(int width, int height, std::uint64_t seed) {
  Writer w = Headers(width, height, 1, 0, 0, {0x101820, 0xF0E8D0});
  Noise noise(seed);
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const std::size_t rowBytes = ((std::size_t(width) + 7) / 8 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> row(rowBytes, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int v = Shade(x, y, width, height, 17, noise, 1);
      if (v > kBayer[y % 4][x % 4]) row[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
    w.bytes.insert(w.bytes.end(), row.begin(), row.end());
  }
  Finish(w);
  return w;
}

// 24-bit gradients, with a colour table of `tableColours` entries (0 for
// none).
Writer Rgb24Gradients(int width, int height, std::uint64_t seed, int tableColours) {
  Writer w = Headers(width, height, 24, 0, tableColours, tableColours ? Ramp(tableColours) : std::vector<std::uint32_t>{});
  Noise noise(seed);
  const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> row(rowBytes, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      row[3 * std::size_t(x)] = std::uint8_t(Clamp(255 * x / width + noise.Around(5), 0, 255));
      row[3 * std::size_t(x) + 1] = std::uint8_t(Shade(x, y, width, height, 256, noise, 4));
      row[3 * std::size_t(x) + 2] = std::uint8_t(Clamp(255 * y / height + noise.Around(5), 0, 255));
    }
    w.bytes.insert(w.bytes.end(), row.begin(), row.end());
  }
  Finish(w);
  return w;
}

// 24 bits per pixel with a colour table of 256 entries, so that a viewer that
// needs one can still build its palette.
Writer Rgb24WithTable(int width, int height, std::uint64_t seed) { return Rgb24Gradients(width, height, seed, 256); }

// 16 bits (5-5-5) and 32 bits: the same gradients as 24 bits, and a table
// of 256 entries for the palette as there.
Writer Direct(int width, int height, int bitCount, std::uint64_t seed) {
  Writer w = Headers(width, height, bitCount, 0, 256, Ramp(256));
  Noise noise(seed);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const int b = Clamp(255 * x / width + noise.Around(5), 0, 255);
      const int g = Shade(x, y, width, height, 256, noise, 4);
      const int r = Clamp(255 * y / height + noise.Around(5), 0, 255);
      if (bitCount == 16) {
        w.U16(std::uint32_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)));
      } else {
        w.U32(std::uint32_t(r << 16 | g << 8 | b));
      }
    }
    if (bitCount == 16 && width % 2) w.U16(0);
  }
  Finish(w);
  return w;
}
Writer Rgb16(int width, int height, std::uint64_t seed) { return Direct(width, height, 16, seed); }
Writer Rgb32(int width, int height, std::uint64_t seed) { return Direct(width, height, 32, seed); }

// Run-length pictures: runs of 1 to 20 pixels following the gradient.
// Stretches of runs shorter than 3 go out in absolute mode, as an encoder
// would write them. RLE4 packs two indices a byte, the first high; its
// encoded runs here repeat one index.
Writer RunLength(int bits, int width, int height, std::uint64_t seed) {
  const int levels = bits == 8 ? 256 : 16;
  Writer w = Headers(width, height, bits, bits == 8 ? 1 : 2, 0, Ramp(levels));
  Noise noise(seed);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
  auto encoded = [&](int run, std::uint8_t v) {
    w.U8(std::uint8_t(run));
    w.U8(bits == 8 ? v : std::uint8_t(v << 4 | v));
  };
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width;) {
      const int run = 1 + int(noise.Next() % 20);
      const std::uint8_t v = std::uint8_t(Shade(x, y, width, height, levels, noise, 3));
      for (int i = 0; i < run && x < width; ++i) line[std::size_t(x++)] = v;
    }
    int x = 0;
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 255 && line[std::size_t(x + run)] == line[std::size_t(x)]) ++run;
      if (run >= 3) {
        encoded(run, line[std::size_t(x)]);
        x += run;
        continue;
      }
      // Gather pixels until the next run of 3 or more.
      int end = x;
      while (end < width && end - x < 255) {
        int r = 1;
        while (end + r < width && r < 3 && line[std::size_t(end + r)] == line[std::size_t(end)]) ++r;
        if (r >= 3) break;
        end += r;
      }
      if (end - x > 255) end = x + 255;
      const int count = end - x;
      if (count < 3) {
        for (int i = 0; i < count; ++i) encoded(1, line[std::size_t(x + i)]);
      } else {
        w.U8(0);
        w.U8(std::uint8_t(count));
        int bytes = 0;
        if (bits == 8) {
          for (int i = 0; i < count; ++i) w.U8(line[std::size_t(x + i)]);
          bytes = count;
        } else {
          for (int i = 0; i < count; i += 2) {
            const std::uint8_t low = i + 1 < count ? line[std::size_t(x + i + 1)] : 0;
            w.U8(std::uint8_t(line[std::size_t(x + i)] << 4 | low));
          }
          bytes = (count + 1) / 2;
        }
        if (bytes % 2) w.U8(0);
      }
      x = end;
    }
    w.U8(0);
    w.U8(y == 0 ? 1 : 0);  // end of line, or end of bitmap after the last
  }
  Finish(w);
  return w;
}
Writer Rle8(int width, int height, std::uint64_t seed) { return RunLength(8, width, height, seed); }
Writer Rle4(int width, int height, std::uint64_t seed) { return RunLength(4, width, height, seed); }

// 24 bits per pixel and no colour table, as a camera or an editor writes a
// true-colour picture: the preview refuses it with its message.
Writer Rgb24(int width, int height, std::uint64_t seed) { return Rgb24Gradients(width, height, seed, 0); }

struct Case {
  const char* file;
  Writer (*make)(int, int, std::uint64_t);
  int width, height;
};

const Case kCases[] = {
    {"8bit_4000x3000.bmp", Indexed8, 4000, 3000},
    {"8bit_10000x10000.bmp", Indexed8, 10000, 10000},
    {"4bit_4000x3000.bmp", Indexed4, 4000, 3000},
    {"24bit_table_4000x3000.bmp", Rgb24WithTable, 4000, 3000},
    {"rle8_4000x3000.bmp", Rle8, 4000, 3000},
    {"rle4_4000x3000.bmp", Rle4, 4000, 3000},
    {"8bit_fit_320x160.bmp", Indexed8, 320, 160},
    {"1bit_4000x3000.bmp", Indexed1, 4000, 3000},
    {"16bit_table_4000x3000.bmp", Rgb16, 4000, 3000},
    {"32bit_table_4000x3000.bmp", Rgb32, 4000, 3000},
    {"24bit_table_10000x10000.bmp", Rgb24WithTable, 10000, 10000},
    {"32bit_table_10000x10000.bmp", Rgb32, 10000, 10000},
    {"8bit_1x1.bmp", Indexed8, 1, 1},
    {"24bit_4000x3000.bmp", Rgb24, 4000, 3000},
};

// Small files whose headers declare the largest pictures: the draw's memory
// and time must follow the frame and the bytes there are, not the size.
// Run-length codes reach as far right as codes can: encoded runs of 255,
// absolute runs of 255 and deltas of 255 columns, over every row.
Writer DeclaredRle(int bits, int width, int height, int rows, std::size_t codeBytes) {
  const int colours = bits == 8 ? 256 : 16;
  Writer w = Headers(width, height, bits, bits == 8 ? 1 : 2, 0, Ramp(colours));
  const std::size_t perRow = codeBytes / std::size_t(rows);
  for (int y = 0; y < rows; ++y) {
    const std::size_t start = w.bytes.size();
    for (int k = 0; w.bytes.size() - start + 4 <= perRow; ++k) {
      if (k % 4 == 2 && w.bytes.size() - start + 260 <= perRow) {
        w.U8(0);
        w.U8(255);
        const int bytes = bits == 8 ? 255 : 128;
        for (int i = 0; i < bytes; ++i) w.U8(std::uint8_t(i * 7 + y));
        if (bytes % 2) w.U8(0);
      } else if (k % 4 == 3) {
        w.U8(0);
        w.U8(2);
        w.U8(255);
        w.U8(0);
      } else {
        w.U8(255);
        w.U8(std::uint8_t(k * 13 + y + 1));
      }
    }
    w.U8(0);
    w.U8(0);
  }
  w.U8(0);
  w.U8(1);
  Finish(w);
  return w;
}

// An uncompressed header over 8 KB of pixels.
Writer DeclaredShort(int bits, std::uint32_t compression, int width, int height) {
  std::vector<std::uint32_t> table;
  if (compression == 3) {
    table = bits == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}
                       : std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF};
  } else {
    table = Ramp(1 << bits);
  }
  Writer w = Headers(width, height, bits, compression, compression == 3 ? 3 : 0, table);
  Noise noise(std::uint64_t(bits) * 31 + compression);
  for (int i = 0; i < 8192; ++i) w.U8(std::uint8_t(noise.Next()));
  Finish(w);
  return w;
}

struct Declared {
  const char* file;
  Writer (*make)();
};

const Declared kDeclared[] = {
    // About 8.8 KB each, as the file that once took half a gigabyte.
    {"declared_rle8_16646015x64.bmp", [] { return DeclaredRle(8, 16646015, 64, 64, 8791 - 1078 - 2); }},
    {"declared_rle8_65535x65535.bmp", [] { return DeclaredRle(8, 65535, 65535, 64, 8791 - 1078 - 2); }},
    {"declared_rle4_16777216x64.bmp", [] { return DeclaredRle(4, 1 << 24, 64, 64, 8791 - 118 - 2); }},
    {"declared_rle4_65535x65535.bmp", [] { return DeclaredRle(4, 65535, 65535, 64, 8791 - 118 - 2); }},
    {"declared_1bit_16777216x64.bmp", [] { return DeclaredShort(1, 0, 1 << 24, 64); }},
    {"declared_1bit_65535x65535.bmp", [] { return DeclaredShort(1, 0, 65535, 65535); }},
    {"declared_4bit_16777216x64.bmp", [] { return DeclaredShort(4, 0, 1 << 24, 64); }},
    {"declared_4bit_65535x65535.bmp", [] { return DeclaredShort(4, 0, 65535, 65535); }},
    {"declared_8bit_16777216x64.bmp", [] { return DeclaredShort(8, 0, 1 << 24, 64); }},
    {"declared_8bit_65535x65535.bmp", [] { return DeclaredShort(8, 0, 65535, 65535); }},
    {"declared_bitfields16_16777216x64.bmp", [] { return DeclaredShort(16, 3, 1 << 24, 64); }},
    {"declared_bitfields16_65535x65535.bmp", [] { return DeclaredShort(16, 3, 65535, 65535); }},
    {"declared_bitfields32_16777216x64.bmp", [] { return DeclaredShort(32, 3, 1 << 24, 64); }},
    {"declared_bitfields32_65535x65535.bmp", [] { return DeclaredShort(32, 3, 65535, 65535); }},
};

// The generator itself, as FNV-1a over its executable's bytes.
std::string GeneratorHash() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  char block[1 << 16];
  while (self.read(block, sizeof block) || self.gcount() > 0) {
    for (std::streamsize i = 0; i < self.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(block[i])) * 0x100000001b3ull;
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "size seconds.nanoseconds" of a file, empty when it is not there.
std::string FileStamp(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::ostringstream out;
  out << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
  return out.str();
}

// The stamp's entries, file name to its FileStamp, when it was written by
// this generator; empty otherwise.
std::map<std::string, std::string> ReadStamp(const fs::path& stamp, const std::string& generator) {
  std::map<std::string, std::string> files;
  std::ifstream in(stamp);
  std::string line;
  if (!std::getline(in, line) || line != "generator " + generator) return files;
  while (std::getline(in, line)) {
    const auto blank = line.find(' ');
    if (blank != std::string::npos) files[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_images: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<std::pair<const char*, std::function<Writer()>>> files;
  std::uint64_t seed = 1;
  for (const Case& c : kCases) files.emplace_back(c.file, [&c, s = ++seed] { return c.make(c.width, c.height, s); });
  for (const Declared& d : kDeclared) files.emplace_back(d.file, d.make);
  const fs::path stamp = dir / "pictures.made";
  const std::string generator = GeneratorHash();
  const std::map<std::string, std::string> kept = ReadStamp(stamp, generator);
  std::ostringstream made;
  made << "generator " << generator << '\n';
  for (const auto& [file, make] : files) {
    const fs::path target = dir / file;
    const auto was = kept.find(file);
    if (was != kept.end() && !was->second.empty() && was->second == FileStamp(target)) {
      made << file << ' ' << was->second << '\n';
      continue;
    }
    const Writer w = make();
    // Written aside and renamed, so that an interrupted run leaves no short file
    // that later runs would take for a finished one.
    const fs::path temp = dir / (std::string(file) + ".part");
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
      out.close();
      if (!out) {
        std::fprintf(stderr, "make_images: cannot write %s\n", temp.c_str());
        fs::remove(temp, ec);
        return 1;
      }
    }
    fs::rename(temp, target, ec);
    if (ec) {
      std::fprintf(stderr, "make_images: cannot rename %s: %s\n", temp.c_str(), ec.message().c_str());
      return 1;
    }
    std::printf("make_images: wrote %s (%zu bytes)\n", target.c_str(), w.bytes.size());
    made << file << ' ' << FileStamp(target) << '\n';
  }
  // Written aside and renamed, as the pictures are.
  const fs::path part = dir / "pictures.made.part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << made.str();
    if (!out.flush()) {
      std::fprintf(stderr, "make_images: cannot write %s\n", part.c_str());
      return 1;
    }
  }
  fs::rename(part, stamp, ec);
  if (ec) {
    std::fprintf(stderr, "make_images: cannot rename %s: %s\n", part.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
