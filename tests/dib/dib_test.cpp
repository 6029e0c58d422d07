// CDIB: the blank image, the BMP reader and its refusals, drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alloc_control.h"
#include "bmp_builder.h"
#include "dib/CDIB.h"
#include "framework/CDC.h"
#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "winapi/gdi/gdi.h"

using namespace dibtest;

namespace {

// The colour table lies in the same block as the header, straight after its 40 bytes. The step is
// sizeof(BITMAPINFOHEADER), not biSize, so m_pInfo must not be null and must hold a Windows
// header. Tests index up to 255 even when fewer colours were read, which relies on the block
// having room for 256 entries.
const RGBQUAD* Colours(const CDIB& dib) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib.m_pInfo) + sizeof(BITMAPINFOHEADER));
}

// Packs a colour as 0x00RRGGBB, the form in which the test surfaces hold their pixels. Red 1,
// green 2, blue 3 gives 0x00010203; rgbReserved is dropped.
std::uint32_t PixelOf(const RGBQUAD& c) {
  return (std::uint32_t{c.rgbRed} << 16) | (std::uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
}

// Compares rgbReserved as well, unlike PixelOf. A test whose source colours may carry a reserved
// byte that the image does not keep has to clear it in the expected value first.
bool QuadEq(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

// Whether `dib` is the 16 x 16 blank image that every new object holds.
::testing::AssertionResult IsBlank16(const CDIB& dib) {
  // Must come first: a failed allocation leaves both pointers null, and all the checks below read
  // through them.
  if (dib.m_pInfo == nullptr || dib.m_pBits == nullptr) return ::testing::AssertionFailure() << "no image";
  const BITMAPINFOHEADER& h = dib.m_pInfo->bmiHeader;
  // biSizeImage and biClrUsed are expected to be 0, so the 256 colours follow from the 8-bit depth
  // and not from a stored count.
  if (h.biSize != 40 || h.biWidth != 16 || h.biHeight != 16 || h.biPlanes != 1 || h.biBitCount != 8 ||
      h.biCompression != 0 || h.biSizeImage != 0 || h.biXPelsPerMeter != 0 || h.biYPelsPerMeter != 0 ||
      h.biClrUsed != 0 || h.biClrImportant != 0) {
    return ::testing::AssertionFailure() << "header is not the blank one: " << h.biWidth << "x" << h.biHeight << "x"
                                         << h.biBitCount;
  }
  // Entry i is the grey of level i: blue, green and red all equal i, and the reserved byte is 0.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<BYTE>(i);
    if (!QuadEq(Colours(dib)[i], RGBQUAD{v, v, v, 0})) return ::testing::AssertionFailure() << "colour " << i;
  }
  // 16 pixels of one byte make a row of 16 bytes, already a multiple of 4, and 16 such rows make
  // 256. The size is checked before the loop so that the loop cannot run past a shorter buffer.
  if (dib.GetBitsSize() != 256) return ::testing::AssertionFailure() << "buffer of " << dib.GetBitsSize();
  for (int i = 0; i < 256; ++i) {
    if (dib.m_pBits[i] != 0) return ::testing::AssertionFailure() << "pixel byte " << i;
  }
  return ::testing::AssertionSuccess();
}

// The MemoryFile ends with this call, so a test that needs the recorded requests, the final
// position or an injected read error builds its own. What Load throws passes through.
BOOL LoadBytes(CDIB& dib, const Bytes& bytes) {
  MemoryFile file(bytes);
  return dib.Load(&file);
}

}  // namespace

// ---------------------------------------------------------------------------
// The blank image

TEST(CDIBCreate, NewObjectHoldsSixteenBySixteenGreyRamp) {
  CDIB dib;
  EXPECT_TRUE(IsBlank16(dib));
  EXPECT_EQ(dib.GetWidth(), 16);
  EXPECT_EQ(dib.GetHeight(), 16);
  EXPECT_EQ(dib.GetNumColors(), 256);
}

TEST(CDIBCreate, RowsAreRoundedUpToWholeWords) {
  struct Case {
    int width, height;
    std::size_t bytes;
  };
  // Rows are padded to multiples of 4 bytes: 5 pixels take 8 bytes, and 3 rows of them 24. A side
  // of 0 is no error: Create still answers 1 and the buffer has size 0.
  const Case cases[] = {{5, 3, 24}, {8, 3, 24}, {1, 1, 4}, {4, 1, 4}, {0, 7, 0}, {7, 0, 0}};
  for (const Case& c : cases) {
    CDIB dib;
    ASSERT_EQ(dib.Create(c.width, c.height), 1) << c.width << "x" << c.height;
    EXPECT_EQ(dib.GetBitsSize(), c.bytes) << c.width << "x" << c.height;
    EXPECT_EQ(dib.GetWidth(), c.width);
    EXPECT_EQ(dib.GetHeight(), c.height);
    // ASSERT rather than EXPECT, so the first wrong byte ends the test instead of reporting one
    // failure per byte.
    for (std::size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(dib.m_pBits[i], 0);
  }
}

TEST(CDIBCreate, ReplacesALoadedImage) {
  CDIB dib;
  // The loaded image differs from the blank one in sides, depth and buffer size (2 rows of 12
  // bytes, 24 in all), so Create has to rebuild the header, the grey ramp and the buffer for
  // IsBlank16 to pass.
  ASSERT_EQ(LoadBytes(dib, BuildBmp({.width = 3, .height = 2, .bitCount = 24})), 1);
  ASSERT_EQ(dib.Create(16, 16), 1);
  EXPECT_TRUE(IsBlank16(dib));
}

TEST(CDIBCreate, OutOfMemoryLeavesNoImage) {
  // The first array allocation is the header block, the second the pixels.
  for (int failing : {1, 2}) {
    CDIB dib;
    // Counted after construction, so the two blocks of the blank image are included. That is why
    // the count expected below is two lower.
    const std::size_t before = LiveArrayBlocks();
    {
      // The inner scope confines the injected failure to Create; it is over before the surface and
      // the device context are made.
      FailArrayAllocation fail(failing);
      EXPECT_EQ(dib.Create(16, 16), 0);
      EXPECT_TRUE(fail.Triggered());
    }
    EXPECT_EQ(dib.m_pInfo, nullptr);
    EXPECT_EQ(dib.m_pBits, nullptr);
    // When the second allocation fails, the header block just obtained has to go as well. If it
    // leaked, the count would be before - 1.
    EXPECT_EQ(LiveArrayBlocks(), before - 2) << "the old image and any new block are released";
    // An object without an image answers zeros and draws nothing.
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.GetNumColors(), 0);
    std::vector<std::uint32_t> pixels(16, 0);
    // A 4 x 4 surface whose rows are 4 pixels apart. The context is a working one, so the 0 from
    // Draw comes from the missing image and not from a bad target.
    HDC hdc = CreateSurfaceDC(PixelSurface{pixels.data(), 4, 4, 4});
    CDC dc(hdc);
    EXPECT_EQ(dib.Draw(&dc, 0, 0, 4, 4), 0);
    DeleteDC(hdc);
  }
}

TEST(CDIBCreate, ConstructorSurvivesOutOfMemory) {
  // Set up before the object exists, so that the failure strikes inside the constructor. A
  // constructor has no return value to report it with: the object comes to life without an image,
  // and nothing is thrown.
  FailArrayAllocation fail(1);
  CDIB dib;
  EXPECT_TRUE(fail.Triggered());
  EXPECT_EQ(dib.m_pInfo, nullptr);
  EXPECT_EQ(dib.GetNumColors(), 0);
}

TEST(CDIBRuntimeClass, IsCreatableByClassAsSchemaZero) {
  const CRuntimeClass* cls = RUNTIME_CLASS(CDIB);
  EXPECT_STREQ(cls->m_lpszClassName, "CDIB");
  // In MFC, 0xFFFF is the schema of a class that is not serializable, so 0 is a real schema number
  // and not the absence of one.
  EXPECT_EQ(cls->m_wSchema, 0u);
  EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CObject));
  EXPECT_EQ(cls->m_nObjectSize, int(sizeof(CDIB)));
  // CreateObject hands over a heap object that the caller owns. Deleting it below through the
  // CObject pointer needs the virtual destructor of CObject to reach the one of CDIB.
  CObject* object = cls->CreateObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRuntimeClass(), cls);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_TRUE(IsBlank16(*static_cast<CDIB*>(object)));
  delete object;
}

// ---------------------------------------------------------------------------
// Reading

TEST(CDIBLoad, WindowsHeaderGoesIntoTheBlockUnchanged) {
  // The values are odd on purpose: 3 planes, a size of 77 that does not match the pixels, a
  // negative resolution. A reader that corrected or recomputed a field would fail the byte
  // comparison below.
  const BmpRecipe recipe{.width = 3, .height = 2, .planes = 3, .bitCount = 8, .compression = BI_RLE8, .sizeImage = 77,
                     .xPelsPerMeter = 2835, .yPelsPerMeter = -5, .clrUsed = 4, .clrImportant = 9,
                     .colours = DistinctColours(4)};
  const Bytes bytes = BuildBmp(recipe);
  CDIB dib;
  ASSERT_EQ(LoadBytes(dib, bytes), 1);
  // The information header starts at byte 14, after the file header, and is 40 bytes long.
  EXPECT_EQ(std::memcmp(dib.m_pInfo, bytes.data() + 14, 40), 0);
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetHeight(), 2);
  EXPECT_EQ(dib.GetNumColors(), 4);
  // The recipe names no pixels, so BuildBmp wrote the default ones. Although the header says
  // BI_RLE8, the bytes are expected exactly as they stand in the file: Load does not decode them.
  const Bytes pixels = DefaultPixels(recipe);
  ASSERT_EQ(dib.GetBitsSize(), pixels.size());
  EXPECT_EQ(std::memcmp(dib.m_pBits, pixels.data(), pixels.size()), 0);
}

TEST(CDIBLoad, AcceptsWhateverTheDrawCallIsToJudge) {
  // Width, height, planes, bit count and compression are not the reader's concern.
  const BmpRecipe recipes[] = {
      {.width = -7, .height = 3, .bitCount = 24, .pixels = Bytes(12)},
      {.width = 100000, .height = 100000, .bitCount = 1, .colours = DistinctColours(2), .pixels = Bytes(4)},
      {.width = 2, .height = INT32_MIN, .bitCount = 8, .colours = DistinctColours(256), .pixels = Bytes(8)},
      {.width = 2, .height = 2, .planes = 0, .bitCount = 3, .pixels = Bytes(8)},
      {.width = 2, .height = 2, .bitCount = 32, .compression = 99, .pixels = Bytes(16)},
  };
  // The buffer size comes from the file's offsets and not from the sides, so the 100000 x 100000
  // recipe loads with 4 bytes of pixels. A height of INT32_MIN has no positive counterpart in 32
  // bits, so it has to pass through without being negated.
  for (const BmpRecipe& recipe : recipes) {
    CDIB dib;
    ASSERT_EQ(LoadBytes(dib, BuildBmp(recipe)), 1) << recipe.width << "x" << recipe.height << "x" << recipe.bitCount;
    EXPECT_EQ(dib.GetWidth(), recipe.width);
    EXPECT_EQ(dib.GetHeight(), recipe.height);
    EXPECT_EQ(dib.m_pInfo->bmiHeader.biBitCount, recipe.bitCount);
    EXPECT_EQ(dib.m_pInfo->bmiHeader.biCompression, recipe.compression);
  }
}

// A file refused leaves the image the object had: here the blank one.
struct Refusal {
  // Also becomes the test's name once everything but letters and digits is removed, so two entries
  // must still differ after that.
  const char* what;
  // The whole file as Load sees it, file header included.
  Bytes bytes;
  const char* reason;  // what the object says went wrong
};

// GoogleTest finds this overload by argument type and prints the short description in place of the
// raw contents of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class CDIBRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CDIBRefusal, KeepsThePreviousImage) {
  CDIB dib;
  // The pointers are kept as well as the contents. A Load that freed the old image and then
  // rebuilt an equal blank one would pass IsBlank16 but could fail here, so the old blocks must
  // stay until the new image is complete.
  const BITMAPINFO* info = dib.m_pInfo;
  const BYTE* bits = dib.m_pBits;
  const std::size_t before = LiveArrayBlocks();
  EXPECT_EQ(LoadBytes(dib, GetParam().bytes), 0);
  EXPECT_STREQ(dib.GetFailureReason(), GetParam().reason);
  EXPECT_EQ(dib.m_pInfo, info);
  EXPECT_EQ(dib.m_pBits, bits);
  EXPECT_TRUE(IsBlank16(dib));
  EXPECT_EQ(LiveArrayBlocks(), before) << "blocks of the refused file are released";
}

// Overwrites the first field after the 14-byte file header and nothing else. The file is otherwise
// well formed, so the refusal rests on the size field alone.
Bytes WithHeaderSize(DWORD size) {
  Bytes b = BuildBmp({});
  Poke<DWORD>(b, 14, size);
  return b;
}

// Takes its bytes by value, so the caller's copy stays whole and can be cut again at another
// length. A length beyond the end would pad with zeros instead of cutting.
Bytes Truncated(Bytes b, std::size_t length) {
  b.resize(length);
  return b;
}

std::vector<Refusal> Refusals() {
  // Laid out as 14 + 40 bytes of headers, 256 colours of 4 bytes and 2 rows of 4 bytes. The table
  // therefore spans bytes 54 to 1077 and the pixels are the last 8.
  const Bytes windows8 = BuildBmp({.width = 2, .height = 2, .bitCount = 8, .colours = DistinctColours(256)});
  const Bytes core4 = BuildBmp({.core = true, .width = 4, .height = 4, .bitCount = 4, .colours = DistinctColours(16)});
  // The two letters are swapped. Read as a little-endian word, 'M' (0x4D) then 'B' (0x42) gives
  // 0x424D, the number quoted in the reason; a proper file gives 0x4D42.
  Bytes notBm = windows8;
  notBm[0] = 'M';
  notBm[1] = 'B';
  // The 36-byte OS/2 file is complete (14 + 12 + 2 * 3 + 4) but still refused: 40 bytes are wanted
  // after the file header, and only 22 follow. An OS/2 colour takes 3 bytes, so a cut at 26 + 15 *
  // 3 + 2 leaves colour 15 one byte short, whereas a Windows table is measured as a whole: 255 * 4
  // = 1020 of 1024. In the last entry the size is still the difference of the two fields, 16,
  // though both lie far past the end.
  return {
      {"empty file", Bytes{}, "file ends inside the file header"},
      {"shorter than a file header", Truncated(windows8, 13), "file ends inside the file header"},
      {"not BM", notBm, "file type 0x424D is not BM"},
      {"information header cut short", Truncated(windows8, 14 + 39), "file ends inside the information header"},
      {"header size 108", WithHeaderSize(108), "header size 108 is neither 40 (Windows) nor 12 (OS/2)"},
      {"header size 124", WithHeaderSize(124), "header size 124 is neither 40 (Windows) nor 12 (OS/2)"},
      {"OS/2 2.x header size 64", WithHeaderSize(64), "header size 64 is neither 40 (Windows) nor 12 (OS/2)"},
      {"header size 0", WithHeaderSize(0), "header size 0 is neither 40 (Windows) nor 12 (OS/2)"},
      {"OS/2 1x1 1-bit file of 36 bytes",
       BuildBmp({.core = true, .width = 1, .height = 1, .bitCount = 1, .colours = DistinctColours(2)}),
       "file ends inside the information header"},
      {"Windows colour table cut short", Truncated(windows8, 54 + 255 * 4),
       "file ends 1020 bytes into a colour table of 1024"},
      {"OS/2 colour table cut short", Truncated(core4, 26 + 15 * 3 + 2),
       "file ends at colour 15 of an OS/2 colour table of 16"},
      {"bfSize smaller than bfOffBits", BuildBmp({.bitCount = 24, .bfSize = 53, .bfOffBits = 54}),
       "bfSize 53 is below bfOffBits 54"},
      {"bfSize larger than the file", BuildBmp({.bitCount = 24, .bfSize = 54 + 16 + 1}),
       "file ends 16 bytes into the pixels, of 17"},
      {"pixel data cut short", Truncated(windows8, windows8.size() - 1), "file ends 7 bytes into the pixels, of 8"},
      {"pixels near the end of what a 32-bit position names, past the file",
       BuildBmp({.bitCount = 24, .bfSize = 0xFFFFFFF0u, .bfOffBits = 0xFFFFFFE0u}),
       "file ends 0 bytes into the pixels, of 16"},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, CDIBRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, and the descriptions hold spaces and slashes. "header
                           // size 108" becomes "headersize108".
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // isalnum is undefined for negative values other than EOF, which a
                             // plain char can have; hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(CDIBLoad, FailedLoadKeepsTheImageLoadedBefore) {
  CDIB dib;
  ASSERT_EQ(LoadBytes(dib, BuildBmp({.width = 3, .height = 2, .bitCount = 24})), 1);
  // The image to be kept is a loaded one this time. Its width of 3 and its 24 bytes tell it apart
  // from the blank image, so falling back to a fresh blank would be noticed.
  const BITMAPINFO* info = dib.m_pInfo;
  const BYTE* bits = dib.m_pBits;
  EXPECT_EQ(LoadBytes(dib, WithHeaderSize(124)), 0);
  EXPECT_EQ(dib.m_pInfo, info);
  EXPECT_EQ(dib.m_pBits, bits);
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetBitsSize(), 2 * RowBytes(3, 24));
}

TEST(CDIBLoad, OutOfMemoryForEitherBlockKeepsThePreviousImage) {
  const Bytes bytes = BuildBmp({.width = 2, .height = 2, .bitCount = 4, .colours = DistinctColours(16)});
  // Failure 1 strikes before Load holds anything new; failure 2 strikes when it holds one new
  // block, which it must release for the count to match.
  for (int failing : {1, 2}) {
    CDIB dib;
    const std::size_t before = LiveArrayBlocks();
    {
      FailArrayAllocation fail(failing);
      // Lack of memory is answered with 0, like a refused file, whereas a read error of the file
      // is thrown.
      EXPECT_EQ(LoadBytes(dib, bytes), 0);
      EXPECT_TRUE(fail.Triggered());
    }
    EXPECT_TRUE(IsBlank16(dib));
    EXPECT_EQ(LiveArrayBlocks(), before);
  }
}

TEST(CDIBLoad, Os2CoreHeaderBecomesAWindowsHeader) {
  std::vector<RGBQUAD> colours = DistinctColours(16);
  const BmpRecipe recipe{.core = true, .width = 64, .height = 48, .planes = 1, .bitCount = 4, .colours = colours};
  CDIB dib;
  ASSERT_EQ(LoadBytes(dib, BuildBmp(recipe)), 1);
  const BITMAPINFOHEADER& h = dib.m_pInfo->bmiHeader;
  // The 12-byte OS/2 header is widened to the 40-byte layout in memory, so code that uses the
  // image, such as Colours, needs to know one layout only.
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(dib.GetWidth(), 64);
  EXPECT_EQ(dib.GetHeight(), 48);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 4);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  // The OS/2 header has no colour count. Storing 0 lets the 4-bit depth stand for 16 colours,
  // which GetNumColors confirms.
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(dib.GetNumColors(), 16);
  for (int i = 0; i < 16; ++i) {
    RGBQUAD expected = colours[i];
    // An OS/2 colour has 3 bytes and no reserved one, so the reader has to supply 0 whatever the
    // source colour held. Without this line QuadEq would compare against a byte that was never in
    // the file.
    expected.rgbReserved = 0;
    EXPECT_TRUE(QuadEq(Colours(dib)[i], expected)) << "entry " << i;
  }
  const Bytes pixels = DefaultPixels(recipe);
  ASSERT_EQ(dib.GetBitsSize(), pixels.size());
  EXPECT_EQ(std::memcmp(dib.m_pBits, pixels.data(), pixels.size()), 0);
}

TEST(CDIBLoad, Os2SidesAreUnsigned) {
  CDIB dib;
  // Read as signed 16-bit numbers these sides would be -1 and -32768, and the negative height
  // would mean a top-down image. The 40 pixel bytes bring the file to 66, past the 54 that Load
  // wants before it looks at the header size.
  ASSERT_EQ(LoadBytes(dib, BuildBmp({.core = true, .width = 0xFFFF, .height = 0x8000, .bitCount = 24,
                                     .pixels = Bytes(40)})),
            1);
  EXPECT_EQ(dib.GetWidth(), 65535);
  EXPECT_EQ(dib.GetHeight(), 32768);
}

// How much of the colour table is read, and where the pixels come from.
struct TableCase {
  WORD bitCount;
  // Unsigned over the full 32 bits. Values such as 0x80000000 would turn negative in an int and
  // slip under an upper limit of 256.
  DWORD clrUsed;
  // Can be larger than `expected`: the pixels start after all of these entries, even those that
  // are not read.
  std::size_t inFile;  // entries the file holds
  int expected;        // entries read and answered by GetNumColors
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.bitCount << " bits, biClrUsed " << c.clrUsed << ", " << c.inFile << " entries in the file";
}

class CDIBColourTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CDIBColourTable, ReadsTheEntriesTheHeaderCallsFor) {
  const TableCase& c = GetParam();
  const std::vector<RGBQUAD> colours = DistinctColours(c.inFile);
  // A gap between table and pixels shows that the pixels come from bfOffBits.
  const BmpRecipe recipe{.width = 3, .height = 2, .bitCount = c.bitCount, .clrUsed = c.clrUsed, .colours = colours,
                     .gap = 6};
  const Bytes bytes = BuildBmp(recipe);
  MemoryFile file(bytes);
  CDIB dib;
  ASSERT_EQ(dib.Load(&file), 1);
  EXPECT_EQ(dib.GetNumColors(), c.expected);

  // Requests: file header, information header, colour table (when there is
  // one), pixels.
  const std::size_t reads = c.expected ? 4 : 3;
  // ASSERT, because the lines below index into the requests and would run past the end of a
  // shorter list.
  ASSERT_EQ(file.requests.size(), reads);
  if (c.expected) {
    EXPECT_EQ(file.requests[2].position, 54u);
    // The request stops at the entries that are kept. With 300 in the file it asks for 1024 bytes,
    // so the 44 surplus colours never reach the 256-entry block.
    EXPECT_EQ(file.requests[2].count, static_cast<UINT>(4 * c.expected));
  }
  const ReadRequest& pixelRead = file.requests.back();
  // Based on inFile, not on expected. With 300 entries the pixels start at 54 + 1200 + 6 = 1260,
  // while reading the table ended at 1078, so Load has to move to bfOffBits and cannot just read
  // on.
  EXPECT_EQ(pixelRead.position, 54 + 4 * c.inFile + 6);
  EXPECT_EQ(pixelRead.count, 2 * RowBytes(3, c.bitCount));

  for (int i = 0; i < c.expected; ++i) EXPECT_TRUE(QuadEq(Colours(dib)[i], colours[i])) << "entry " << i;
  // The room after the entries read holds nothing left over.
  for (int i = c.expected; i < 256; ++i) EXPECT_TRUE(QuadEq(Colours(dib)[i], RGBQUAD{0, 0, 0, 0})) << "entry " << i;
}

// A nonzero biClrUsed wins over the depth: 1 bit with 20 gives 20 and not 2, and 24 bits with 256
// reads a table although such pixels do not need one. With 0, the depths 1, 4 and 8 give 2, 16 and
// 256, and 16 and 24 give none.
INSTANTIATE_TEST_SUITE_P(Counts, CDIBColourTable,
                         ::testing::Values(TableCase{1, 0, 2, 2}, TableCase{4, 0, 16, 16}, TableCase{8, 0, 256, 256},
                                           TableCase{8, 20, 20, 20}, TableCase{1, 20, 20, 20},
                                           TableCase{24, 0, 0, 0}, TableCase{24, 256, 256, 256},
                                           TableCase{16, 0, 0, 0}, TableCase{32, 3, 3, 3},
                                           // More than the block has room for: 256 are read.
                                           TableCase{8, 300, 300, 256}, TableCase{8, 0xFFFFFFFFu, 300, 256},
                                           TableCase{8, 0x80000000u, 256, 256}));

TEST(CDIBNumColors, CountsFromTheHeader) {
  struct Case {
    WORD bitCount;
    DWORD clrUsed;
    int expected;
  };
  // A depth of 2 counts as 0 colours, not 4: without biClrUsed, just 1, 4 and 8 bits imply a table
  // here. The limit of 256 is tested on both sides (256 and 257) and with values whose top bit is
  // clear and set.
  const Case cases[] = {{1, 0, 2},    {4, 0, 16},   {8, 0, 256}, {2, 0, 0},         {16, 0, 0},
                        {24, 0, 0},   {32, 0, 0},   {0, 0, 0},   {8, 20, 20},       {1, 200, 200},
                        {24, 1, 1},   {8, 256, 256}, {8, 257, 256}, {4, 0x7FFFFFFF, 256}, {4, 0xFFFFFFFF, 256}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biBitCount = c.bitCount;
    h.biClrUsed = c.clrUsed;
    EXPECT_EQ(DIBNumColors(&h), c.expected) << c.bitCount << " bits, biClrUsed " << c.clrUsed;
  }
}

TEST(CDIBLoad, BytesPastBfSizeAreNotRead) {
  const BmpRecipe recipe{.width = 2, .height = 2, .bitCount = 24};
  Bytes bytes = BuildBmp(recipe);
  const std::size_t bfSize = bytes.size();
  // Appended after bfSize was written into the header, so the header still describes the shorter
  // file. A reader that went by the file's length would take in 100 bytes of 0x77.
  bytes.insert(bytes.end(), 100, BYTE{0x77});
  MemoryFile file(bytes);
  CDIB dib;
  ASSERT_EQ(dib.Load(&file), 1);
  EXPECT_EQ(dib.GetBitsSize(), bfSize - 54);
  EXPECT_EQ(std::memcmp(dib.m_pBits, bytes.data() + 54, bfSize - 54), 0);
  // The file stands where the last read ended.
  EXPECT_EQ(file.GetPosition(), bfSize);
}

TEST(CDIBLoad, OffsetsCountFromWhereTheBitmapStarts) {
  const BmpRecipe recipe{.width = 3, .height = 2, .bitCount = 8, .clrUsed = 5, .colours = DistinctColours(5), .gap = 3};
  const Bytes bitmap = BuildBmp(recipe);
  // 300 bytes before the bitmap and 50 after it, laid out in one block.
  Bytes bytes(300 + bitmap.size() + 50, BYTE{0x99});
  // The filler in front differs from the 0x99 behind, so bytes taken from the wrong side of the
  // bitmap do not pass for its own.
  std::fill_n(bytes.begin(), 300, BYTE{0x42});
  std::copy(bitmap.begin(), bitmap.end(), bytes.begin() + 300);

  // Through the framework's own file object, on a real file.
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "embedded.bin";
  // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
  // flushed and the file is closed before CFile opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  // Load takes the current position as the start of the bitmap. With 5 colours and a gap of 3,
  // bfOffBits is 54 + 20 + 3 = 77, so the pixels are read at 377.
  file.Seek(300, CFile::begin);
  CDIB dib;
  ASSERT_EQ(dib.Load(&file), 1);
  EXPECT_EQ(dib.GetNumColors(), 5);
  EXPECT_TRUE(QuadEq(Colours(dib)[4], DistinctColours(5)[4]));
  const Bytes pixels = DefaultPixels(recipe);
  ASSERT_EQ(dib.GetBitsSize(), pixels.size());
  EXPECT_EQ(std::memcmp(dib.m_pBits, pixels.data(), pixels.size()), 0);
  // The 50 bytes behind the bitmap are left unread, so a caller could go on from here with
  // whatever follows.
  EXPECT_EQ(file.GetPosition(), 300 + bitmap.size());
  file.Close();
  std::filesystem::remove(path);
}

// A bitmap that starts inside a file names its pixels from where it starts:
// the last position that 32 bits name is read from, the next one is refused
// rather than read as position 0. The file is sparse: 4 GiB that take no disk.
TEST(CDIBLoad, PixelsAtTheLastThirtyTwoBitPositionLoadAndPastItAreRefused) {
  // Chosen so that the two starts fall on either side of the limit: 0xFFFFFFE0 + 31 is 0xFFFFFFFF,
  // and with 32 the sum is 0x100000000, that is 4294967296.
  constexpr DWORD kOffBits = 0xFFFFFFE0u;
  // Cut back to the two headers. The pixels are written separately below, at their far position.
  const Bytes header = Truncated(BuildBmp({.bitCount = 24, .bfSize = kOffBits + 16, .bfOffBits = kOffBits}), 54);
  const Bytes marker = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const std::uint64_t start : {std::uint64_t{31}, std::uint64_t{32}}) {
    SCOPED_TRACE(start);
    // Added in 64 bits because start is 64 bits wide; in 32 bits the second sum would wrap to 0
    // and hide the case under test.
    const std::uint64_t pixelsAt = start + kOffBits;
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "far.bmp";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      // Position 0, which a position counted in 32 bits would wrap to.
      out.write("wrapped around!!", 16);
      // Seeking past the end and then writing leaves a hole, which a file system with sparse files
      // does not store.
      out.seekp(static_cast<std::streamoff>(start));
      out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
      out.seekp(static_cast<std::streamoff>(pixelsAt));
      out.write(reinterpret_cast<const char*>(marker.data()), std::streamsize(marker.size()));
      ASSERT_TRUE(out.good()) << "no room for a sparse file of 4 GiB";
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
    file.Seek(static_cast<LONG>(start), CFile::begin);
    CDIB dib;
    // The result is kept and judged later, so that the large file is closed and removed before a
    // failed ASSERT can leave the test.
    const BOOL loaded = dib.Load(&file);
    file.Close();
    std::filesystem::remove(path);
    if (pixelsAt <= 0xFFFFFFFFu) {
      ASSERT_EQ(loaded, 1) << dib.GetFailureReason();
      ASSERT_EQ(dib.GetBitsSize(), marker.size());
      EXPECT_EQ(std::memcmp(dib.m_pBits, marker.data(), marker.size()), 0);
    } else {
      EXPECT_EQ(loaded, 0);
      EXPECT_STREQ(dib.GetFailureReason(), "pixels at 4294967296 lie past what a 32-bit position names");
      EXPECT_TRUE(IsBlank16(dib)) << "the image before stays";
    }
  }
}

TEST(CDIBLoad, EmptyPixelDataLoads) {
  CDIB dib;
  // bfSize equals bfOffBits, both 54, so there are 0 bytes to read. The buffer must still not be
  // null, because a null m_pBits is how an object without an image looks.
  ASSERT_EQ(LoadBytes(dib, BuildBmp({.bitCount = 24, .pixels = Bytes(), .bfSize = 54})), 1);
  EXPECT_EQ(dib.GetBitsSize(), 0u);
  EXPECT_NE(dib.m_pBits, nullptr);
}

// An input error of the file passes through Load, whichever read it hits.
TEST(CDIBLoad, FileErrorsPassThroughAndReleaseNewBlocks) {
  const Bytes files[] = {
      BuildBmp({.width = 2, .height = 2, .bitCount = 8, .clrUsed = 3, .colours = DistinctColours(3)}),
      BuildBmp({.core = true, .width = 4, .height = 4, .bitCount = 4, .colours = DistinctColours(16)}),
  };
  for (const Bytes& bytes : files) {
    MemoryFile probe(bytes);
    CDIB reference;
    ASSERT_EQ(reference.Load(&probe), 1);
    // A clean run counts the reads first, since the two header formats need not take the same
    // number. The loop then makes each of them fail in turn.
    const int reads = static_cast<int>(probe.requests.size());
    for (int failing = 1; failing <= reads; ++failing) {
      CDIB dib;
      MemoryFile file(bytes);
      file.failOnRead = failing;
      const std::size_t before = LiveArrayBlocks();
      bool raised = false;
      try {
        dib.Load(&file);
      } catch (CFileException* e) {
        raised = true;
        EXPECT_EQ(e->m_cause, CFileException::hardIO);
        // Framework exceptions are caught by pointer, and the handler that does not rethrow has to
        // dispose of them with Delete.
        e->Delete();
      }
      EXPECT_TRUE(raised) << "read " << failing << " of " << reads;
      EXPECT_EQ(LiveArrayBlocks(), before) << "read " << failing;
      EXPECT_TRUE(IsBlank16(dib));
    }
  }
}

// ---------------------------------------------------------------------------
// Fixture files with known pixels, read through CFile and drawn

struct FixtureCase {
  // A file name under PIXDECK_TEST_DATA; the part before the dot also gives the test its name.
  const char* name;
  // The height is signed as in the header, negative for a top-down file. `colours` is what
  // GetNumColors is to answer, 0 for the 24-bit file.
  int width, height, colours;
  std::vector<std::uint32_t> pixels;  // top row first, 0x00RRGGBB
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class CDIBFixture : public ::testing::TestWithParam<FixtureCase> {};

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0,
                        kYellow = 0xFFFF00;
// Colour i of the OS/2 fixture: red 16 * i, green 255 - 16 * i, blue i. Entry 15 is 0x00F00F0F. An
// i above 15 would push red and green out of their bytes.
constexpr std::uint32_t Os2(int i) { return (std::uint32_t(16 * i) << 16) | (std::uint32_t(255 - 16 * i) << 8) | std::uint32_t(i); }
// Fills a surface before drawing and so marks untouched pixels. It must differ from the colours a
// test draws, or a drawn pixel would count as missed.
constexpr std::uint32_t kSentinel = 0x00123456;

TEST_P(CDIBFixture, LoadsAndDrawsItsPixels) {
  const FixtureCase& c = GetParam();
  CFile file;
  CFileException error;
  ASSERT_TRUE(file.Open((std::string(PIXDECK_TEST_DATA) + "/" + c.name).c_str(), CFile::modeRead | CFile::shareDenyNone,
                        &error))
      << "cause " << error.m_cause;
  CDIB dib;
  ASSERT_EQ(dib.Load(&file), 1);
  file.Close();
  EXPECT_EQ(dib.GetWidth(), c.width);
  EXPECT_EQ(dib.GetHeight(), c.height);
  EXPECT_EQ(dib.GetNumColors(), c.colours);

  const int rows = c.height < 0 ? -c.height : c.height;
  // One pixel of margin on each side, so that drawing outside the rectangle shows up as a lost
  // sentinel.
  const int sw = c.width + 2, sh = rows + 2;
  std::vector<std::uint32_t> surface(std::size_t(sw * sh), kSentinel);
  HDC hdc = CreateSurfaceDC(PixelSurface{surface.data(), sw, sh, sw});
  CDC dc(hdc);
  // Draw answers the number of rows, which is positive for a top-down image as well: the file with
  // height -3 gives 3.
  EXPECT_EQ(dib.Draw(&dc, 1, 1, c.width, rows), rows);
  DeleteDC(hdc);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      const bool inside = x >= 1 && x <= c.width && y >= 1 && y <= rows;
      // The image sits at (1, 1), so both coordinates go back by one: surface pixel (1, 1) is
      // c.pixels[0]. The expected rows run from the top for both storage orders, so a bottom-up
      // file drawn upside down fails.
      const std::uint32_t expected = inside ? c.pixels[std::size_t((y - 1) * c.width + (x - 1))] : kSentinel;
      EXPECT_EQ(surface[std::size_t(y * sw + x)], expected) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CDIBFixture,
    ::testing::Values(
        FixtureCase{"pal8_3x2.bmp", 3, 2, 4, {kWhite, kRed, kGreen, kRed, kGreen, kBlue}},
        FixtureCase{"pal1_8x2.bmp", 8, 2, 2,
                    {kYellow, kBlack, kYellow, kBlack, kYellow, kBlack, kYellow, kBlack,  //
                     kYellow, kYellow, kYellow, kYellow, kBlack, kBlack, kBlack, kBlack}},
        FixtureCase{"os2_pal4_4x2.bmp", 4, 2, 16, {Os2(1), Os2(2), Os2(3), Os2(4), Os2(15), Os2(14), Os2(13), Os2(12)}},
        FixtureCase{"rgb24_2x2.bmp", 2, 2, 0, {kBlue, kWhite, kRed, kGreen}},
        FixtureCase{"topdown_pal8_2x3.bmp", 2, -3, 3, {kRed, kGreen, kGreen, kBlue, kBlue, kRed}}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
      std::string name;
      // Stops at the dot and drops the underscore, so "pal8_3x2.bmp" becomes "pal83x2".
      for (const char* p = info.param.name; *p && *p != '.'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// ---------------------------------------------------------------------------
// Drawing: where the image lands

class CDIBDraw : public ::testing::Test {
 protected:
  // A row of 4 pixels at 8 bits is 4 bytes and needs no padding, so the pixel values can run on
  // from one row to the next.
  static constexpr int kW = 4, kH = 3;  // the image
  static constexpr int kSurfaceW = 10, kSurfaceH = 8;

  void SetUp() override {
    // Filled before the context is created, because the surface is described by a pointer into
    // this vector. Tests may refill it with std::fill but must not resize it, which could move the
    // pixels.
    surface_.assign(std::size_t(kSurfaceW * kSurfaceH), kSentinel);
    hdc_ = CreateSurfaceDC(PixelSurface{surface_.data(), kSurfaceW, kSurfaceH, kSurfaceW});
    dc_.Attach(hdc_);
  }
  void TearDown() override {
    // The wrapper gives up the handle before it is deleted, so dc_ holds none when it is destroyed
    // later.
    dc_.Detach();
    DeleteDC(hdc_);
  }

  // An 8-bit image whose every pixel has its own colour.
  void LoadImage(LONG height) {
    const int rows = height < 0 ? -height : height;
    Bytes pixels(RowBytes(kW, 8) * std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < kW; ++x) pixels[std::size_t(r) * RowBytes(kW, 8) + std::size_t(x)] = BYTE(r * kW + x);
    }
    colours_ = DistinctColours(std::size_t(kW * rows));
    // A failed ASSERT in a helper returns from the helper alone; the test that called it carries
    // on.
    ASSERT_EQ(LoadBytes(dib_, BuildBmp({.width = kW, .height = height, .bitCount = 8,
                                        .clrUsed = DWORD(colours_.size()), .colours = colours_, .pixels = pixels})),
              1);
  }
  // The colour of the image's pixel (x, y) counted from its top, for the
  // bottom-up image.
  std::uint32_t ImagePixel(int x, int y) const { return PixelOf(colours_[std::size_t((kH - 1 - y) * kW + x)]); }
  std::uint32_t At(int x, int y) const { return surface_[std::size_t(y * kSurfaceW + x)]; }
  // Whether exactly the rectangle (x, y, w, h) was drawn into.
  ::testing::AssertionResult TouchedExactly(int left, int top, int w, int h) const {
    for (int y = 0; y < kSurfaceH; ++y) {
      for (int x = 0; x < kSurfaceW; ++x) {
        const bool inside = x >= left && x < left + w && y >= top && y < top + h;
        // True for both kinds of mistake: a pixel inside that still holds the sentinel, and one
        // outside that no longer does. A width and height of 0 therefore demand an untouched
        // surface.
        if (inside == (At(x, y) == kSentinel)) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << (inside ? " not drawn" : " drawn");
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::uint32_t> surface_;
  std::vector<RGBQUAD> colours_;
  HDC hdc_ = nullptr;
  CDC dc_;
  CDIB dib_;
};

TEST_F(CDIBDraw, AtItsOwnSizeWhenTheRectangleFits) {
  LoadImage(kH);
  // An exact fit and a roomier rectangle must give the same picture. The larger one is 9 wide and
  // starts at 2, so it reaches past the 10-pixel surface, while the image itself ends at column 5.
  for (const auto& [w, h] : {std::pair{kW, kH}, std::pair{kW + 5, kH + 4}}) {
    std::fill(surface_.begin(), surface_.end(), kSentinel);
    EXPECT_EQ(dib_.Draw(&dc_, 2, 1, w, h), kH) << w << "x" << h;
    EXPECT_TRUE(TouchedExactly(2, 1, kW, kH)) << w << "x" << h;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) EXPECT_EQ(At(2 + x, 1 + y), ImagePixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(CDIBDraw, StretchedOverTheRectangleWhenEitherSideIsShort) {
  LoadImage(kH);
  struct Case {
    int w, h;
  };
  // One short side is enough to scale both. For 3 x 7 the image is squeezed from 4 to 3 across and
  // at the same time stretched from 3 to 7 down, filling the rectangle.
  for (const Case c : {Case{kW - 1, kH}, Case{kW - 1, kH + 4}, Case{kW + 5, kH - 1}, Case{2, 2}}) {
    std::fill(surface_.begin(), surface_.end(), kSentinel);
    dib_.Draw(&dc_, 1, 1, c.w, c.h);
    EXPECT_TRUE(TouchedExactly(1, 1, c.w, c.h)) << c.w << "x" << c.h;
  }
}

TEST_F(CDIBDraw, SqueezedTheWholeImageIsStillThere) {
  // Every row one colour: squeezed across and stretched down, the top row
  // still lands at the top and the bottom row at the bottom.
  const std::vector<RGBQUAD> rowColours = DistinctColours(kH);
  Bytes pixels(RowBytes(kW, 8) * kH);
  for (int r = 0; r < kH; ++r) {
    for (int x = 0; x < kW; ++x) pixels[std::size_t(r) * RowBytes(kW, 8) + std::size_t(x)] = BYTE(r);
  }
  ASSERT_EQ(LoadBytes(dib_, BuildBmp({.width = kW, .height = kH, .bitCount = 8, .clrUsed = kH,
                                      .colours = rowColours, .pixels = pixels})),
            1);
  // 4 x 3 is drawn as 3 x 6. The first and last of the six rows are checked, which shows that the
  // image was scaled and not cut off.
  dib_.Draw(&dc_, 0, 0, kW - 1, kH + 3);
  EXPECT_TRUE(TouchedExactly(0, 0, kW - 1, kH + 3));
  for (int x = 0; x < kW - 1; ++x) {
    EXPECT_EQ(At(x, 0), PixelOf(rowColours[kH - 1])) << x;  // bottom-up: the last row is the top
    EXPECT_EQ(At(x, kH + 2), PixelOf(rowColours[0])) << x;
  }
}

TEST_F(CDIBDraw, TopDownImageIsUprightAtItsRealHeight) {
  LoadImage(-kH);
  EXPECT_EQ(dib_.GetHeight(), -kH);
  // Rows are stored top first: row r of the buffer is row r of the picture.
  EXPECT_EQ(dib_.Draw(&dc_, 1, 2, kW, kH), kH);
  EXPECT_TRUE(TouchedExactly(1, 2, kW, kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) EXPECT_EQ(At(1 + x, 2 + y), PixelOf(colours_[std::size_t(y * kW + x)])) << x << "," << y;
  }
  // A rectangle lower than the real height squeezes it.
  std::fill(surface_.begin(), surface_.end(), kSentinel);
  // The width fits and the height of 2 is below the real 3, so the image is scaled. Comparing with
  // the stored height of -3 instead would make the rectangle look tall enough.
  dib_.Draw(&dc_, 0, 0, kW + 2, kH - 1);
  EXPECT_TRUE(TouchedExactly(0, 0, kW + 2, kH - 1));
}

TEST_F(CDIBDraw, NullDeviceContextDrawsNothing) {
  LoadImage(kH);
  EXPECT_EQ(dib_.Draw(nullptr, 0, 0, kW, kH), 0);
  EXPECT_TRUE(TouchedExactly(0, 0, 0, 0));
}

// A picture of a megabyte or more lives in a block of its own from the
// system rather than the heap; it must hold the file's bytes just the same
// and be given back when the next picture replaces it.
TEST(CDIBLoad, LargePictureHoldsTheFileBytesAndIsReplaced) {
  BmpRecipe large;
  large.width = 1200;
  large.height = 1000;
  large.colours = DistinctColours(256);
  const Bytes largeBytes = BuildBmp(large);
  const Bytes expected = DefaultPixels(large);
  // Guards the premise of the test: 1200 * 1000 bytes is 1,200,000, above the 1,048,576 of a
  // megabyte. Should the default depth of the recipe change, this fails instead of quietly testing
  // a small block.
  ASSERT_GE(expected.size(), std::size_t{1} << 20);

  CDIB dib;
  MemoryFile first(largeBytes);
  ASSERT_EQ(dib.Load(&first), 1);
  ASSERT_EQ(dib.GetBitsSize(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dib.m_pBits));

  BmpRecipe small;
  small.colours = DistinctColours(256);
  MemoryFile second(BuildBmp(small));
  // Loads into the same object, so the large block is replaced by a small one and the release has
  // to match the way the block was obtained.
  ASSERT_EQ(dib.Load(&second), 1);
  EXPECT_EQ(dib.GetWidth(), 2);
  EXPECT_EQ(dib.GetBitsSize(), DefaultPixels(small).size());
}
