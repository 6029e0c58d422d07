// Where a picture's pixels live: a large picture on disk is the file's own
// mapped pages, which another program may cut short under it; and a picture
// is held against what the system can give before a byte of it is read.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "dib/CDIB.h"
#include "framework/CDC.h"
#include "framework/CFile.h"
#include "winapi/gdi/gdi.h"

using namespace dibtest;
namespace fs = std::filesystem;

namespace {

// A large 8-bit picture: past the size from which pixels are mapped.
BmpRecipe LargeRecipe() {
  BmpRecipe r;
  r.width = 1200;
  r.height = 1000;
  r.colours = DistinctColours(256);
  return r;
}

class MappedPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pixdeck-dib-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const char* name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Loads through a real file, closed again as the preview closes it.
  BOOL Load(CDIB& dib, const std::string& path) {
    CFile file;
    if (!file.OpenHostPath(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) return 0;
    const BOOL loaded = dib.Load(&file);
    file.Close();
    return loaded;
  }

  // Draws the whole picture shrunk into a frame; returns the lines drawn.
  int DrawShrunk(CDIB& dib) {
    std::vector<std::uint32_t> pixels(120 * 100, 0);
    HDC hdc = CreateSurfaceDC(PixelSurface{pixels.data(), 120, 100, 120});
    CDC dc;
    dc.Attach(hdc);
    const int lines = dib.Draw(&dc, 0, 0, 120, 100);
    dc.Detach();
    DeleteDC(hdc);
    return lines;
  }

  fs::path dir_;
};

TEST_F(MappedPicture, HoldsTheFileBytesAfterTheFileIsClosed) {
  const Bytes expected = DefaultPixels(LargeRecipe());
  const std::string path = Write("large.bmp", BuildBmp(LargeRecipe()));
  CDIB dib;
  ASSERT_EQ(Load(dib, path), 1) << dib.GetFailureReason();
  ASSERT_EQ(dib.GetBitsSize(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dib.m_pBits));
  EXPECT_EQ(DrawShrunk(dib), 1000);
  EXPECT_STREQ(dib.GetFailureReason(), "");
}

// Another program cuts the file short after it was read: the draw that
// meets the missing pages ends as a failure, and the program lives on.
TEST_F(MappedPicture, FileCutShortUnderItFailsTheDrawNotTheProgram) {
  const Bytes bytes = BuildBmp(LargeRecipe());
  for (const std::size_t keep : {std::size_t{0}, std::size_t{1078}, bytes.size() / 2}) {
    const std::string path = Write("cut.bmp", bytes);
    CDIB dib;
    ASSERT_EQ(Load(dib, path), 1) << dib.GetFailureReason();
    fs::resize_file(path, keep);
    EXPECT_EQ(DrawShrunk(dib), 0) << "cut to " << keep;
    EXPECT_STREQ(dib.GetFailureReason(), "the file was cut short while it was drawn") << "cut to " << keep;
    // The next picture loads and draws as ever.
    ASSERT_EQ(Load(dib, Write("next.bmp", bytes)), 1);
    EXPECT_EQ(DrawShrunk(dib), 1000) << dib.GetFailureReason();
  }
}

TEST_F(MappedPicture, FileShorterThanItsHeaderSaysIsRefused) {
  Bytes bytes = BuildBmp(LargeRecipe());
  bytes.resize(bytes.size() - 4096);
  CDIB dib;
  EXPECT_EQ(Load(dib, Write("short.bmp", bytes)), 0);
  EXPECT_STREQ(dib.GetFailureReason(), "file ends 1195904 bytes into the pixels, of 1200000");
}

// A bus error outside any picture's pages is not swallowed, wherever the
// foreign page lies against the picture's: a fault below the view must not
// be taken for one inside it.
TEST_F(MappedPicture, OtherBusErrorsStillEndTheProgram) {
  const std::string large = Write("large.bmp", BuildBmp(LargeRecipe()));
  const std::string other = Write("other.bin", Bytes(4096, 1));
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (const bool below : {true, false}) {
    EXPECT_EXIT(
        {
          CDIB dib;
          if (Load(dib, large) != 1) std::_Exit(3);
          // The first free page below the view's first page, or above its
          // last.
          const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(dib.m_pBits) & ~(page - 1);
          const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(dib.m_pBits) + dib.GetBitsSize() - 1) & ~(page - 1);
          std::FILE* f = std::fopen(other.c_str(), "rb");
          void* mapped = MAP_FAILED;
          for (std::uintptr_t away = 1; away < (1u << 16) && mapped == MAP_FAILED; ++away) {
            const std::uintptr_t at = below ? first - away * page : last + away * page;
            mapped = mmap(reinterpret_cast<void*>(at), 4096, PROT_READ, MAP_PRIVATE | MAP_FIXED_NOREPLACE,
                          fileno(f), 0);
            if (mapped != MAP_FAILED && mapped != reinterpret_cast<void*>(at)) std::_Exit(7);
          }
          if (mapped == MAP_FAILED) std::_Exit(8);
          auto* p = static_cast<volatile const char*>(mapped);
          if (truncate(other.c_str(), 0) != 0) std::_Exit(4);
          std::_Exit(p[0] == 1 ? 5 : 6);
        },
        ::testing::KilledBySignal(SIGBUS), "")
        << (below ? "below the view" : "above the view");
  }
}

// A bus error sent by another program is no fault of a view: it ends the
// program as it would without views, before and after a cut was taken in.
TEST_F(MappedPicture, BusErrorSentFromOutsideEndsTheProgram) {
  const Bytes bytes = BuildBmp(LargeRecipe());
  const std::string large = Write("large.bmp", bytes);
  for (const bool cutFirst : {false, true}) {
    EXPECT_EXIT(
        {
          CDIB dib;
          if (Load(dib, large) != 1) std::_Exit(3);
          if (cutFirst) {
            fs::resize_file(large, 1078);
            if (DrawShrunk(dib) != 0 || !dib.IsCutShort()) std::_Exit(4);
          }
          kill(getpid(), SIGBUS);
          std::_Exit(5);
        },
        ::testing::KilledBySignal(SIGBUS), "")
        << (cutFirst ? "after a cut" : "");
    Write("large.bmp", bytes);
  }
}

// The handler stays for the next picture: every cut, one after another, is
// taken in.
TEST_F(MappedPicture, EveryCutIsTakenInOneAfterAnother) {
  const Bytes bytes = BuildBmp(LargeRecipe());
  for (int round = 0; round < 3; ++round) {
    const std::string path = Write("cut.bmp", bytes);
    CDIB dib;
    ASSERT_EQ(Load(dib, path), 1);
    fs::resize_file(path, bytes.size() / 3);
    EXPECT_EQ(DrawShrunk(dib), 0) << "round " << round;
    EXPECT_TRUE(dib.IsCutShort()) << "round " << round;
  }
}

// ---------------------------------------------------------------------------
// Held against what the system can give

// Declares 256 MB of pixels that the file does not hold.
Bytes HugeDeclared() {
  BmpRecipe r;
  r.width = 16384;
  r.height = 16384;
  r.colours = DistinctColours(256);
  r.pixels = Bytes(64, 7);
  r.bfSize = 14 + 40 + 1024 + 16384u * 16384u;
  return BuildBmp(r);
}

// In a child: under an address-space limit with 64 MB to spare, loads the
// picture; exits 0 when it was refused after reading no more than its
// headers and colour table, and prints the reason.
[[noreturn]] void LoadUnderATightLimit() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f == nullptr || std::fscanf(f, "%lu", &pages) != 1) std::_Exit(3);
  std::fclose(f);
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
  struct rlimit rl;
  rl.rlim_cur = limit;
  rl.rlim_max = limit;
  if (setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(4);
  CDIB dib;
  MemoryFile file(HugeDeclared());
  const BOOL loaded = dib.Load(&file);
  std::fprintf(stderr, "%s\n", dib.GetFailureReason());
  std::_Exit(loaded == 0 && file.requests.size() == 3 ? 0 : 5);
}

// The picture is refused before anything is allocated or read; without the
// limit the same file gets as far as its missing pixels.
TEST(PictureMemory, RefusedAtOnceWhenTheProcessLimitCannotHoldIt) {
  EXPECT_EXIT(LoadUnderATightLimit(), ::testing::ExitedWithCode(0),
              "the pixels take 268435456 bytes, more than the [0-9]+ the system can give");

  CDIB dib;
  MemoryFile file(HugeDeclared());
  EXPECT_EQ(dib.Load(&file), 0);
  EXPECT_STREQ(dib.GetFailureReason(), "file ends 64 bytes into the pixels, of 268435456");
}

// A mapped picture holds no private memory, only its view of the file's
// pages, which the system takes back as it needs: a data-size limit below
// its size does not stand in its way. A picture that must be read into
// memory does count against it.
struct DataLimitCase {
  const char* name;
  std::uint64_t pixels;
  bool mappable;
  int loaded;
};

void PrintTo(const DataLimitCase& c, std::ostream* os) { *os << c.name; }

const DataLimitCase kDataLimitCases[] = {
    {"Mapped300MB", 300'000'000, true, 1},
    {"Mapped600MB", 600'000'000, true, 1},
    {"Read300MB", 300'000'000, false, 0},
};

class UnderADataLimit : public MappedPicture, public ::testing::WithParamInterface<DataLimitCase> {};

// 256 MiB, as `ulimit -d 262144` sets it.
constexpr rlim_t kDataLimit = rlim_t{262144} * 1024;

TEST_P(UnderADataLimit, HoldsWhatTheLoadTakes) {
  const DataLimitCase& c = GetParam();
  // 8-bit rows of 10000 pixels; the file's pixels are a hole, never read.
  BmpRecipe r;
  r.width = 10000;
  r.height = static_cast<LONG>(c.pixels / 10000);
  r.colours = DistinctColours(256);
  r.pixels = Bytes(16, 9);
  r.bfSize = static_cast<DWORD>(14 + 40 + 1024 + c.pixels);
  const Bytes head = BuildBmp(r);
  const std::string path = Write("big.bmp", head);
  fs::resize_file(path, 14 + 40 + 1024 + c.pixels);
  EXPECT_EXIT(
      {
        struct rlimit rl;
        rl.rlim_cur = kDataLimit;
        rl.rlim_max = kDataLimit;
        if (setrlimit(RLIMIT_DATA, &rl) != 0) std::_Exit(4);
        CDIB dib;
        BOOL loaded = 0;
        if (c.mappable) {
          loaded = Load(dib, path);
        } else {
          MemoryFile file(head);
          loaded = dib.Load(&file);
        }
        std::fprintf(stderr, "%s\n", dib.GetFailureReason());
        std::_Exit(loaded == c.loaded ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), c.loaded ? "" : "the pixels take 300000000 bytes, more than the [0-9]+ the");
}

INSTANTIATE_TEST_SUITE_P(Pictures, UnderADataLimit, ::testing::ValuesIn(kDataLimitCases),
                         [](const ::testing::TestParamInfo<DataLimitCase>& info) { return info.param.name; });

}  // namespace
