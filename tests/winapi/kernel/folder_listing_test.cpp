// A folder's listing kept for the listings of one user action: whatever
// changed in the folder since it was read is listed, never what was there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/winapi/kernel/temp_tree.h"
#include "winapi/kernel/folder_listing.h"

namespace {

// Sets the folder's times a day back, as a folder nobody touched lately has.
void MakeOld(const std::string& path) {
  struct timespec times[2] = {};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 86400;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Listed {
  std::vector<std::string> folders, files;
};

// The texts of both listings, the folders sorted (they come in the host's order).
// Every listing kept, whatever its folder's age: what is listed after a
// change shows that the folder's stamp told it.
FolderListings kept(-1e9);

Listed List(const DriveFolder& folder, const char* mask, const EntryFilter& filter = {}) {
  std::vector<ListBoxItem> folders;
  pixdeck::SortedEntries files;
  EXPECT_EQ(kept.List(folder, mask, filter, &folders, nullptr), 0);
  EXPECT_EQ(kept.List(folder, mask, filter, nullptr, &files), 0);
  Listed out;
  for (const ListBoxItem& item : folders) out.folders.push_back(item.text);
  for (const ListBoxItem& item : files.Items()) out.files.push_back(item.text);
  std::sort(out.folders.begin(), out.folders.end());
  return out;
}

struct ChangeCase {
  const char* name;
  std::function<void(const TempTree&)> change;
  std::vector<std::string> folders, files;  // listed after the change
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// Each test starts with nothing kept.
template <class Base>
class ForgetsAfter : public Base {
 protected:
  void TearDown() override { kept.Forget(); }
};

using KeptListing = ForgetsAfter<::testing::TestWithParam<ChangeCase>>;

TEST_P(KeptListing, ShowsTheFolderAsItIsNow) {
  TempTree tree;
  tree.WriteFile("f/sea.bmp", "");
  tree.WriteFile("f/notes.txt", "");
  tree.MakeDir("f/trips");
  MakeOld(tree.Path("f"));
  DriveFolder folder;
  folder.letter = 'P';
  folder.folders = {"f"};
  folder.hostPath = tree.Path("f");

  // Read once and kept: the same again.
  const Listed before = List(folder, "*.bmp");
  EXPECT_EQ(before.folders, (std::vector<std::string>{"[..]", "[trips]"}));
  EXPECT_EQ(before.files, std::vector<std::string>{"sea.bmp"});

  GetParam().change(tree);
  const Listed after = List(folder, "*.bmp");
  EXPECT_EQ(after.folders, GetParam().folders);
  EXPECT_EQ(after.files, GetParam().files);
}

const ChangeCase kChanges[] = {
    {"nothing", [](const TempTree&) {}, {"[..]", "[trips]"}, {"sea.bmp"}},
    {"file added", [](const TempTree& t) { t.WriteFile("f/Bay.BMP", ""); }, {"[..]", "[trips]"}, {"Bay.BMP", "sea.bmp"}},
    {"file removed", [](const TempTree& t) { std::filesystem::remove(t.Path("f/sea.bmp")); }, {"[..]", "[trips]"}, {}},
    {"file renamed",
     [](const TempTree& t) { std::filesystem::rename(t.Path("f/sea.bmp"), t.Path("f/lake.bmp")); },
     {"[..]", "[trips]"},
     {"lake.bmp"}},
    {"folder added", [](const TempTree& t) { t.MakeDir("f/zoo"); }, {"[..]", "[trips]", "[zoo]"}, {"sea.bmp"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, KeptListing, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

using KeptListingFilters = ForgetsAfter<::testing::Test>;

// Another mask, or a file made read-only (which leaves the folder's own
// times alone), is listed as the folder holds it.
TEST_F(KeptListingFilters, MaskAndReadOnlyFilesListedAfresh) {
  TempTree tree;
  tree.WriteFile("f/sea.bmp", "");
  tree.WriteFile("f/notes.txt", "");
  MakeOld(tree.Path("f"));
  DriveFolder folder;
  folder.hostPath = tree.Path("f");
  EntryFilter writableOnly;
  writableOnly.readOnly = false;

  EXPECT_EQ(List(folder, "*.bmp").files, std::vector<std::string>{"sea.bmp"});
  EXPECT_EQ(List(folder, "*.txt").files, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(List(folder, "*.bmp", writableOnly).files, std::vector<std::string>{"sea.bmp"});
  ASSERT_EQ(::chmod(tree.Path("f/sea.bmp").c_str(), 0444), 0);
  // As root the file is still "read-only" by its mode: nobody's write bit is set.
  EXPECT_EQ(List(folder, "*.bmp", writableOnly).files, std::vector<std::string>{});
  EXPECT_EQ(List(folder, "*.bmp").files, std::vector<std::string>{"sea.bmp"});
}

// Files come in name order, without regard to case.
TEST_F(KeptListingFilters, FilesInNameOrder) {
  TempTree tree;
  for (const char* name : {"b.bmp", "C.bmp", "a.BMP"}) tree.WriteFile(std::string("f/") + name, "");
  DriveFolder folder;
  folder.hostPath = tree.Path("f");
  for (int pass = 0; pass < 2; ++pass) {
    MakeOld(tree.Path("f"));
    EXPECT_EQ(List(folder, "*.bmp").files, (std::vector<std::string>{"a.BMP", "b.bmp", "C.bmp"}));
  }
}

}  // namespace
