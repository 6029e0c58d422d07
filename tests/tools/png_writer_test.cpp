// The frame writer against libpng's reader and zlib's own sizes.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "png_writer.h"

namespace fs = std::filesystem;

namespace {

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

// One pixel; the default frame; a very long row; noise that spreads over
// several IDAT chunks; and every one read from a wider stride, at both
// settings (the smallest one tries every row filter).
TEST_F(PngWriterTest, PixelsReadBackExactly) {
  for (const PngCompression compression : {PngCompression::fast, PngCompression::smallest})
  for (const Size s : {Size{1, 1}, Size{396, 193}, Size{21846, 2}, Size{700, 600}}) {
    const int stride = s.width + 3;
    std::vector<std::uint32_t> frame(std::size_t(stride) * s.height);
    std::mt19937 rng(s.width);
    for (auto& p : frame) p = rng() & 0xFFFFFF;
    const fs::path out = dir_ / "frame.png";
    ASSERT_EQ(WritePngRgb(out.c_str(), frame.data(), s.width, s.height, stride, compression), "");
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
    EXPECT_EQ(wrong, 0u) << s.width << "x" << s.height << " setting " << int(compression);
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
  // The file ends with the IEND chunk: empty, and its CRC that of the type alone.
  const std::string tail("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  EXPECT_LT(bytes.size(), 200u);
  const auto rgb = Read(out, 4, 3);
  ASSERT_EQ(rgb.size(), 36u);
  EXPECT_EQ(rgb[33], 0x12);
  EXPECT_EQ(rgb[35], 0x56);
}

// A frame as the preview makes them: a picture of a few colours in runs,
// stretched so that rows repeat, in black margins. Either setting stays
// within twice what zlib's default level makes of the plain rows, and the
// smallest setting is no larger than the fast one.
TEST_F(PngWriterTest, CompressesAFrameAsWellAsZlibsDefault) {
  const int width = 400, height = 190;
  std::vector<std::uint32_t> frame(std::size_t(width) * height, 0);
  std::mt19937 rng(3);
  std::uint32_t colour = 0;
  for (int y = 20; y < 170; y += 3) {
    for (int x = 0; x < width; ++x) {
      if (rng() % 9 == 0) colour = rng() & 0xFFFFFF;
      for (int r = y; r < y + 3; ++r) frame[std::size_t(r) * width + x] = colour;
    }
  }
  std::string plain;
  for (int y = 0; y < height; ++y) {
    plain.push_back('\0');
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = frame[std::size_t(y) * width + x];
      plain += {char(p >> 16), char(p >> 8), char(p)};
    }
  }
  uLongf zlibSize = compressBound(plain.size());
  std::vector<Bytef> packed(zlibSize);
  ASSERT_EQ(compress2(packed.data(), &zlibSize, reinterpret_cast<const Bytef*>(plain.data()), plain.size(),
                      Z_DEFAULT_COMPRESSION), Z_OK);
  std::uintmax_t sizes[2];
  for (const PngCompression compression : {PngCompression::fast, PngCompression::smallest}) {
    const fs::path out = dir_ / "frame.png";
    ASSERT_EQ(WritePngRgb(out.c_str(), frame.data(), width, height, width, compression), "");
    ASSERT_EQ(Read(out, width, height).size(), plain.size() - height);
    // Signature, IHDR, one IDAT and IEND around zlib's stream.
    sizes[int(compression)] = fs::file_size(out) - (8 + 25 + 12 + 12);
    EXPECT_LE(sizes[int(compression)], 2 * zlibSize) << "setting " << int(compression);
  }
  EXPECT_LE(sizes[1], sizes[0]);
}

// Failures name the output and the reason. A device is written as it is
// (the output need not be a regular file), and a failed write to it leaves
// the device in place: only a partial picture is removed.
TEST_F(PngWriterTest, FailuresSayWhyAndRemoveOnlyAPartialPicture) {
  const std::vector<std::uint32_t> frame(std::size_t(64) << 10, 0x345678);
  const std::string missing = (dir_ / "no-such-folder" / "frame.png").string();
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {missing, "cannot create " + missing + ": " + std::strerror(ENOENT)},
      {"/dev/full", std::string("cannot write /dev/full: ") + std::strerror(ENOSPC)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WritePngRgb(c.path.c_str(), frame.data(), 256, 256, 256), c.error);
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
