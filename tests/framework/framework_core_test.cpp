// The framework's core: run-time classes, exceptions, files, graphics
// wrappers and strings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "framework/CBrush.h"
#include "framework/CDC.h"
#include "framework/CException.h"
#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "framework/CGdiObject.h"
#include "framework/CObject.h"
#include "framework/CPalette.h"
#include "framework/CString.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Run-time classes

class CShape : public CObject {
  // Gives the class a run-time record but no way to create objects, so there is a class that can
  // be asked about and not built. CSquare derives from it, which makes a chain of three records:
  // CSquare, CShape, CObject.
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
 public:
  // Set by the constructor, so reading 7 back from an object made by class shows that CreateObject
  // ran the constructor and did not merely hand out storage.
  int side = 7;
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CHuge : public CObject {
  DECLARE_SERIAL(CHuge)
 public:
  // Throws what a failed allocation throws, so running out of memory can be tested without using
  // it up. CreateObject has to turn this into a null answer; an exception that got out would fail
  // the test.
  CHuge() { throw std::bad_alloc(); }
};
IMPLEMENT_SERIAL(CHuge, CObject, 2)

TEST(CRuntimeClass, RootRecord) {
  const CRuntimeClass* root = RUNTIME_CLASS(CObject);
  EXPECT_STREQ(root->m_lpszClassName, "CObject");
  EXPECT_EQ(root->m_pBaseClass, nullptr);
  EXPECT_EQ(root->CreateObject(), nullptr);
}

TEST(CRuntimeClass, RecordsChainToTheirBase) {
  const CRuntimeClass* square = RUNTIME_CLASS(CSquare);
  EXPECT_STREQ(square->m_lpszClassName, "CSquare");
  EXPECT_EQ(square->m_nObjectSize, int(sizeof(CSquare)));
  EXPECT_EQ(square->m_pBaseClass, RUNTIME_CLASS(CShape));
  EXPECT_TRUE(square->IsDerivedFrom(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(square->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  // A class counts as derived from itself, so the starting record has to be compared before its
  // base.
  EXPECT_TRUE(square->IsDerivedFrom(square));
  EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(square));
  EXPECT_FALSE(square->IsDerivedFrom(RUNTIME_CLASS(CException)));
  // The root's base record is null too, so a walk that compared before checking for the end of the
  // chain would find null equal to null and answer TRUE here.
  EXPECT_FALSE(square->IsDerivedFrom(nullptr));
}

TEST(CRuntimeClass, CreatesByClass) {
  CObject* object = RUNTIME_CLASS(CSquare)->CreateObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CSquare));
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CHuge)));
  EXPECT_EQ(static_cast<CSquare*>(object)->side, 7);
  EXPECT_FALSE(object->IsSerializable());
  // The caller owns what CreateObject gives; deleting it through the base pointer relies on
  // CObject's virtual destructor.
  delete object;
}

TEST(CRuntimeClass, NoConstructorOrNoMemoryGivesNull) {
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CHuge)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CHuge)->m_wSchema, 2u);
}

// ---------------------------------------------------------------------------
// Exceptions

TEST(CException, ThrownAsPointersOfTheirClass) {
  // Exceptions travel as pointers, so a handler catches CException* and ends with Delete, or an
  // object made on the heap would leak. A handler for the base pointer catches the derived classes
  // as well, and IsKindOf then tells which one arrived.
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    char text[16] = "untouched";
    EXPECT_FALSE(e->GetErrorMessage(text, sizeof text));
    e->Delete();
  }
  try {
    AfxThrowUserException();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
    e->Delete();
  }
  try {
    AfxThrowFileException(CFileException::diskFull, ENOSPC, "out.bin");
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::diskFull);
    EXPECT_EQ(e->m_lOsError, ENOSPC);
    EXPECT_EQ(e->m_strFileName, "out.bin");
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    e->Delete();
  }
}

TEST(CFileException, CauseOfAHostError) {
  // Several host errors fold into one cause: EACCES, EPERM and EISDIR all become accessDenied,
  // ENOTDIR and ENAMETOOLONG both become badPath. EBADF and 0 fall to genericException. The cause
  // alone therefore cannot give the host error back, which is why an exception also carries
  // m_lOsError.
  const std::pair<int, int> cases[] = {
      {ENOENT, CFileException::fileNotFound},     {EACCES, CFileException::accessDenied},
      {EPERM, CFileException::accessDenied},      {EISDIR, CFileException::accessDenied},
      {ENOTDIR, CFileException::badPath},         {ENAMETOOLONG, CFileException::badPath},
      {EMFILE, CFileException::tooManyOpenFiles}, {ENOSPC, CFileException::diskFull},
      {EIO, CFileException::hardIO},              {EBADF, CFileException::genericException},
      {0, CFileException::genericException},
  };
  for (const auto& [osError, cause] : cases) EXPECT_EQ(CFileException::OsErrorToException(osError), cause) << osError;
}

// ---------------------------------------------------------------------------
// Files

class CFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder bears the name of the running test, so the tests of this fixture do not meet each
    // other's files. It is removed first because a run that was cut short never reached TearDown
    // and may have left files behind.
    dir_ = fs::path(::testing::TempDir()) /
           ("cfile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    // UnreadableFileIsAccessDenied takes the permissions off a file of this name, and they are
    // given back before the folder goes. Where no such file exists the call fails, and the error
    // code overload keeps that failure from being thrown out of TearDown.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // it. The bytes are therefore in the file before its path is given out and a CFile opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path dir_;
};

TEST_F(CFileTest, ReadsUpToTheEndAndShortAtIt) {
  const std::string path = Write("ten.bin", "0123456789");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  EXPECT_EQ(file.GetFilePath(), path.c_str());
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(file.GetPosition(), 4u);
  // Asks for 16 with 10 - 4 = 6 bytes left. A read that meets the end answers the count it got and
  // raises nothing; the next one starts at the end and answers 0.
  EXPECT_EQ(file.Read(buffer, 16), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(file.Read(buffer, 16), 0u);
  file.Close();
  EXPECT_EQ(file.m_hFile, -1);
}

TEST_F(CFileTest, ZeroByteReadTouchesNothing) {
  CFile closed;
  char buffer[1] = {'x'};
  // The file was never opened, so a read that reached the host with its handle would fail. A count
  // of zero has to be answered before that.
  EXPECT_EQ(closed.Read(buffer, 0), 0u);
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(CFileTest, SeeksFromEachOrigin) {
  const std::string path = Write("seek.bin", "abcdefghij");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  // The position goes from 0 to 3, to 3 + 2 = 5, then to 5 - 1 = 4, where the letters have 'e'.
  // Reading it moves on to 5, but an offset from the end ignores that: 10 - 2 = 8.
  EXPECT_EQ(file.Seek(3, CFile::begin), 3);
  EXPECT_EQ(file.Seek(2, CFile::current), 5);
  EXPECT_EQ(file.Seek(-1, CFile::current), 4);
  char ch = 0;
  ASSERT_EQ(file.Read(&ch, 1), 1u);
  EXPECT_EQ(ch, 'e');
  EXPECT_EQ(file.Seek(-2, CFile::end), 8);
  EXPECT_EQ(file.GetPosition(), 8u);
  // Past the end is a position like any other; reading there gives nothing.
  EXPECT_EQ(file.Seek(100, CFile::begin), 100);
  EXPECT_EQ(file.Read(&ch, 1), 0u);
  // A begin offset is unsigned: what GetPosition can answer can be sought.
  file.Seek(static_cast<LONG>(0x80000010u), CFile::begin);
  // Taken as a signed 32-bit offset the value would lie far before the beginning; taken as
  // unsigned it is position 2147483664.
  EXPECT_EQ(file.GetPosition(), 0x80000010u);
  // Stands at 2 so that the next seek would land at 2 - 5 = -3. It must raise badSeek and leave
  // the position alone, which the last check confirms by finding 2 again.
  file.Seek(2, CFile::begin);
  try {
    file.Seek(-5, CFile::current);  // before the beginning
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
  EXPECT_EQ(file.GetPosition(), 2u);
}

// Small reads come from a block read ahead; whatever mix of reads and seeks
// follows, each read gives exactly the file's bytes from where it stands.
TEST_F(CFileTest, ReadsAndSeeksAcrossTheReadBlockGiveTheFilesBytes) {
  std::string content(10000, '\0');
  // The product alone repeats after 256 bytes, so a read from the wrong block could still look
  // right. The slow term i / 251 breaks that: bytes 4096 apart differ by 16 or 17.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  const std::string path = Write("blocks.bin", content);
  struct Step {
    const char* what;
    UINT from;  // CFile::begin, current or end; 99 for a read
    LONG value;  // the offset, or the count to read
  };
  constexpr UINT kRead = 99;
  // The positions after each step are 14, 54, 1078, 20, 50, 4140, 4240, 0, 5000, 5010, 2010, 2018,
  // 9994, 10000, 20000, 20000, 9000 and 10000. Two reads come up short at the end, with 6 of 20
  // and 1000 of 4096 bytes, and the one at 20000 gets none.
  const Step steps[] = {
      {"a header's 14 bytes", kRead, 14},
      {"then 40", kRead, 40},
      {"then a colour table", kRead, 1024},
      {"back inside the block", CFile::begin, 20},
      {"a read there", kRead, 30},
      {"a read across the block's end", kRead, 4090},
      {"a read past it", kRead, 100},
      {"back to the start", CFile::begin, 0},
      {"a read larger than a block", kRead, 5000},
      {"a small read after it", kRead, 10},
      {"back by some", CFile::current, -3000},
      {"a read there", kRead, 8},
      {"from the end", CFile::end, -6},
      {"a read over the end", kRead, 20},
      {"far past the end", CFile::begin, 20000},
      {"a read there", kRead, 5},
      {"to the last block", CFile::begin, 9000},
      {"the rest, larger than what is left", kRead, 4096},
  };
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  EXPECT_EQ(file.GetPosition(), 0u);
  std::int64_t at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.from == kRead) {
      std::string got(static_cast<std::size_t>(step.value), '\0');
      const UINT n = file.Read(got.data(), static_cast<UINT>(step.value));
      // substr clips a count that runs over the end, as the file does, but throws when the start
      // lies beyond the size. The comparison keeps the read at 20000 away from it.
      const std::string want =
          at < static_cast<std::int64_t>(content.size()) ? content.substr(static_cast<std::size_t>(at), step.value) : "";
      EXPECT_EQ(n, want.size());
      EXPECT_EQ(got.substr(0, n), want);
      at += n;
    } else {
      at = step.from == CFile::begin ? step.value
           : step.from == CFile::current ? at + step.value
                                         : static_cast<std::int64_t>(content.size()) + step.value;
      EXPECT_EQ(file.Seek(step.value, step.from), at);
    }
    EXPECT_EQ(file.GetPosition(), static_cast<DWORD>(at));
  }
  // The host descriptor ends up where the file stands, for whoever takes it.
  file.Seek(123, CFile::begin);
  // Reading ahead can leave the host descriptor beyond the place the file reports. A write of no
  // bytes must bring the two together, and must not raise although the file is open for reading
  // only.
  file.Write("", 0);
  EXPECT_EQ(::lseek(file.m_hFile, 0, SEEK_CUR), 123);
}

TEST_F(CFileTest, ReadWaitsOutShortReadsUntilTheCountArrives) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  CFile file;
  // The handle is put in place directly because Open refuses a pipe, as
  // SpecialFilesAreRefusedAtOnce shows.
  file.m_hFile = fds[0];
  // The writer hands the bytes over in pieces, as a pipe or a slow device does.
  std::thread writer([w = fds[1]] {
    for (const char* piece : {"abc", "defg", "hi"}) {
      EXPECT_EQ(::write(w, piece, std::strlen(piece)), ssize_t(std::strlen(piece)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(w);
  });
  char buffer[16] = {};
  // The pieces are 3 + 4 + 2 = 9 bytes with pauses between them, so one host read may bring no
  // more than "abc". Read has to go on until it has the count or meets the end.
  EXPECT_EQ(file.Read(buffer, 9), 9u);
  EXPECT_EQ(std::string(buffer, 9), "abcdefghi");
  // An empty pipe ends only when its writing side is closed, so this read waits for the writer's
  // close and then answers 0.
  EXPECT_EQ(file.Read(buffer, 5), 0u);
  writer.join();
}

TEST_F(CFileTest, ReadErrorRaisesFileExceptionWithTheName) {
  const std::string path = Write("write-only.bin", "data");
  CFile file;
  // The host refuses to read from a descriptor opened for writing only and answers EBADF, which
  // gives a real read error without a damaged file.
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeWrite));
  char buffer[4];
  try {
    file.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_lOsError, EBADF);
    EXPECT_EQ(e->m_strFileName, path.c_str());
    e->Delete();
  }
}

TEST_F(CFileTest, ReadOnlyOpenRefusesWrites) {
  const std::string path = Write("ro.bin", "data");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  try {
    file.Write("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    e->Delete();
  }
  file.Close();
  EXPECT_EQ(Contents(path), "data");
}

TEST_F(CFileTest, CreateTruncatesAndWriteWritesAll) {
  const std::string path = Write("out.bin", "a much longer old content");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  file.Write("new", 3);
  file.Close();
  // Without truncation the three bytes would replace just the start and leave "newuch longer old
  // content".
  EXPECT_EQ(Contents(path), "new");

  const std::string fresh = (dir_ / "fresh.bin").string();
  ASSERT_TRUE(file.Open(fresh.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  file.Write("12345", 5);
  // The write left the position at 5, the end of the file, where a read would give nothing.
  file.Seek(0, CFile::begin);
  char buffer[5];
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "12345");
}

struct OpenFailure {
  const char* what;
  std::string name;  // relative to the test's folder
  int cause;
  int osError;
};

TEST_F(CFileTest, OpenFailuresSayWhy) {
  Write("plain.bin", "x");
  fs::create_directory(dir_ / "sub");
  // A missing folder and a missing file give the same ENOENT, so both are fileNotFound. The host
  // lets a directory be opened for reading, so CFile has to find that case out itself. The
  // 304-character name is over the 255 bytes that common file systems allow for one name.
  const OpenFailure cases[] = {
      {"missing file", "missing.bmp", CFileException::fileNotFound, ENOENT},
      {"missing folder", "nowhere/a.bmp", CFileException::fileNotFound, ENOENT},
      {"directory", "sub", CFileException::accessDenied, EISDIR},
      {"file used as a folder", "plain.bin/a.bmp", CFileException::badPath, ENOTDIR},
      {"name too long", std::string(300, 'n') + ".bmp", CFileException::badPath, ENAMETOOLONG},
  };
  for (const OpenFailure& c : cases) {
    const std::string path = (dir_ / c.name).string();
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error)) << c.what;
    EXPECT_EQ(error.m_cause, c.cause) << c.what;
    EXPECT_EQ(error.m_lOsError, c.osError) << c.what;
    EXPECT_EQ(error.m_strFileName, path.c_str()) << c.what;
    EXPECT_EQ(file.m_hFile, -1) << c.what;
    // Without an exception object it only answers FALSE.
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) << c.what;
  }
}

TEST_F(CFileTest, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const std::string path = Write("locked", "secret");
  // The name has to stay "locked", because TearDown gives the permissions back under that name.
  fs::permissions(path, fs::perms::none);
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}

// What is not a regular file fails to open at once: a pipe would block the
// first read and a device might never end it.
TEST_F(CFileTest, SpecialFilesAreRefusedAtOnce) {
  // The pipe has no writer, so an ordinary open for reading would wait for one and the test would
  // hang instead of failing.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.bmp").c_str(), 0600), 0);
  // The devices are reached through links, so the kind of file has to be judged by the link's
  // target and not by the link.
  ASSERT_EQ(::symlink("/dev/zero", (dir_ / "zero.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir_ / "null.bmp").c_str()), 0);
  std::filesystem::create_directory(dir_ / "folder.bmp");
  const std::pair<const char*, int> cases[] = {
      {"pipe.bmp", EACCES}, {"zero.bmp", EACCES}, {"null.bmp", EACCES}, {"folder.bmp", EISDIR}};
  for (const auto& [name, osError] : cases) {
    const std::string path = (dir_ / name).string();
    for (const bool host : {false, true}) {
      CFile file;
      CFileException error;
      const BOOL opened = host ? file.OpenHostPath(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error)
                               : file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error);
      EXPECT_FALSE(opened) << name;
      EXPECT_EQ(error.m_lOsError, osError) << name;
      EXPECT_EQ(error.m_cause, CFileException::accessDenied) << name;
      EXPECT_EQ(file.m_hFile, -1) << name;
    }
  }
}

TEST_F(CFileTest, CloseReportsAFailedCloseAndTheDestructorDoesNot) {
  CFile file;
  file.m_hFile = 1000000;  // a descriptor that is not open
  try {
    file.Close();
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_lOsError, EBADF);
    e->Delete();
  }
  // The handle is given up even though closing failed, so a later close or the destructor does not
  // try the same descriptor again.
  EXPECT_EQ(file.m_hFile, -1);
  {
    // Would end the program if the destructor raised.
    CFile dropped;
    dropped.m_hFile = 1000000;
  }
}

// ---------------------------------------------------------------------------
// Graphics wrappers

namespace {

LOGPALETTE* ThreeEntries(std::vector<BYTE>& storage) {
  // Room for the two 16-bit fields at the front, 4 bytes, and three entries behind them. The
  // pointer answered looks into storage, so it is good only while the vector lives and is not
  // resized, and a second call with the same vector clears the first description.
  storage.assign(4 + 3 * sizeof(PALETTEENTRY), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  return lp;
}

struct Surface {
  explicit Surface(int w, int h) : pixels(std::size_t(w * h), 0), dc(CreateSurfaceDC(PixelSurface{pixels.data(), w, h, w})) {}
  ~Surface() { DeleteDC(dc); }
  // Declared before dc because members are initialised in this order and the context is made from
  // the address of these pixels. The destructor deletes the context first, while the pixels still
  // exist.
  std::vector<std::uint32_t> pixels;
  HDC dc;
};

}  // namespace

TEST(CGdiObject, AttachTakesOnlyARealHandleAndOnlyOne) {
  std::vector<BYTE> storage;
  CGdiObject object;
  EXPECT_FALSE(object.Attach(nullptr));
  EXPECT_EQ(object.GetSafeHandle(), nullptr);
  EXPECT_FALSE(object.DeleteObject());

  HPALETTE first = CreatePalette(ThreeEntries(storage));
  HPALETTE second = CreatePalette(ThreeEntries(storage));
  ASSERT_TRUE(object.Attach(first));
  EXPECT_FALSE(object.Attach(second)) << "a second handle would orphan the first";
  EXPECT_EQ(object.GetSafeHandle(), first);
  EXPECT_EQ(object.Detach(), first);
  EXPECT_EQ(object.GetSafeHandle(), nullptr);
  EXPECT_TRUE(DeleteObject(first)) << "after Detach the handle is the caller's";
  ASSERT_TRUE(object.Attach(second));
  EXPECT_TRUE(object.DeleteObject());
  EXPECT_EQ(object.GetSafeHandle(), nullptr);
  EXPECT_FALSE(DeleteObject(second)) << "already deleted";
}

TEST(CGdiObject, DestructorDeletesThePlatformObject) {
  std::vector<BYTE> storage;
  Surface surface(1, 1);
  {
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(ThreeEntries(storage)));
    SelectPalette(surface.dc, palette, TRUE);
    EXPECT_EQ(RealizePalette(surface.dc), 3u);
  }
  // Deleted with its wrapper, and so deselected from the context.
  EXPECT_EQ(RealizePalette(surface.dc), 0u);
}

TEST(CPalette, CreatePaletteOnceAndFailsForAnEmptyDescription) {
  std::vector<BYTE> storage;
  CPalette palette;
  LOGPALETTE* lp = ThreeEntries(storage);
  // An empty description fails and leaves the wrapper without a handle, so the same wrapper can
  // still be used for the good one below. Once it holds a palette a further call fails and keeps
  // the first.
  lp->palNumEntries = 0;
  EXPECT_FALSE(palette.CreatePalette(lp));
  EXPECT_EQ(palette.GetSafeHandle(), nullptr);
  lp->palNumEntries = 3;
  ASSERT_TRUE(palette.CreatePalette(lp));
  HGDIOBJ held = palette.GetSafeHandle();
  EXPECT_FALSE(palette.CreatePalette(lp));
  EXPECT_EQ(palette.GetSafeHandle(), held);
  EXPECT_EQ(palette.GetRuntimeClass(), RUNTIME_CLASS(CPalette));
  EXPECT_TRUE(palette.IsKindOf(RUNTIME_CLASS(CGdiObject)));
}

TEST(CDC, SelectPaletteAnswersThePreviousOne) {
  std::vector<BYTE> storage;
  CPalette a, b;
  ASSERT_TRUE(a.CreatePalette(ThreeEntries(storage)));
  LOGPALETTE* two = ThreeEntries(storage);
  // Two entries against the three of a, so the count RealizePalette answers tells which palette is
  // selected: 3 for a, 2 for b.
  two->palNumEntries = 2;
  ASSERT_TRUE(b.CreatePalette(two));
  Surface surface(1, 1);
  {
    CDC dc;
    EXPECT_FALSE(dc.Attach(nullptr));
    ASSERT_TRUE(dc.Attach(surface.dc));
    EXPECT_EQ(dc.SelectPalette(&a, TRUE), nullptr);
    EXPECT_EQ(dc.RealizePalette(), 3u);
    CPalette* previous = dc.SelectPalette(&b, FALSE);
    ASSERT_NE(previous, nullptr);
    // Compared by handle, because the wrapper answered need not be the object a itself.
    EXPECT_EQ(previous->GetSafeHandle(), a.GetSafeHandle());
    EXPECT_EQ(dc.RealizePalette(), 2u);
    // The previous one can be put back through the wrapper answered.
    EXPECT_EQ(dc.SelectPalette(previous, FALSE)->GetSafeHandle(), b.GetSafeHandle());
    EXPECT_EQ(dc.RealizePalette(), 3u);
    EXPECT_EQ(dc.Detach(), surface.dc);
  }
  // Neither the context nor the palettes went with the wrapper.
  EXPECT_EQ(GetDCSurface(surface.dc).width, 1);
  // Selecting a answers a, which shows that the last selection made through the wrapper is still
  // in the context.
  EXPECT_EQ(SelectPalette(surface.dc, a, FALSE), a);
  PALETTEENTRY entries[2];
  EXPECT_EQ(GetPaletteEntries(b, 0, 2, entries), 2u);
}

TEST(CBrush, FillsWithItsColour) {
  Surface surface(3, 2);
  CBrush brush(RGB(0x11, 0x22, 0x33));
  ASSERT_NE(brush.GetSafeHandle(), nullptr);
  EXPECT_FALSE(brush.CreateSolidBrush(RGB(1, 2, 3))) << "already holds a brush";
  CDC dc(surface.dc);
  const RECT rect{1, 0, 3, 1};
  dc.FillRect(&rect, &brush);
  // The right and bottom edges of a RECT are not filled, so {1, 0, 3, 1} covers columns 1 and 2 of
  // row 0 in the 3 by 2 surface. A COLORREF keeps red in its lowest byte, while the surface has it
  // highest, hence 0x112233.
  EXPECT_EQ(surface.pixels, (std::vector<std::uint32_t>{0, 0x112233, 0x112233, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Strings

TEST(CString, CaseGoesByTheOneUnicodeFold) {
  EXPECT_EQ(CString("Image.BMP").CompareNoCase("image.bmp"), 0);
  EXPECT_EQ(CString("\xc3\x84RGER.bmp").CompareNoCase("\xc3\xa4rger.BMP"), 0) << "Ä and ä";
  EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
  EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  // Where a hex escape is followed by A or b the literal is split, because those letters are hex
  // digits and would be taken into the escape. In the last row 0xff and the lone 0xc3 stay as they
  // are while the letters around them still change case.
  const Case cases[] = {
      {"Mixed Case 1", "MIXED CASE 1", "mixed case 1"},
      {"\xc3\xa4" "Ab", "\xc3\x84" "AB", "\xc3\xa4" "ab"},                      // ä, Ä
      {"\xcf\x83\xce\xa3", "\xce\xa3\xce\xa3", "\xcf\x83\xcf\x83"},      // σ, Σ
      {"a\xff\xc3z", "A\xff\xc3Z", "a\xff\xc3z"},                              // not UTF-8: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CString s(c.text);
    s.MakeUpper();
    EXPECT_EQ(s, c.upper);
    s = c.text;
    s.MakeLower();
    EXPECT_EQ(s, c.lower);
  }
}

TEST(CString, Buffer) {
  CString b("abc");
  // Gives room for 255 characters to write into directly. ReleaseBuffer without a count then takes
  // the length from the terminating zero, here 13; after it the pointer must not be used again.
  char* buffer = b.GetBuffer(255);
  std::strcpy(buffer, "a longer text");
  b.ReleaseBuffer();
  EXPECT_EQ(b, "a longer text");
  EXPECT_EQ(b.GetLength(), 13);
  b.GetBuffer(0);
  // With a count the string is cut to it and no terminating zero is looked for.
  b.ReleaseBuffer(4);
  EXPECT_EQ(b, "a lo");
}
