// The .ico reader: every uncompressed depth shows its colours with the mask
// or the pixels' alpha, as Qt's own image reader shows those it reads alike; what it does not know or
// what its bytes do not hold is a null image, never a read past them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "winapi/user/icon_file.h"

using user_internal::IconImageCount;
using user_internal::ReadIconImage;

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(Bytes& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Shape {
  int width, height, bits;
  unsigned coloursUsed;  // the header's colour count; 0: all that the depth holds
  bool alpha;            // 32 bits: pixels carry an alpha of their own
};

unsigned Colours(const Shape& s) { return s.bits > 8 ? 0 : (s.coloursUsed ? s.coloursUsed : 1u << s.bits); }
unsigned PaletteEntry(unsigned i) { return (i * 0x3B1F57u + 0x102030u) & 0xFFFFFFu; }  // 0xRRGGBB
unsigned Index(const Shape& s, int x, int y) { return static_cast<unsigned>(x * 7 + y * 3) % Colours(s); }
// A true-colour pixel as 0xAARRGGBB.
unsigned TrueColour(const Shape& s, int x, int y) {
  const unsigned alpha = s.alpha ? static_cast<unsigned char>(255 - x * 6 - y) : 0;
  return alpha << 24 | static_cast<unsigned char>(x + y) << 16 | static_cast<unsigned char>(y * 5) << 8 |
         static_cast<unsigned char>(x * 9);
}
bool Masked(int x, int y) { return (x + y) % 5 == 0; }

// What the image shows: its colours, with the mask's pixels transparent
// unless the pixels carry an alpha of their own.
QImage Expected(const Shape& s) {
  QImage out(s.width, s.height, QImage::Format_ARGB32);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      unsigned pixel = s.bits <= 8 ? 0xFF000000u | PaletteEntry(Index(s, x, y)) : TrueColour(s, x, y);
      if (!s.alpha) pixel = Masked(x, y) ? 0 : pixel | 0xFF000000u;
      out.setPixel(x, y, pixel);
    }
  }
  return out;
}

// One image: header with the height doubled, colour table, colour rows and
// mask rows bottom-up, each row padded to four bytes. The mask hides every
// fifth pixel along the diagonals.
Bytes Image(const Shape& s) {
  Bytes out;
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(s.width));
  Put32(out, static_cast<unsigned>(s.height * 2));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(s.bits));
  for (unsigned v : {0u, 0u, 0u, 0u, s.coloursUsed, 0u}) Put32(out, v);
  const unsigned colours = Colours(s);
  for (unsigned i = 0; i < colours; ++i) Put32(out, PaletteEntry(i));
  const std::size_t colourStride = (static_cast<std::size_t>(s.width) * s.bits + 31) / 32 * 4;
  for (int y = s.height - 1; y >= 0; --y) {
    Bytes line(colourStride, 0);
    for (int x = 0; x < s.width; ++x) {
      const unsigned index = colours ? Index(s, x, y) : 0;
      const unsigned pixel = TrueColour(s, x, y);
      switch (s.bits) {
        case 1: line[x / 8] |= static_cast<unsigned char>(index << (7 - x % 8)); break;
        case 4: line[x / 2] |= static_cast<unsigned char>(x % 2 ? index : index << 4); break;
        case 8: line[x] = static_cast<unsigned char>(index); break;
        default:
          for (int byte = 0; byte < s.bits / 8; ++byte)
            line[static_cast<std::size_t>(x * s.bits / 8 + byte)] = static_cast<unsigned char>(pixel >> (8 * byte));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  const std::size_t maskStride = (static_cast<std::size_t>(s.width) + 31) / 32 * 4;
  for (int y = s.height - 1; y >= 0; --y) {
    Bytes line(maskStride, 0);
    for (int x = 0; x < s.width; ++x) {
      if (Masked(x, y)) line[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

Bytes IconFile(const std::vector<Bytes>& images, const std::vector<Shape>& shapes) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(images.size()));
  unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<unsigned char>(shapes[i].width & 0xFF));
    out.push_back(static_cast<unsigned char>(shapes[i].height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(shapes[i].bits));
    Put32(out, static_cast<unsigned>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

QImage QtReads(const Bytes& file, int index) {
  QByteArray data(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  if (index > 0 && !reader.jumpToImage(index)) return {};
  return reader.read();
}

// Where two images first differ, premultiplied as they are drawn ("" when
// they are the same).
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      if (x.pixel(col, row) != y.pixel(col, row)) {
        char text[96];
        std::snprintf(text, sizeof text, "at %d,%d: %08X against %08X", col, row, x.pixel(col, row), y.pixel(col, row));
        return text;
      }
    }
  }
  return "";
}

std::string Name(const Shape& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + " " + std::to_string(s.bits) + "-bit" +
         (s.coloursUsed ? " of " + std::to_string(s.coloursUsed) + " colours" : "") + (s.alpha ? " with alpha" : "");
}

TEST(IconFileTest, EveryDepthShowsItsColoursWithItsMaskOrItsAlpha) {
  struct Case {
    Shape shape;
    bool asQt;  // Qt's own reader reads it the same (it keeps a 24-bit image
                // opaque, and a 32-bit one without alpha wholly transparent)
  };
  const Case cases[] = {
      {{32, 32, 1, 0, false}, true},  {{3, 33, 1, 0, false}, true},   {{16, 16, 4, 0, false}, true},
      {{32, 32, 4, 0, false}, true},  {{13, 7, 4, 0, false}, true},   {{16, 16, 8, 0, false}, true},
      {{17, 9, 8, 40, false}, true},  {{16, 16, 32, 0, true}, true},  {{48, 48, 32, 0, true}, true},
      {{32, 32, 24, 0, false}, false}, {{5, 3, 24, 0, false}, false}, {{16, 16, 32, 0, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.shape));
    const Bytes file = IconFile({Image(c.shape)}, {c.shape});
    ASSERT_EQ(IconImageCount(file), 1);
    const QImage ours = ReadIconImage(file, 0);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(Difference(ours, Expected(c.shape)), "");
    if (c.asQt) {
      EXPECT_EQ(Difference(ours, QtReads(file, 0)), "");
    }
  }
}

TEST(IconFileTest, EachImageOfAFileIsReadByItsIndex) {
  const std::vector<Shape> shapes = {{32, 32, 4, 0, false}, {16, 16, 8, 0, false}, {24, 24, 32, 0, true}};
  std::vector<Bytes> images;
  for (const Shape& s : shapes) images.push_back(Image(s));
  const Bytes file = IconFile(images, shapes);
  ASSERT_EQ(IconImageCount(file), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QImage ours = ReadIconImage(file, i);
    EXPECT_EQ(ours.width(), shapes[static_cast<std::size_t>(i)].width);
    EXPECT_EQ(Difference(ours, QtReads(file, i)), "");
  }
  EXPECT_TRUE(ReadIconImage(file, 3).isNull());
  EXPECT_TRUE(ReadIconImage(file, -1).isNull());
}

TEST(IconFileTest, WhatItDoesNotKnowOrWhatIsCutShortIsANullImage) {
  const Shape shape{16, 16, 4, 0, false};
  const Bytes file = IconFile({Image(shape)}, {shape});
  // Cut anywhere, the file never yields an image from bytes it lacks.
  for (std::size_t size = 0; size < file.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_TRUE(ReadIconImage(cut, 0).isNull());
  }
  struct Case {
    const char* name;
    std::size_t at;  // where in the file a byte is changed
    unsigned char value;
    bool counted;  // the directory still lists the image
  };
  const std::size_t header = 6 + 16;
  const Case cases[] = {
      {"a cursor file, not an icon", 2, 2, false},
      {"a reserved word that is not 0", 0, 1, false},
      {"an offset past the end", 6 + 15, 0x7F, true},
      {"a PNG image", header, 0x89, true},
      {"run-length compression", header + 16, 2, true},
      {"2 bits per pixel", header + 14, 2, true},
      {"an odd height with its mask", header + 8, 33, true},
      {"a width over 256", header + 5, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes changed = file;
    changed[c.at] = c.value;
    EXPECT_EQ(IconImageCount(changed), c.counted ? 1 : 0);
    EXPECT_TRUE(ReadIconImage(changed, 0).isNull());
  }
}

}  // namespace
