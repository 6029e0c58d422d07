// Where a picture's pixels live: a large picture on disk is the file's own
// mapped pages, which another program may cut short under it; and a picture
// is held against what the system can give before a byte of it is read.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// A bus error outside any picture's pages is not swallowed.
TEST_F(MappedPicture, OtherBusErrorsStillEndTheProgram) {
  const std::string large = Write("large.bmp", BuildBmp(LargeRecipe()));
  const std::string other = Write("other.bin", Bytes(4096, 1));
  EXPECT_EXIT(
      {
        CDIB dib;
        if (Load(dib, large) != 1) std::_Exit(3);
        std::FILE* f = std::fopen(other.c_str(), "rb");
        auto* p = static_cast<volatile const char*>(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fileno(f), 0));
        if (truncate(other.c_str(), 0) != 0) std::_Exit(4);
        std::_Exit(p[0] == 1 ? 5 : 6);
      },
      ::testing::KilledBySignal(SIGBUS), "");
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

}  // namespace
