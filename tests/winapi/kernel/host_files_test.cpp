// The host file layer: the one open of a regular file that never blocks,
// and host paths taken apart and put together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/host_files.h"

namespace {

namespace host = pixdeck::host;

struct OpenCase {
  const char* name;
  int flags;
  host::Kind refused;  // regular: opened, unless `error` says otherwise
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
  EXPECT_EQ(host::SplitPath("//home/./ann/../x/"), (std::vector<std::string>{"home", "ann", "..", "x"}));
}

TEST(HostFolders, AreToldFromFilesAndMissingPaths) {
  TempTree tree;
  tree.WriteFile("a.bmp", "BM");
  tree.MakeDir("sub");
  EXPECT_EQ(host::CheckFolder(tree.Path("sub")), 0);
  EXPECT_EQ(host::CheckFolder(tree.Path("a.bmp")), ENOTDIR);
  EXPECT_EQ(host::CheckFolder(tree.Path("missing")), ENOENT);
  EXPECT_EQ(host::MakeFolders(tree.Path("x/y/z")), 0);
  EXPECT_EQ(host::CheckFolder(tree.Path("x/y/z")), 0);
  EXPECT_EQ(host::MakeFolders(tree.Path("a.bmp/z")), ENOTDIR);
}

}  // namespace
