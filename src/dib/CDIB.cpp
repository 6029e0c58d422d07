#include "dib/CDIB.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "framework/CDC.h"
#include "framework/CFile.h"
#include "winapi/gdi/gdi.h"
#include "winapi/kernel/memory.h"

IMPLEMENT_SERIAL(CDIB, CObject, 0)

namespace {

constexpr WORD kBitmapType = 0x4D42;  // "BM"
constexpr DWORD kWindowsHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr int kMaxColors = 256;
constexpr std::size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);

void FreeBits(BYTE* bits, std::size_t size);

RGBQUAD* ColorTable(BYTE* block) { return reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER)); }

// Blocks allocated without throwing: running out of memory is a 0 result.
std::unique_ptr<BYTE[]> AllocateInfoBlock() {
  // Zeroed, so that the colour-table room past the entries read holds no
  // undefined bytes.
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[CDIB::kInfoBlockSize]());
}

// For a block whose every byte is written next: a blank image's header and
// all 256 of its colours.
std::unique_ptr<BYTE[]> AllocateInfoBlockToFill() {
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[CDIB::kInfoBlockSize]);
}

// Pixel buffers from this size on are the file's mapped pages or, where the
// file cannot be mapped, come straight from the system's large-block service;
// either way they are held against what the system can give first.
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

struct BitsDeleter {
  std::size_t size;
  void operator()(BYTE* bits) const { FreeBits(bits, size); }
};
using BitsBlock = std::unique_ptr<BYTE[], BitsDeleter>;

// A large picture kept in a file on disk is not copied at all: its pixels
// are the file's own cached pages, mapped. Reading them into fresh memory
// instead costs the system preparing every page, which after a pause in the
// user's browsing is several times the cost of the read itself.
BitsBlock MapBits(CFile* file, std::uint64_t position, std::size_t size) {
  if (size < kLargeBlock) return BitsBlock(nullptr, BitsDeleter{size});
  return BitsBlock(const_cast<BYTE*>(file->MapView(position, size)), BitsDeleter{size});
}

BitsBlock AllocateBits(std::size_t size) {
  BYTE* bits = size >= kLargeBlock
                   ? static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
                   : new (std::nothrow) BYTE[size];
  return BitsBlock(bits, BitsDeleter{size});
}

}  // namespace

int DIBNumColors(const BITMAPINFOHEADER* header) {
  if (header == nullptr) return 0;
  if (header->biClrUsed != 0) {
    return header->biClrUsed > static_cast<DWORD>(kMaxColors) ? kMaxColors : static_cast<int>(header->biClrUsed);
  }
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Not through the virtual Create: while the base is being constructed no
// override of a derived class can run, and the blank image must not depend
// on which one would.
CDIB::CDIB() { MakeBlank(16, 16); }

CDIB::~CDIB() { Release(); }

void CDIB::Release() {
  delete[] reinterpret_cast<BYTE*>(m_pInfo);
  FreeBits(m_pBits, m_nBitsSize);
  m_pInfo = nullptr;
  m_pBits = nullptr;
  m_nBitsSize = 0;
}

void CDIB::Serialize(CArchive&) {}

BOOL CDIB::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(m_szFailure, sizeof m_szFailure, format, args);
  va_end(args);
  return 0;
}

BOOL CDIB::Create(int width, int height) { return MakeBlank(width, height); }

BOOL CDIB::MakeBlank(int width, int height) {
  Release();
  m_szFailure[0] = '\0';

  auto info = AllocateInfoBlockToFill();
  if (!info) return Fail("no memory for the header block");

  // Counted in 64 bits: a size that does not fit in memory's range cannot be
  // allocated, the same outcome as memory running out.
  const std::int64_t rowLength = (static_cast<std::int64_t>(width) + 3) & ~std::int64_t{3};
  const std::int64_t size = rowLength * height;
  if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max()) {
    return Fail("%d x %d pixels do not fit in memory's range", width, height);
  }
  if (!FitsInMemory(static_cast<std::uint64_t>(size))) return 0;
  auto bits = AllocateBits(static_cast<std::size_t>(size));
  if (!bits) return Fail("no memory for %" PRId64 " bytes of pixels", size);

  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.get());
  header->biSize = kWindowsHeaderSize;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 8;
  header->biCompression = BI_RGB;
  header->biSizeImage = 0;
  header->biXPelsPerMeter = 0;
  header->biYPelsPerMeter = 0;
  header->biClrUsed = 0;
  header->biClrImportant = 0;

  RGBQUAD* table = ColorTable(info.get());
  for (int i = 0; i < kMaxColors; ++i) {
    const auto level = static_cast<BYTE>(i);
    table[i] = RGBQUAD{level, level, level, 0};
  }
  std::memset(bits.get(), 0, static_cast<std::size_t>(size));

  m_pInfo = reinterpret_cast<BITMAPINFO*>(info.release());
  m_pBits = bits.release();
  m_nBitsSize = static_cast<std::size_t>(size);
  return 1;
}

BOOL CDIB::Load(CFile* file) {
  m_szFailure[0] = '\0';
  if (file == nullptr) return Fail("no file");
  // Every offset counts from where the bitmap starts in the file.
  const std::uint64_t start = file->GetPosition();
  // A file not in memory yet, as the first look at a folder finds it on
  // disk, comes in with one request of the kernel's for the headers and the
  // first pixels together; read header by header, the headers take a wait
  // of their own and the pixels' view several more.
  file->ReadAhead(start, std::numeric_limits<std::size_t>::max());

  BITMAPFILEHEADER fileHeader;
  if (file->Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader) return Fail("file ends inside the file header");
  if (fileHeader.bfType != kBitmapType) {
    return Fail("file type 0x%04X is not BM", static_cast<unsigned>(fileHeader.bfType));
  }

  // Read at the Windows header's length before the kind is known.
  BITMAPINFOHEADER header;
  if (file->Read(&header, sizeof header) != sizeof header) return Fail("file ends inside the information header");

  bool core = false;
  if (header.biSize == kCoreHeaderSize) {
    core = true;
    file->Seek(static_cast<LONG>(start + kFileHeaderSize), CFile::begin);
    BITMAPCOREHEADER coreHeader;
    if (file->Read(&coreHeader, sizeof coreHeader) != sizeof coreHeader) {
      return Fail("file ends inside the OS/2 header");
    }
    header = BITMAPINFOHEADER{};
    header.biSize = kWindowsHeaderSize;
    header.biWidth = coreHeader.bcWidth;
    header.biHeight = coreHeader.bcHeight;
    header.biPlanes = coreHeader.bcPlanes;
    header.biBitCount = coreHeader.bcBitCount;
  } else if (header.biSize != kWindowsHeaderSize) {
    return Fail("header size %u is neither 40 (Windows) nor 12 (OS/2)", static_cast<unsigned>(header.biSize));
  }

  const int numColors = DIBNumColors(&header);
  const DWORD bitsSize = fileHeader.bfSize - fileHeader.bfOffBits;

  auto info = AllocateInfoBlock();
  if (!info) return Fail("no memory for the header block");
  std::memcpy(info.get(), &header, sizeof header);

  RGBQUAD* table = ColorTable(info.get());
  if (!core) {
    const UINT tableSize = static_cast<UINT>(numColors) * sizeof(RGBQUAD);
    const UINT got = file->Read(table, tableSize);
    if (got != tableSize) return Fail("file ends %u bytes into a colour table of %u", got, tableSize);
  } else {
    for (int i = 0; i < numColors; ++i) {
      RGBTRIPLE triple;
      if (file->Read(&triple, sizeof triple) != sizeof triple) {
        return Fail("file ends at colour %d of an OS/2 colour table of %d", i, numColors);
      }
      table[i] = RGBQUAD{triple.rgbtBlue, triple.rgbtGreen, triple.rgbtRed, 0};
    }
  }

  // With bfSize below bfOffBits the difference wraps to a size that a 64-bit
  // system may well grant; such a file has no pixel data at all.
  if (fileHeader.bfSize < fileHeader.bfOffBits) {
    return Fail("bfSize %u is below bfOffBits %u", static_cast<unsigned>(fileHeader.bfSize),
                static_cast<unsigned>(fileHeader.bfOffBits));
  }
  // A position past what 32 bits can name cannot be sought; counting it in
  // 32 bits would wrap and read some other part of the file as pixels.
  const std::uint64_t bitsPosition = start + fileHeader.bfOffBits;
  const bool nameable = bitsPosition <= std::numeric_limits<DWORD>::max();
  // Decided before a byte of the pixels is read, and on what the load
  // really holds: a picture declared larger than what the system can give
  // would otherwise take the machine's memory (or the process) down with
  // it, however little the file really holds; a mapped picture holds only
  // its view, whose pages the system takes back as it needs.
  BitsBlock bits = nameable ? MapBits(file, bitsPosition, bitsSize) : BitsBlock(nullptr, BitsDeleter{bitsSize});
  if (bits && !FitsInMemory(bitsSize, TRUE)) return 0;
  if (!bits) {
    if (!FitsInMemory(bitsSize)) return 0;
    bits = AllocateBits(bitsSize);
    if (!bits) return Fail("no memory for %u bytes of pixels", static_cast<unsigned>(bitsSize));
    if (!nameable) return Fail("pixels at %" PRIu64 " lie past what a 32-bit position names", bitsPosition);
    file->Seek(static_cast<LONG>(static_cast<DWORD>(bitsPosition)), CFile::begin);
    const UINT got = file->Read(bits.get(), bitsSize);
    if (got != bitsSize) {
      return Fail("file ends %u bytes into the pixels, of %u", got, static_cast<unsigned>(bitsSize));
    }
  }

  Release();
  m_pInfo = reinterpret_cast<BITMAPINFO*>(info.release());
  m_pBits = bits.release();
  m_nBitsSize = bitsSize;
  return 1;
}

BOOL CDIB::FitsInMemory(std::uint64_t size, BOOL mapped) {
  if (size < kLargeBlock) return 1;
  const MemoryRoom room = MemoryAvailable();
  const std::uint64_t available = std::min({room.memory, room.data, room.addressSpace});
  // What drawing the picture allocates comes on top of it.
  const std::uint64_t draw = StretchDIBitsWorkingMemory(static_cast<std::size_t>(size));
  if (mapped) {
    // The view stands in the address space already and its pages are the
    // file's: only the draw takes new memory.
    if (draw <= available) return 1;
    return Fail("drawing the mapped pixels takes %" PRIu64 " bytes, more than the %" PRIu64
                " the system can give", draw, available);
  }
  const std::uint64_t footprint = size > SIZE_MAX ? UINT64_MAX : BlockFootprint(static_cast<std::size_t>(size));
  const std::uint64_t left = available > draw ? available - draw : 0;
  if (footprint != 0 && footprint <= left) return 1;
  return Fail("the pixels take %" PRIu64 " bytes, more than the %" PRIu64 " the system can give", size, left);
}

int CDIB::Draw(CDC* dc, int x, int y, int width, int height) {
  if (m_pInfo == nullptr || m_pBits == nullptr) return Fail("no image");
  const std::int64_t imageWidth = m_pInfo->bmiHeader.biWidth;
  // A top-down image (negative height) is as tall as the size of its height.
  // No buffer holds 2^31 rows, so the one height beyond int's range can
  // stand at the largest int without changing what is drawn.
  std::int64_t imageHeight = m_pInfo->bmiHeader.biHeight;
  if (imageHeight < 0) imageHeight = -imageHeight;
  if (imageHeight > std::numeric_limits<int>::max()) imageHeight = std::numeric_limits<int>::max();
  const int w = static_cast<int>(imageWidth);
  const int h = static_cast<int>(imageHeight);

  int destWidth = width;
  int destHeight = height;
  if (width >= imageWidth && height >= imageHeight) {
    destWidth = w;
    destHeight = h;
  }
  m_szFailure[0] = '\0';
  const int lines = ::StretchDIBits(dc != nullptr ? dc->GetSafeHdc() : nullptr, x, y, destWidth, destHeight, 0, 0, w,
                                    h, m_pBits, m_pInfo, DIB_RGB_COLORS, SRCCOPY, m_nBitsSize);
  // Another program cut the file short under the mapped pixels: what was
  // drawn from past the new end is not the picture.
  if (IsCutShort()) return Fail("the file was cut short while it was drawn");
  if (lines == 0) return Fail("%s", StretchDIBitsFailure());
  return lines;
}

BOOL CDIB::IsCutShort() const { return m_nBitsSize >= kLargeBlock && FileViewCut(m_pBits) ? TRUE : FALSE; }

int CDIB::GetWidth() const { return m_pInfo != nullptr ? m_pInfo->bmiHeader.biWidth : 0; }

int CDIB::GetHeight() const { return m_pInfo != nullptr ? m_pInfo->bmiHeader.biHeight : 0; }

int CDIB::GetNumColors() const { return m_pInfo != nullptr ? DIBNumColors(&m_pInfo->bmiHeader) : 0; }

namespace {

void FreeBits(BYTE* bits, std::size_t size) {
  if (bits == nullptr) return;
  if (size >= kLargeBlock) {
    VirtualFree(bits, 0, MEM_RELEASE);
  } else {
    delete[] bits;
  }
}

}  // namespace
