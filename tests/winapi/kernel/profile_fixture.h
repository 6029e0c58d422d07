// A test of the profile calls, in a temporary folder that is the Windows
// directory's home, with a read that checks the area it fills.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/profile.h"

class ProfileTest : public ::testing::Test {
 protected:
  std::string Ini(const std::string& name) const { return tree.WindowsDir() + "/" + name; }
  std::string Read(const char* section, const char* key, const char* def, DWORD size, const char* file,
                   DWORD* count = nullptr) {
    std::vector<char> buffer(size + 1, '#');
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file);
    if (count != nullptr) *count = n;
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[size], '#') << "written past the area";
    return std::string(buffer.data(), n);
  }

  TempTree tree;
};
