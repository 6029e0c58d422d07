/*
 * Writes bitmap files into byte vectors, field by field, and serves such bytes through a CFile
 * that needs no disk. BuildBmp lays out the information header and colour table first, because
 * bfOffBits depends on their length, then puts the file header in front and the pixels behind.
 * MemoryFile keeps a position that Seek sets and Read advances, and logs the reads so that tests
 * can check what was asked for and where.
 */
#include "bmp_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/CFileException.h"

namespace dibtest {

namespace {

// Writes the value lowest byte first, whatever the host's byte order. The widening keeps the sign,
// so a LONG of -5 becomes FB FF FF FF.
template <typename T>
void Append(Bytes& bytes, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

}  // namespace

std::size_t RowBytes(LONG width, WORD bitCount) {
  // Widened before the sign is dropped, since the lowest LONG has no positive counterpart. Width 3
  // at 24 bits is 72 bits, which rounds up to three 32-bit words, 12 bytes.
  const std::uint64_t bits = static_cast<std::uint64_t>(width < 0 ? -static_cast<std::int64_t>(width) : width) * bitCount;
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::vector<RGBQUAD> DistinctColours(std::size_t count) {
  std::vector<RGBQUAD> colours;
  for (std::size_t i = 0; i < count; ++i) {
    // The reserved byte is never 0, so a test can tell whether it was kept or cleared.
    colours.push_back(RGBQUAD{static_cast<BYTE>(i * 7 + 1), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3 + 2),
                              static_cast<BYTE>(0xA0 + i % 16)});
  }
  return colours;
}

Bytes DefaultPixels(const BmpRecipe& recipe) {
  const std::int64_t rows = recipe.height < 0 ? -static_cast<std::int64_t>(recipe.height) : recipe.height;
  Bytes pixels(RowBytes(recipe.width, recipe.bitCount) * static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i);
  return pixels;
}

Bytes BuildBmp(const BmpRecipe& recipe) {
  Bytes header;
  if (recipe.core) {
    Append<DWORD>(header, recipe.headerSize ? recipe.headerSize : 12);
    Append<WORD>(header, static_cast<WORD>(recipe.width));
    Append<WORD>(header, static_cast<WORD>(recipe.height));
    Append<WORD>(header, recipe.planes);
    Append<WORD>(header, recipe.bitCount);
    for (const RGBQUAD& c : recipe.colours) {
      header.push_back(c.rgbBlue);
      header.push_back(c.rgbGreen);
      header.push_back(c.rgbRed);
    }
  } else {
    Append<DWORD>(header, recipe.headerSize ? recipe.headerSize : 40);
    Append<LONG>(header, recipe.width);
    Append<LONG>(header, recipe.height);
    Append<WORD>(header, recipe.planes);
    Append<WORD>(header, recipe.bitCount);
    Append<DWORD>(header, recipe.compression);
    Append<DWORD>(header, recipe.sizeImage);
    Append<LONG>(header, recipe.xPelsPerMeter);
    Append<LONG>(header, recipe.yPelsPerMeter);
    Append<DWORD>(header, recipe.clrUsed);
    Append<DWORD>(header, recipe.clrImportant);
    for (const RGBQUAD& c : recipe.colours) {
      header.push_back(c.rgbBlue);
      header.push_back(c.rgbGreen);
      header.push_back(c.rgbRed);
      header.push_back(c.rgbReserved);
    }
  }
  header.insert(header.end(), recipe.gap, BYTE{0xEE});
  // An empty vector selects the default pixels; a file that declares no pixels needs bfSize equal
  // to bfOffBits instead.
  const Bytes pixels = recipe.pixels.empty() ? DefaultPixels(recipe) : recipe.pixels;

  const DWORD offBits = static_cast<DWORD>(14 + header.size());
  Bytes file;
  Append<WORD>(file, 0x4D42);
  Append<DWORD>(file, recipe.bfSize.value_or(static_cast<DWORD>(offBits + pixels.size())));
  Append<WORD>(file, 0);
  Append<WORD>(file, 0);
  Append<DWORD>(file, recipe.bfOffBits.value_or(offBits));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

MemoryFile::MemoryFile(Bytes bytes, DWORD position) : m_bytes(std::move(bytes)), m_position(position) {
  m_strFileName = "memory.bmp";
}

LONG MemoryFile::Seek(LONG offset, UINT from) {
  std::int64_t base = 0;
  if (from == current) base = m_position;
  if (from == end) base = static_cast<std::int64_t>(m_bytes.size());
  // From the beginning, the offset is read as unsigned, so a position above 2 GB that arrives as a
  // negative LONG still works.
  const std::int64_t target = from == begin ? static_cast<std::int64_t>(static_cast<DWORD>(offset)) : base + offset;
  if (target < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_position = static_cast<DWORD>(target);
  return static_cast<LONG>(m_position);
}

UINT MemoryFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (failOnRead != 0 && static_cast<int>(requests.size()) + 1 == failOnRead) {
    // The failed read is logged too, which moves the count past failOnRead, so a later read is
    // served normally.
    requests.push_back({m_position, count, 0});
    AfxThrowFileException(CFileException::hardIO, EIO, m_strFileName);
  }
  // A seek may have gone past the end; the test keeps the unsigned subtraction from wrapping and
  // yields 0 bytes.
  const std::size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
  const UINT delivered = static_cast<UINT>(std::min<std::size_t>(available, count));
  if (delivered) std::memcpy(buffer, m_bytes.data() + m_position, delivered);
  requests.push_back({m_position, count, delivered});
  m_position += delivered;
  return delivered;
}

}  // namespace dibtest
