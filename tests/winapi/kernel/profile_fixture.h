// A test of the profile calls, in a temporary folder that is the Windows
// directory's home, with a read that checks the area it fills.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/profile.h"

// Runs `work` in `count` child processes at once, each given its number;
// every child is expected to end with `work` saying it succeeded.
inline void RunInChildren(int count, const std::function<bool(int child)>& work) {
  std::vector<pid_t> children;
  for (int child = 0; child < count; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(work(child) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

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
