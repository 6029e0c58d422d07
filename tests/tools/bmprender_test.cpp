// bmprender run as a child process on bitmaps written here, its frame read
// back from the PNG it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// A picture in the test's own terms: rows from the top, one colour per pixel,
// drawn from a palette of at most 256 colours so that every file kind can hold it.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> index;  // row-major from the top
  Rgb At(int x, int y) const { return palette[index[std::size_t(y) * std::size_t(width) + std::size_t(x)]]; }
};

// Colours that are never black, so that a frame pixel left black stands out.
std::vector<Rgb> RandomPalette(std::mt19937& rng) {
  std::vector<Rgb> palette(256);
  for (auto& c : palette) c = {std::uint8_t(rng() % 255 + 1), std::uint8_t(rng()), std::uint8_t(rng())};
  return palette;
}

Picture RandomPicture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p{width, height, RandomPalette(rng), {}};
  p.index.resize(std::size_t(width) * std::size_t(height));
  for (auto& i : p.index) i = std::uint8_t(rng());
  return p;
}

// Colour that changes along one axis only: any resampling along the other
// axis leaves it as it is, whatever the weights.
Picture BandedPicture(int width, int height, bool byRow, unsigned seed) {
  Picture p = RandomPicture(width, height, seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.index[std::size_t(y) * width + x] = std::uint8_t(byRow ? y : x);
  return p;
}

enum class FileKind { indexed8, rgb24WithTable, rgb24NoTable };

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A Windows bitmap file with the 40-byte information header.
std::vector<std::uint8_t> EncodeBmp(const Picture& p, FileKind kind, bool topDown) {
  const bool indexed = kind == FileKind::indexed8;
  const std::uint32_t tableEntries = kind == FileKind::rgb24NoTable ? 0 : 256;
  const std::size_t rowBytes = ((std::size_t(p.width) * (indexed ? 1 : 3)) + 3) & ~std::size_t(3);
  const std::size_t offBits = 14 + 40 + 4 * std::size_t(tableEntries);
  const std::size_t total = offBits + rowBytes * std::size_t(p.height);
  std::vector<std::uint8_t> b(total, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, std::uint32_t(total));
  Put32(b, 10, std::uint32_t(offBits));
  Put32(b, 14, 40);
  Put32(b, 18, std::uint32_t(p.width));
  Put32(b, 22, std::uint32_t(topDown ? -p.height : p.height));
  Put16(b, 26, 1);
  Put16(b, 28, indexed ? 8 : 24);
  Put32(b, 34, std::uint32_t(rowBytes * p.height));
  // An 8-bit file says 256 by leaving the count 0; a 24-bit one has to name it.
  Put32(b, 46, indexed ? 0 : tableEntries);
  for (std::uint32_t i = 0; i < tableEntries; ++i) {
    const Rgb c = i < p.palette.size() ? p.palette[i] : Rgb{};
    b[54 + 4 * i] = c.b;
    b[54 + 4 * i + 1] = c.g;
    b[54 + 4 * i + 2] = c.r;
  }
  for (int y = 0; y < p.height; ++y) {
    const int fileRow = topDown ? y : p.height - 1 - y;
    std::uint8_t* row = b.data() + offBits + rowBytes * std::size_t(fileRow);
    for (int x = 0; x < p.width; ++x) {
      if (indexed) {
        row[x] = p.index[std::size_t(y) * p.width + x];
      } else {
        const Rgb c = p.At(x, y);
        row[3 * x] = c.b;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.r;
      }
    }
  }
  return b;
}

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Reads a PNG and insists that it is stored as 8-bit RGB.
std::optional<Frame> ReadPng(const fs::path& path, std::string& why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    why = image.message;
    return std::nullopt;
  }
  if (image.format != PNG_FORMAT_RGB) {
    why = "stored format " + std::to_string(image.format) + ", not RGB";
    png_image_free(&image);
    return std::nullopt;
  }
  Frame f{int(image.width), int(image.height), {}};
  f.pixels.resize(std::size_t(f.width) * f.height);
  if (!png_image_finish_read(&image, nullptr, f.pixels.data(), 0, nullptr)) {
    why = image.message;
    return std::nullopt;
  }
  return f;
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class BmprenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bmprender-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; `addressLimit` caps the child's address space in bytes,
  // `workDir` is its working directory when given.
  RunResult Run(const std::vector<std::string>& args, rlim_t addressLimit = 0, const fs::path& workDir = {}) {
    const fs::path outFile = dir_ / "stdout.txt";
    const fs::path errFile = dir_ / "stderr.txt";
    std::vector<char*> argv;
    std::string program = BMPRENDER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
      if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
      for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
      if (addressLimit) {
        const rlimit limit{addressLimit, addressLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::string>> environment_;  // set in the child
};

// ---------------------------------------------------------------------------
// Placement and resampling

// What the frame must show: black with the picture at (x, y) at its own size,
// or the picture stretched over the whole frame. For stretching, each frame
// pixel averages the source pixels its footprint covers: whole blocks when
// shrinking by a whole factor, one pixel when growing by one.
struct Expected {
  Frame frame;
  int tolerance = 0;  // averages may round either way
};

Expected Centred(const Picture& p, int cx, int cy, int x0, int y0) {
  Expected e{{cx, cy, std::vector<Rgb>(std::size_t(cx) * cy)}, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) e.frame.pixels[std::size_t(y + y0) * cx + (x + x0)] = p.At(x, y);
  return e;
}

Expected Stretched(const Picture& p, int cx, int cy) {
  Expected e{{cx, cy, std::vector<Rgb>(std::size_t(cx) * cy)}, (p.width > cx || p.height > cy) ? 1 : 0};
  auto span = [](int d, int src, int dst, int& first, int& last) {
    first = int(std::int64_t(d) * src / dst);
    last = int((std::int64_t(d + 1) * src + dst - 1) / dst) - 1;
  };
  for (int y = 0; y < cy; ++y) {
    int y1, y2;
    span(y, p.height, cy, y1, y2);
    for (int x = 0; x < cx; ++x) {
      int x1, x2;
      span(x, p.width, cx, x1, x2);
      long r = 0, g = 0, b = 0, n = 0;
      for (int sy = y1; sy <= y2; ++sy)
        for (int sx = x1; sx <= x2; ++sx, ++n) {
          const Rgb c = p.At(sx, sy);
          r += c.r;
          g += c.g;
          b += c.b;
        }
      e.frame.pixels[std::size_t(y) * cx + x] = {std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n),
                                                 std::uint8_t((b + n / 2) / n)};
    }
  }
  return e;
}

struct PlacementCase {
  const char* name;
  std::function<Picture()> picture;
  FileKind kind;
  bool topDown;
  int cx, cy;  // 0 for the default frame
  // Where the picture lands when it fits; unset when it must be stretched.
  std::optional<std::pair<int, int>> origin;
  // Frame columns that repeat one source column when the picture grows by a
  // whole factor across: they must be exact copies, not near ones.
  int growX = 1;
};

const PlacementCase kPlacementCases[] = {
    {"OddWidthCentredAt24", [] { return RandomPicture(51, 31, 1); }, FileKind::indexed8, false, 100, 60, {{24, 14}}},
    {"ExactFitAtOrigin", [] { return RandomPicture(100, 60, 2); }, FileKind::indexed8, false, 100, 60, {{0, 0}}},
    {"DefaultFrameIs396x193", [] { return RandomPicture(10, 10, 3); }, FileKind::indexed8, false, 0, 0, {{193, 91}}},
    {"RgbWithColourTableCentred", [] { return RandomPicture(50, 30, 4); }, FileKind::rgb24WithTable, false, 100, 60,
     {{25, 15}}},
    {"TopDownCentredByRealHeight", [] { return RandomPicture(40, 70, 5); }, FileKind::indexed8, true, 100, 100,
     {{30, 15}}},
    // One pixel too wide and half as tall: stretched over the frame on both axes.
    {"OnlyTooWideStretchesBothAxes", [] { return BandedPicture(101, 30, true, 6); }, FileKind::indexed8, false, 100,
     60, std::nullopt},
    {"OnlyTooTallStretchesBothAxes", [] { return BandedPicture(25, 61, false, 7); }, FileKind::indexed8, false, 100,
     60, std::nullopt, 4},
    {"ShrinkByTwoAverages", [] { return RandomPicture(200, 120, 8); }, FileKind::indexed8, false, 100, 60,
     std::nullopt},
    {"ShrinkByThreeAndTwoAverages", [] { return RandomPicture(300, 120, 9); }, FileKind::indexed8, false, 100, 60,
     std::nullopt},
    {"RgbShrinkAverages", [] { return RandomPicture(200, 180, 10); }, FileKind::rgb24WithTable, false, 100, 60,
     std::nullopt},
    {"TopDownShrinkStaysUpright", [] { return RandomPicture(200, 120, 11); }, FileKind::indexed8, true, 100, 60,
     std::nullopt},
    {"GrowByFourCopiesColumns", [] { return RandomPicture(25, 120, 12); }, FileKind::indexed8, false, 100, 60,
     std::nullopt, 4},
    {"GrowByThreeCopiesColumns", [] { return RandomPicture(40, 180, 13); }, FileKind::indexed8, true, 120, 60,
     std::nullopt, 3},
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PlacementTest : public BmprenderTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, FrameShowsPicture) {
  const PlacementCase& c = GetParam();
  const Picture picture = c.picture();
  const fs::path in = dir_ / "in.bmp";
  const fs::path out = dir_ / "out.png";
  WriteFile(in, EncodeBmp(picture, c.kind, c.topDown));
  std::vector<std::string> args{in.string(), out.string()};
  if (c.cx) args.insert(args.end(), {"--frame", std::to_string(c.cx) + "x" + std::to_string(c.cy)});

  const RunResult r = Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  std::string why;
  const auto frame = ReadPng(out, why);
  ASSERT_TRUE(frame) << why;

  const int cx = c.cx ? c.cx : 396;
  const int cy = c.cy ? c.cy : 193;
  ASSERT_EQ(frame->width, cx);
  ASSERT_EQ(frame->height, cy);
  const Expected e = c.origin ? Centred(picture, cx, cy, c.origin->first, c.origin->second)
                              : Stretched(picture, cx, cy);
  int wrong = 0;
  for (int y = 0; y < cy && wrong < 5; ++y)
    for (int x = 0; x < cx && wrong < 5; ++x) {
      const Rgb got = frame->At(x, y);
      const Rgb want = e.frame.At(x, y);
      const bool close = std::abs(got.r - want.r) <= e.tolerance && std::abs(got.g - want.g) <= e.tolerance &&
                         std::abs(got.b - want.b) <= e.tolerance;
      if (!close) {
        ++wrong;
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << got << ", expected " << want;
      }
      if (x % c.growX != 0 && got != frame->At(x - x % c.growX, y)) {
        ++wrong;
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is not a copy of its column group";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Messages and exit codes

struct MessageCase {
  const char* name;
  // The input's bytes; unset for a file that does not exist.
  std::function<std::optional<std::vector<std::uint8_t>>()> input;
  const char* stdoutText;
  int exitCode;
  // A host path read in place of a written file.
  const char* fixedPath = nullptr;
};

std::vector<std::uint8_t> SmallBmp(FileKind kind) { return EncodeBmp(RandomPicture(8, 4, 20), kind, false); }

const MessageCase kMessageCases[] = {
    {"Success", [] { return SmallBmp(FileKind::indexed8); }, "", 0},
    {"MissingFile", [] { return std::nullopt; }, "Failed to load Image\n", 1},
    {"NotBM",
     [] {
       auto b = SmallBmp(FileKind::indexed8);
       b[0] = 'X';
       return b;
     },
     "Failed to load Image\n", 1},
    {"EmptyFile", [] { return std::vector<std::uint8_t>{}; }, "Failed to load Image\n", 1},
    {"TruncatedPixels",
     [] {
       auto b = SmallBmp(FileKind::indexed8);
       b.resize(b.size() - 5);
       return b;
     },
     "Failed to load Image\n", 1},
    {"RgbWithoutColourTable", [] { return SmallBmp(FileKind::rgb24NoTable); },
     "Image contains more then 256 colours.\nFailed to load Image\n", 1},
    // Opening a folder fails like opening a missing file.
    {"Folder", [] { return std::nullopt; }, "Failed to load Image\n", 1, "/tmp"},
    // Special files fail at once as well, instead of blocking or never ending.
    {"Device", [] { return std::nullopt; }, "Failed to load Image\n", 1, "/dev/zero"},
    // The process's own memory file opens and seeks, but reading its unmapped
    // first page is an input error, which escapes the reader.
    {"InputError", [] { return std::nullopt; }, "Internal application error.\n", 1, "/proc/self/mem"},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTest : public BmprenderTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTest, PrintsWhatThePreviewShows) {
  const MessageCase& c = GetParam();
  const fs::path in = dir_ / "in.bmp";
  const fs::path out = dir_ / "out.png";
  if (auto bytes = c.input()) WriteFile(in, *bytes);
  // A failed run must leave an existing output alone.
  WriteFile(out, {'o', 'l', 'd'});

  const RunResult r = Run({c.fixedPath ? std::string(c.fixedPath) : in.string(), out.string()});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.out, c.stdoutText);
  if (c.exitCode == 0) {
    std::string why;
    EXPECT_TRUE(ReadPng(out, why)) << why;
  } else {
    EXPECT_EQ(Slurp(out), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A large picture's pixels are the file's own pages: another program that
// cuts the file short after it was read and before the draw fails the load,
// as the preview tells it, and no frame is written.
TEST_F(BmprenderTest, PictureCutShortWhileMappedFailsToLoad) {
  const Picture p = RandomPicture(1200, 1000, 5);  // past the size from which pixels are mapped
  const std::vector<std::uint8_t> bytes = EncodeBmp(p, FileKind::indexed8, false);
  const std::size_t headers = 14 + 40 + 1024;
  for (const std::size_t keep : {headers, headers + 1200 * 500}) {
    const fs::path in = dir_ / "in.bmp";
    const fs::path out = dir_ / "out.png";
    WriteFile(in, bytes);
    fs::remove(out);
    environment_ = {{"LD_PRELOAD", CUT_ON_MAP_PRELOAD},
                    {"PIXDECK_TEST_CUT_PATH", in.string()},
                    {"PIXDECK_TEST_CUT_KEEP", std::to_string(keep)}};
    const RunResult r = Run({in.string(), out.string()});
    EXPECT_EQ(fs::file_size(in), keep) << "the file was cut";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "Failed to load Image\n");
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << "cut to " << keep;
  }
  // The same file whole draws.
  environment_.clear();
  WriteFile(dir_ / "in.bmp", bytes);
  const RunResult r = Run({(dir_ / "in.bmp").string(), (dir_ / "out.png").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The reason follows on standard error, out of the preview's texts.
TEST_F(BmprenderTest, SaysWhyOnStandardError) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* stdoutText;
    const char* stderrText;
  };
  auto truncated = SmallBmp(FileKind::indexed8);
  truncated.resize(truncated.size() - 5);
  auto compressed = SmallBmp(FileKind::indexed8);
  compressed[30] = 9;  // biCompression
  const Case cases[] = {
      {"TruncatedPixels", truncated, "Failed to load Image\n", "bmprender: file ends 27 bytes into the pixels, of 32\n"},
      {"UnknownCompression", compressed, "", "bmprender: not drawn: compression 9 is not 0, 1, 2 or 3 (none, RLE8, RLE4, masks)\n"},
  };
  for (const Case& c : cases) {
    const fs::path in = dir_ / "in.bmp";
    WriteFile(in, c.bytes);
    const RunResult r = Run({in.string(), (dir_ / "out.png").string()});
    EXPECT_EQ(r.out, c.stdoutText) << c.name;
    EXPECT_EQ(r.err, c.stderrText) << c.name;
  }
}

TEST_F(BmprenderTest, FrameBeyondMemoryReportsInsufficientMemory) {
  const fs::path in = dir_ / "in.bmp";
  const fs::path out = dir_ / "out.png";
  WriteFile(in, SmallBmp(FileKind::indexed8));
  // 65535 x 65535 pixels need 16 GiB: far past a 512 MiB address space.
  const RunResult r = Run({in.string(), out.string(), "--frame", "65535x65535"}, rlim_t(512) << 20);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "Insufficient memory to perform operation.\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(BmprenderTest, UnwritableOutputFailsWithReason) {
  const fs::path in = dir_ / "in.bmp";
  const fs::path out = dir_ / "no-such-folder" / "out.png";
  WriteFile(in, SmallBmp(FileKind::indexed8));
  const RunResult r = Run({in.string(), out.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
}

// A relative name is a host path from the working directory, even one that
// reads like a drive path.
// --smallest changes the file, never the frame: the same pixels in a file no
// larger than the default one.
TEST_F(BmprenderTest, SmallestWritesTheSameFrameInNoLargerAFile) {
  const fs::path in = dir_ / "in.bmp";
  WriteFile(in, EncodeBmp(RandomPicture(300, 120, 5), FileKind::indexed8, false));
  const fs::path fast = dir_ / "fast.png";
  const fs::path smallest = dir_ / "smallest.png";
  ASSERT_EQ(Run({in.string(), fast.string()}).exitCode, 0);
  const RunResult r = Run({"--smallest", in.string(), smallest.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  std::string why;
  const auto a = ReadPng(fast, why);
  ASSERT_TRUE(a) << why;
  const auto b = ReadPng(smallest, why);
  ASSERT_TRUE(b) << why;
  EXPECT_TRUE(a->pixels == b->pixels);
  EXPECT_LE(fs::file_size(smallest), fs::file_size(fast));
}

TEST_F(BmprenderTest, RelativeNamesAreHostPaths) {
  for (const char* name : {"in.bmp", "a\\b.bmp", "C:x.bmp"}) {
    WriteFile(dir_ / name, SmallBmp(FileKind::indexed8));
    const RunResult r = Run({name, "out.png"}, 0, dir_);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.out << r.err;
    std::string why;
    EXPECT_TRUE(ReadPng(dir_ / "out.png", why)) << name << ": " << why;
    fs::remove(dir_ / "out.png");
  }
}

// A named pipe would block the read for ever, and asking it for a position
// fails: it is refused at the open, as the preview refuses it.
TEST_F(BmprenderTest, ANamedPipeFailsToLoadAtOnce) {
  const fs::path pipe = dir_ / "pipe.bmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const RunResult r = Run({pipe.string(), (dir_ / "out.png").string()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "Failed to load Image\n");
}

// ---------------------------------------------------------------------------
// Bad arguments

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // IN and OUT stand for real paths
};

const UsageCase kUsageCases[] = {
    {"NoArguments", {}},
    {"OnlyInput", {"IN"}},
    {"ExtraArgument", {"IN", "OUT", "more"}},
    {"FrameWithoutValue", {"IN", "OUT", "--frame"}},
    {"ZeroWidth", {"IN", "OUT", "--frame", "0x5"}},
    {"NegativeWidth", {"--frame", "-3x2", "IN", "OUT"}},
    {"NotASize", {"IN", "OUT", "--frame", "abc"}},
    {"MissingHeight", {"IN", "OUT", "--frame", "10x"}},
    {"MissingWidth", {"IN", "OUT", "--frame", "x10"}},
    {"ThreeSides", {"IN", "OUT", "--frame", "10x10x10"}},
    {"SignedHeight", {"IN", "OUT", "--frame", "10x+10"}},
    {"TooLarge", {"IN", "OUT", "--frame", "65536x10"}},
    {"FrameTwice", {"IN", "OUT", "--frame", "10x10", "--frame", "20x20"}},
    {"UnknownOption", {"IN", "OUT", "--scale"}},
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public BmprenderTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitsTwoWithUsage) {
  const fs::path in = dir_ / "in.bmp";
  const fs::path out = dir_ / "out.png";
  WriteFile(in, SmallBmp(FileKind::indexed8));
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    if (a == "IN") a = in.string();
    if (a == "OUT") a = out.string();
  }
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("usage: bmprender", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
