// The framework's file object opens drive paths through the drive namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/drives.h"

namespace {

class CFileDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("pics/Holiday/Sea.BMP", "BM sea");
    tree.WriteFile("pics/notes.txt", "notes");
    tree.WriteFile("config/pixdeck/WIN.INI", "[Drives]\nP=" + tree.Path("pics") + "\n");
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    InitDrives();
  }
  void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }

  static std::string ReadAll(CFile& file) {
    char buffer[64];
    UINT n = file.Read(buffer, sizeof buffer);
    return std::string(buffer, n);
  }

  TempTree tree;
};

TEST_F(CFileDriveTest, OpensDrivePathsRootedAndRelativeNamesAndHostPaths) {
  CFile file;
  ASSERT_TRUE(file.Open("P:\\HOLIDAY\\sea.bmp", CFile::modeRead));
  EXPECT_EQ(ReadAll(file), "BM sea");
  EXPECT_EQ(std::string(file.GetFilePath()), "P:\\HOLIDAY\\sea.bmp");
  file.Close();

  ASSERT_TRUE(SetCurrentDirectoryA("p:\\holiday"));
  ASSERT_TRUE(file.Open("SEA.bmp", CFile::modeRead));
  EXPECT_EQ(ReadAll(file), "BM sea");
  file.Close();

  // A rooted name means the root of the current drive, P: here, whichever
  // separator it starts with; the host's own paths take the host entry.
  for (const char* rooted : {"/notes.txt", "\\NOTES.TXT"}) {
    ASSERT_TRUE(file.Open(rooted, CFile::modeRead)) << rooted;
    EXPECT_EQ(ReadAll(file), "notes") << rooted;
    file.Close();
  }
  EXPECT_FALSE(file.Open(tree.Path("pics/notes.txt").c_str(), CFile::modeRead));
  ASSERT_TRUE(file.OpenHostPath(tree.Path("pics/notes.txt").c_str(), CFile::modeRead));
  EXPECT_EQ(ReadAll(file), "notes");
  file.Close();

  // A new file keeps the name it was given, in the folder the path names.
  ASSERT_TRUE(file.Open("P:\\holiday\\New.bmp", CFile::modeCreate | CFile::modeWrite));
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(tree.ReadFile("pics/Holiday/New.bmp"), "new");
}

TEST_F(CFileDriveTest, APathThatCannotBeMappedFailsWithItsCause) {
  const std::pair<const char*, int> cases[] = {
      {"P:\\Holiday\\missing.bmp", CFileException::fileNotFound},
      {"P:\\Missing\\sea.bmp", CFileException::fileNotFound},
      {"Q:\\sea.bmp", CFileException::fileNotFound},
      {"P:\\notes.txt\\sea.bmp", CFileException::badPath},
      {"P:\\Holiday\\*.bmp", CFileException::badPath},
      {"P:\\Holiday\\a|b.bmp", CFileException::badPath},
  };
  for (const auto& [name, cause] : cases) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(name, CFile::modeRead, &error)) << name;
    EXPECT_EQ(error.m_cause, cause) << name;
    EXPECT_EQ(std::string(error.m_strFileName), name);
    EXPECT_EQ(file.m_hFile, -1) << name;
  }
}

}  // namespace
