// The host file layer: the one open of a regular file that never blocks,
// the open of an output and its cut, host paths taken apart and put together, the small files of /proc read
// and a file's pages mapped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/host_files.h"
#include "winapi/kernel/host_mapping.h"
#include "winapi/kernel/host_paths.h"

namespace {

namespace host = pixdeck::host;

struct OpenCase {
  const char* name;
  int flags;
  host::Kind refused;  // regular: opened, unless `error` says otherwise
  // An errno value; 0 means a descriptor is expected, so `refused` and `error` together say how
  // each open ends.
  int error;
};

// Pipes without a writer, devices and folders come back refused at once;
// the test would hang on a pipe if the open blocked.
TEST(HostOpen, OpensRegularFilesOnlyAndNeverBlocks) {
  TempTree tree;
  tree.WriteFile("a.bmp", "BM");
  tree.MakeDir("folder.bmp");
  ASSERT_EQ(::mkfifo(tree.Path("pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tree.Path("zero.bmp"));
  std::filesystem::create_symlink(tree.Path("a.bmp"), tree.Path("link.bmp"));
  const OpenCase cases[] = {
      {"a.bmp", O_RDONLY, host::Kind::regular, 0},
      {"link.bmp", O_RDONLY, host::Kind::regular, 0},
      {"folder.bmp", O_RDONLY, host::Kind::folder, EINVAL},
      {"pipe.bmp", O_RDONLY, host::Kind::other, EINVAL},
      {"pipe.bmp", O_WRONLY, host::Kind::other, EINVAL},
      {"zero.bmp", O_RDONLY, host::Kind::other, EINVAL},
      {"missing.bmp", O_RDONLY, host::Kind::regular, ENOENT},
      {"new.bmp", O_WRONLY | O_CREAT, host::Kind::regular, 0},
      // Looked at through the link, opened as the link itself: what was
      // opened is not what was looked at, as when the name is swapped
      // between the look and the open.
      {"link.bmp", O_PATH | O_NOFOLLOW, host::Kind::other, EINVAL},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Opened opened = host::OpenRegularFile(tree.Path(c.name), c.flags);
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(opened.refused, c.refused);
    EXPECT_EQ(opened.fd >= 0, c.error == 0);
    if (opened.fd < 0) continue;
    // Blocking again once open, as a plain read expects.
    EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
    host::Close(opened.fd);
  }
  EXPECT_TRUE(tree.Exists("new.bmp"));
  const host::Opened regular = host::OpenRegularFile(tree.Path("a.bmp"), O_RDONLY);
  EXPECT_EQ(regular.size, 2);
  char bytes[4] = {};
  EXPECT_EQ(host::Read(regular.fd, bytes, sizeof bytes), 2);
  EXPECT_STREQ(bytes, "BM");
  host::Close(regular.fd);
}

// An output the user names may be a device: it opens as it is, and cutting
// leaves it alone, as it does a file no longer than the length asked for.
TEST(HostOpen, OpensAnyOutputAndCutsOnlyALongerRegularFile) {
  TempTree tree;
  const struct {
    const char* name;
    const char* before;
    std::uint64_t length;
    const char* after;
  } cases[] = {
      {"longer.png", "0123456789", 4, "0123"},
      {"shorter.png", "01", 4, "01"},
      {"new.png", nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null `before` leaves the file missing, so that O_CREAT has to make it.
    if (c.before != nullptr) tree.WriteFile(c.name, c.before);
    // No O_TRUNC here: the old contents survive the open, and only CutTo shortens them.
    // "0123456789" cut to 4 leaves "0123", while "01" stays two bytes instead of being padded with
    // zeros, as a bare ftruncate would do.
    const host::Opened opened = host::OpenFile(tree.Path(c.name), O_WRONLY | O_CREAT);
    ASSERT_GE(opened.fd, 0) << std::strerror(opened.error);
    EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(host::CutTo(opened.fd, c.length), 0);
    EXPECT_EQ(host::Close(opened.fd), 0);
    EXPECT_EQ(tree.ReadFile(c.name), c.after);
  }
  const host::Opened device = host::OpenFile("/dev/null", O_WRONLY);
  ASSERT_GE(device.fd, 0);
  EXPECT_EQ(host::WriteAll(device.fd, "frame"), 0);
  // ftruncate on a device fails with EINVAL, so 0 here means the cut passed over it.
  EXPECT_EQ(host::CutTo(device.fd, 0), 0);
  host::Close(device.fd);
  // O_CREAT makes the last name only, not the folder above it.
  EXPECT_EQ(host::OpenFile(tree.Path("missing/x.png"), O_WRONLY | O_CREAT).error, ENOENT);
}

struct PathCase {
  const char* path;
  const char* folder;
  const char* name;
};

TEST(HostPaths, SplitIntoFolderAndName) {
  const PathCase cases[] = {
      {"/home/ann/a.bmp", "/home/ann", "a.bmp"},
      {"/a.bmp", "/", "a.bmp"},
      {"a.bmp", ".", "a.bmp"},
      {"pics/a.bmp", "pics", "a.bmp"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(host::FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(host::NameOf(c.path), c.name) << c.path;
  }
  EXPECT_EQ(host::JoinPath("/", "a"), "/a");
  EXPECT_EQ(host::JoinPath("/home/", "a"), "/home/a");
  EXPECT_EQ(host::JoinPath("/home", "a"), "/home/a");
  // Empty parts and "." are dropped, but ".." is kept, so the caller still has to resolve it.
  EXPECT_EQ(host::SplitPath("//home/./ann/../x/"), (std::vector<std::string>{"home", "ann", "..", "x"}));
}

TEST(HostFolders, AreToldFromFilesAndMissingPaths) {
  TempTree tree;
  tree.WriteFile("a.bmp", "BM");
  tree.MakeDir("sub");
  EXPECT_EQ(host::CheckFolder(tree.Path("sub")), 0);
  EXPECT_EQ(host::CheckFolder(tree.Path("a.bmp")), ENOTDIR);
  EXPECT_EQ(host::CheckFolder(tree.Path("missing")), ENOENT);
  // None of the three levels exists yet; one call makes them all.
  EXPECT_EQ(host::MakeFolders(tree.Path("x/y/z")), 0);
  EXPECT_EQ(host::CheckFolder(tree.Path("x/y/z")), 0);
  EXPECT_EQ(host::MakeFolders(tree.Path("a.bmp/z")), ENOTDIR);
}

// A folder read ahead gives what readdir(3) gives, entry for entry and in
// its order: a folder read by its first batch, one of many batches (more
// than the ring holds, so the reader waits for the caller), and the same
// on one CPU, where it all happens in the caller's thread.
struct ReadAheadCase {
  const char* label;
  int files;
  int nameLength;  // names padded to it; long names fill the batches sooner
  bool oneCpu;
};
const ReadAheadCase kReadAheadCases[] = {
    {"empty", 0, 8, false},
    {"first batch only", 300, 8, false},
    {"many batches", 12000, 200, false},
    {"many batches on one cpu", 12000, 200, true},
};

class FolderReadAheadTest : public ::testing::TestWithParam<ReadAheadCase> {};

TEST_P(FolderReadAheadTest, GivesReaddirsEntriesInItsOrder) {
  const ReadAheadCase& c = GetParam();
  TempTree tree;
  tree.MakeDir("d/sub");
  const int dir = ::open(tree.Path("d").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < c.files; ++i) {
    std::string name = std::to_string(i) + ".bmp";
    name.insert(0, static_cast<std::size_t>(std::max(0, c.nameLength - static_cast<int>(name.size()))), 'n');
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  ::close(dir);

  auto kind = [](auto& reader, std::string_view name) {
    return std::string(name) + (reader.EntryKind() == host::Kind::folder ? "/" : "");
  };
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  if (c.oneCpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  }
  std::vector<std::string> seen, expected;
  int error = -1;
  {
    host::FolderReadAhead ahead(tree.Path("d"));
    std::string_view name;
    if (ahead.Next(name)) seen.push_back(kind(ahead, name));
    // The plain read, while the reader may have filled its ring: what the
    // caller holds must stay as it was read.
    host::FolderReader plain(tree.Path("d"));
    while (plain.Next(name)) expected.push_back(kind(plain, name));
    EXPECT_EQ(plain.Error(), 0);
    while (ahead.Next(name)) seen.push_back(kind(ahead, name));
    error = ahead.Error();
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(expected.size(), static_cast<std::size_t>(c.files) + 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderReadAheadTest, ::testing::ValuesIn(kReadAheadCases),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// A caller that stops early leaves a reader waiting for room in its ring:
// the end of the read lets it go. A folder that cannot be read says why.
TEST(FolderReadAhead, StopsWithItsCallerAndTellsWhyAFolderCannotBeRead) {
  TempTree tree;
  tree.MakeDir("d");
  for (int i = 0; i < 12000; ++i) tree.WriteFile("d/" + std::string(200, 'n') + std::to_string(i), "");
  for (int taken : {0, 1, 5000}) {
    host::FolderReadAhead ahead(tree.Path("d"));
    std::string_view name;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Next(name));
  }
  tree.WriteFile("file", "x");
  for (auto [path, error] : {std::pair{"missing", ENOENT}, std::pair{"file", ENOTDIR}}) {
    host::FolderReadAhead ahead(tree.Path(path));
    std::string_view name;
    EXPECT_FALSE(ahead.Next(name)) << path;
    EXPECT_EQ(ahead.Error(), error) << path;
  }
}

TEST(HostSmallFiles, AreReadWholeOrCutAtTheBuffer) {
  TempTree tree;
  tree.WriteFile("limit", "max\n");
  char buffer[8];
  ASSERT_TRUE(host::ReadSmallFile(tree.Path("limit").c_str(), buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "max\n");
  tree.WriteFile("long", "1234567890");
  ASSERT_TRUE(host::ReadSmallFile(tree.Path("long").c_str(), buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_FALSE(host::ReadSmallFile(tree.Path("missing").c_str(), buffer, sizeof buffer));
  tree.MakeDir("sub");
  EXPECT_FALSE(host::ReadSmallFile(tree.Path("sub").c_str(), buffer, sizeof buffer));
  // No room, not even for the terminator: nothing is written.
  buffer[0] = 'x';
  EXPECT_FALSE(host::ReadSmallFile(tree.Path("limit").c_str(), buffer, 0));
  EXPECT_EQ(buffer[0], 'x');
}

// The fallback for a kernel without close_range: every descriptor from the
// first one asked for is marked, however high its number; those below it
// are left as they are.
TEST(HostDescriptors, AreMarkedCloseOnExecOneByOne) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);  // neither end marked
  const int below = pipeEnds[0] < pipeEnds[1] ? pipeEnds[0] : pipeEnds[1];
  const int first = pipeEnds[0] < pipeEnds[1] ? pipeEnds[1] : pipeEnds[0];
  const int high = ::fcntl(below, F_DUPFD, 700);  // a gap of closed numbers before it
  const int marked = ::fcntl(below, F_DUPFD_CLOEXEC, first);  // already marked: stays so
  ASSERT_GT(high, first);
  ASSERT_GT(marked, first);
  // Open and marked: marking must close nothing.
  auto closeOnExec = [](int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    return flags != -1 && (flags & FD_CLOEXEC) != 0;
  };
  for (int fd : {below, first, high}) ASSERT_FALSE(closeOnExec(fd)) << fd;

  host::MarkEachCloseAtExec(first);
  EXPECT_FALSE(closeOnExec(below));
  for (int fd : {first, high, marked}) EXPECT_TRUE(closeOnExec(fd)) << fd;
  for (int fd : {below, first, high, marked}) ::close(fd);
}

struct MapCase {
  const char* name;
  std::uint64_t offset;
  std::size_t size;
  bool mapped;
};

// A mapping starts on a page; the bytes asked for must all lie in the file.
TEST(HostMapping, MapsTheBytesAskedForOrNothing) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t fileSize = 3 * page + 100;
  std::string bytes(fileSize, '\0');
  for (std::size_t i = 0; i < fileSize; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  TempTree tree;
  tree.WriteFile("pixels", bytes);
  const int fd = ::open(tree.Path("pixels").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const MapCase cases[] = {
      {"whole file", 0, fileSize, true},
      {"inside a page, past its start", page + 904, 100, true},
      {"to the last byte", 54, fileSize - 54, true},
      {"one byte past the end", 54, fileSize - 53, false},
      {"from past the end", fileSize + 1, 1, false},
      {"nothing", 0, 0, false},
  };
  for (auto map : {host::MapReadOnly, host::MapShared}) {
    const char* kind = map == host::MapShared ? "shared" : "private";
    for (const MapCase& c : cases) {
      const host::FileMapping m = map(fd, c.offset, c.size);
      ASSERT_EQ(m.base != nullptr, c.mapped) << c.name << ", " << kind;
      if (!c.mapped) continue;
      EXPECT_EQ(m.skip, c.offset % page) << c.name << ", " << kind;
      EXPECT_EQ(m.length, c.size + m.skip) << c.name << ", " << kind;
      EXPECT_EQ(std::memcmp(static_cast<const char*>(m.base) + m.skip, bytes.data() + c.offset, c.size), 0)
          << c.name << ", " << kind;
      EXPECT_EQ(munmap(m.base, m.length), 0) << c.name << ", " << kind;
    }
  }
  ::close(fd);

  tree.MakeDir("sub");
  const int folder = ::open(tree.Path("sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(host::MapReadOnly(folder, 0, 1).base, nullptr) << "a folder";
  EXPECT_EQ(host::MapShared(folder, 0, 1).base, nullptr) << "a folder, shared";
  ::close(folder);
  EXPECT_EQ(host::MapReadOnly(-1, 0, 1).base, nullptr) << "no file";
}

// Whether the page at `offset` is in the page cache, as a mapping of it
// tells: what the answer without a mapping must agree with.
bool CachedByMincore(int fd, std::size_t offset) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t start = offset / page * page;
  void* view = ::mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (view == MAP_FAILED) return false;
  unsigned char in = 0;
  const bool cached = ::mincore(view, page, &in) == 0 && (in & 1) != 0;
  ::munmap(view, page);
  return cached;
}

// A page dropped from the page cache is told as not there, and once read
// as there, whatever the offset inside it. A file system that keeps its
// files in memory (tmpfs, as /tmp often is) cannot drop the page: the
// answer is then that it is there, as a mapping tells too.
TEST(HostMapping, TellsWhetherAPageIsCachedWithoutMappingIt) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  TempTree tree;
  tree.WriteFile("pixels", std::string(64 * page, 'x'));
  const int fd = ::open(tree.Path("pixels").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fdatasync(fd), 0);
  ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  const std::optional<bool> dropped = host::PageCached(fd, 40 * page + 7);
  if (!dropped.has_value()) {
    ::close(fd);
    GTEST_SKIP() << "the kernel cannot tell without a mapping";
  }
  EXPECT_EQ(*dropped, CachedByMincore(fd, 40 * page + 7));
  char byte = 0;
  ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(40 * page)), 1);
  EXPECT_EQ(host::PageCached(fd, 40 * page + 7), std::optional<bool>(true));
  EXPECT_EQ(host::PageCached(fd, 40 * page + page - 1), std::optional<bool>(true));
  ::close(fd);
}

}  // namespace
