// The frame writer against zlib's checksums and libpng's reader.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "png_checksums.h"
#include "png_writer.h"

namespace fs = std::filesystem;

namespace {

// Lengths around the eight-byte steps, Adler-32's reduction run of 5552 and
// past it, at several offsets into the buffer.
TEST(PngChecksums, MatchZlibOnEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> data(20000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::size_t offset : {0, 1, 3, 7}) {
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 5551, 5552, 5553, 11105, 19990}) {
      const std::uint8_t* p = data.data() + offset;
      EXPECT_EQ(Crc32(0, p, n), crc32(0, p, static_cast<uInt>(n))) << offset << "+" << n;
      EXPECT_EQ(Adler32(1, p, n), adler32(1, p, static_cast<uInt>(n))) << offset << "+" << n;
    }
  }
}

TEST(PngChecksums, PiecesGiveTheWholeAndLargestBytesDoNotOverflow) {
  std::vector<std::uint8_t> ones(100000, 0xFF);
  EXPECT_EQ(Adler32(1, ones.data(), ones.size()), adler32(1, ones.data(), static_cast<uInt>(ones.size())));
  EXPECT_EQ(Crc32(0, ones.data(), ones.size()), crc32(0, ones.data(), static_cast<uInt>(ones.size())));
  const std::uint32_t crc = Crc32(Crc32(0, ones.data(), 333), ones.data() + 333, 1000);
  const std::uint32_t adler = Adler32(Adler32(1, ones.data(), 6000), ones.data() + 6000, 7);
  EXPECT_EQ(crc, crc32(0, ones.data(), 1333));
  EXPECT_EQ(adler, adler32(1, ones.data(), 6007));
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(PIXDECK_BINARY_DIR) / "png-writer-test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads the file back as RGB, failing the test if libpng refuses it.
  static std::vector<std::uint8_t> Read(const fs::path& path, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
      ADD_FAILURE() << image.message;
      return rgb;
    }
    EXPECT_EQ(image.format, unsigned(PNG_FORMAT_RGB));
    EXPECT_EQ(int(image.width), width);
    EXPECT_EQ(int(image.height), height);
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return rgb;
  }

  fs::path dir_;
};

struct Size {
  int width, height;
};

// One pixel; the default frame; a row longer than a stored block; a frame
// spread over two IDAT chunks; and every one read from a wider stride.
TEST_F(PngWriterTest, PixelsReadBackExactly) {
  for (const Size s : {Size{1, 1}, Size{396, 193}, Size{21846, 2}, Size{700, 600}}) {
    const int stride = s.width + 3;
    std::vector<std::uint32_t> frame(std::size_t(stride) * s.height);
    std::mt19937 rng(s.width);
    for (auto& p : frame) p = rng() & 0xFFFFFF;
    const fs::path out = dir_ / "frame.png";
    ASSERT_EQ(WritePngRgb(out.c_str(), frame.data(), s.width, s.height, stride), "");
    const auto rgb = Read(out, s.width, s.height);
    ASSERT_EQ(rgb.size(), std::size_t(s.width) * s.height * 3);
    std::size_t wrong = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const std::uint32_t p = frame[std::size_t(y) * stride + x];
        const std::uint8_t* q = &rgb[(std::size_t(y) * s.width + x) * 3];
        wrong += q[0] != (p >> 16 & 0xFF) || q[1] != (p >> 8 & 0xFF) || q[2] != (p & 0xFF);
      }
    }
    EXPECT_EQ(wrong, 0u) << s.width << "x" << s.height;
  }
}

// The file is written over in place: a longer file that stood there must not
// leave its tail behind the new picture.
TEST_F(PngWriterTest, ReplacesALongerFileWholly) {
  const std::vector<std::uint32_t> frame(4 * 3, 0x123456);
  const fs::path out = dir_ / "frame.png";
  {
    std::ofstream old(out, std::ios::binary);
    old << std::string(100000, 'x');
  }
  ASSERT_EQ(WritePngRgb(out.c_str(), frame.data(), 4, 3, 4), "");
  // Signature, IHDR, one IDAT of the zlib header, one block of 3 rows of 13
  // bytes and the Adler-32, and IEND.
  EXPECT_EQ(fs::file_size(out), 8u + 25 + 12 + 2 + 5 + 39 + 4 + 12);
  const auto rgb = Read(out, 4, 3);
  ASSERT_EQ(rgb.size(), 36u);
  EXPECT_EQ(rgb[33], 0x12);
  EXPECT_EQ(rgb[35], 0x56);
}

}  // namespace
