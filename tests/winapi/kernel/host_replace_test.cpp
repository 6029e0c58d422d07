// Whole-file replacement: the file's mode through the temporary file, the
// temporary's name taken afresh when one is in the way, and the clean-up
// that removes a killed writer's temporaries and nothing that only looks
// like one.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/host_replace.h"

namespace {

namespace host = pixdeck::host;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// The replaced file keeps the mode it had, whatever the umask takes from a
// new file; without one it is made as any new file is.
TEST(HostReplace, TheFileKeepsItsModeUnderAnyUmask) {
  TempTree tree;
  const struct {
    unsigned mode;
    mode_t umask;
    unsigned expected;
  } cases[] = {
      {0664, 022, 0664},
      {0660, 077, 0660},
      {0600, 077, 0600},
      {0644, 0, 0644},
      {0, 022, 0644},  // a new file
      {0, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " under " + std::to_string(c.umask));
    const std::string path = tree.Path("WIN.INI");
    const mode_t old = ::umask(c.umask);
    const int error = host::ReplaceFile(path, "[S]\nk=1\n", c.mode);
    ::umask(old);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(tree.ReadFile("WIN.INI"), "[S]\nk=1\n");
    std::filesystem::remove(path);
  }
}

// A name the temporary would take that is already there (another writer's,
// or a file someone put there) is passed over for the next, and left as it
// is; when every name tried is taken, the file stays as it was.
TEST(HostReplace, ATemporaryNameInTheWayIsPassedOverAndLeftAlone) {
  TempTree tree;
  const std::string path = tree.Path("WIN.INI");
  tree.WriteFile("WIN.INI", "old\n");
  // The name the next replace starts from: the one this replace created, plus one.
  const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(notify, 0);
  ASSERT_GE(::inotify_add_watch(notify, tree.Root().c_str(), IN_CREATE), 0);
  ASSERT_EQ(host::ReplaceFile(path, "first\n", 0), 0);
  unsigned last = 0;
  bool seen = false;
  alignas(inotify_event) char events[4096];
  const ssize_t n = ::read(notify, events, sizeof events);
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    const std::string name = event->len > 0 ? event->name : "";
    const std::string prefix = "WIN.INI.tmp" + std::to_string(::getpid()) + ".";
    if (name.rfind(prefix, 0) != 0) continue;
    last = static_cast<unsigned>(std::stoul(name.substr(prefix.size())));
    seen = true;
  }
  ::close(notify);
  ASSERT_TRUE(seen) << "the replace made no temporary file of its own name";
  auto taken = [&](unsigned k) { return "WIN.INI.tmp" + std::to_string(::getpid()) + "." + std::to_string(last + k); };

  for (unsigned k = 1; k <= 5; ++k) tree.WriteFile(taken(k), "someone else's\n");
  ASSERT_EQ(host::ReplaceFile(path, "second\n", 0), 0);
  EXPECT_EQ(tree.ReadFile("WIN.INI"), "second\n");
  for (unsigned k = 1; k <= 5; ++k) EXPECT_EQ(tree.ReadFile(taken(k)), "someone else's\n") << taken(k);
  EXPECT_EQ(TempTree::Names(tree.Root()).size(), 6u) << "the replace left no temporary of its own";

  // The last replace took the name after the five; the next hundred are all taken.
  for (unsigned k = 7; k <= 106; ++k) tree.WriteFile(taken(k), "");
  EXPECT_EQ(host::ReplaceFile(path, "third\n", 0), EEXIST);
  EXPECT_EQ(tree.ReadFile("WIN.INI"), "second\n");
}

// Only NAME.tmpPID.N, a regular file, is a temporary of ours; names that
// merely look alike belong to someone else and stay.
TEST(HostReplace, OnlyTheTemporariesOfTheFileAreRemoved) {
  TempTree tree;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"WIN.INI.tmp123.4", true},
      {"WIN.INI.tmp1.0", true},
      {"WIN.INI.tmp99999.1234567", true},
      {"WIN.INI.tmpl.orig", false},
      {"WIN.INI.tmp", false},
      {"WIN.INI.tmp12", false},
      {"WIN.INI.tmp12.", false},
      {"WIN.INI.tmp.4", false},
      {"WIN.INI.tmp1.2.3", false},
      {"WIN.INI.tmp1.2x", false},
      {"WIN.INI.tmp1x.2", false},
      {"WIN.INI.tmp-1.2", false},
      {"WIN.INI.TMP1.2", false},
      {"WIN.INI.bak.tmp1.2", false},
      {"OLD.WIN.INI.tmp1.2", false},
      {"WIN.INIX.tmp1.2", false},
      {"WIN.IN.tmp1.2", false},
  };
  tree.WriteFile("WIN.INI", "[S]\n");
  for (const auto& c : cases) tree.WriteFile(c.name, "bytes");
  tree.MakeDir("WIN.INI.tmp7.7");  // a folder
  std::filesystem::create_symlink(tree.Path("WIN.INI"), tree.Path("WIN.INI.tmp8.8"));  // a link

  host::RemoveStaleTemporaries(tree.Path("WIN.INI"));
  for (const auto& c : cases) EXPECT_EQ(!tree.Exists(c.name), c.removed) << c.name;
  EXPECT_TRUE(tree.Exists("WIN.INI"));
  EXPECT_TRUE(tree.Exists("WIN.INI.tmp7.7"));
  EXPECT_TRUE(tree.Exists("WIN.INI.tmp8.8"));
}

}  // namespace
