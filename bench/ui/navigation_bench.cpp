// Moving about in the real program: a folder of 1,000,000 entries listed into
// the BMP list after the directory field changes, against one bare readdir
// pass over the same folder in the same run, warm and after a pause; a
// keystroke in the field in that folder; and a double-click on "[..]" in a
// folder of 100 entries until both lists have painted again.
// navigation_bench [--folders DIR] [ROUNDS]   (default: BENCH_ROUNDS, else 9)
// With --folders the folders are made once into DIR and kept for later runs;
// without it, into a temporary folder removed at the end.
#include <QLineEdit>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/kept_folders.h"
#include "bench/ui/readdir_floor.h"
#include "bench/ui/program.h"
#include "res/resource.h"

namespace fs = std::filesystem;
using uibench::Check;
using uibench::Control;
using uibench::Count;
using uibench::Form;
using uibench::Median;
using uibench::TimeMs;
using uibench::Verdict;

namespace {

constexpr double kBareTarget = 1.5;
constexpr double kParentTarget = 50.0;

struct Folder {
  int bmps, others, folders;
};
constexpr Folder kLarge{400000, 590000, 10000};
constexpr Folder kSmall{40, 55, 5};

// Empty files: the listing reads names and kinds only. BMP names in three
// spellings of the extension; the other files partly with names that a
// careless match would take for pictures.
void Populate(const fs::path& folder, const Folder& f, const std::string& subfolder = "") {
  fs::create_directories(folder);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) std::exit(1);
  char name[64];
  auto touch = [&](const char* n) {
    const int fd = ::openat(dir, n, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) std::exit(1);
    ::close(fd);
  };
  static const char* const kBmp[] = {"Img%05d.BMP", "img%05d.bmp", "IMG%05d.Bmp"};
  static const char* const kOther[] = {"Img%05d.txt", "notes%05d.TXT", "Img%05d.bmpx", "scan%05d.png",
                                       "Img%05d.bm",  "photo%05d.jpg", "Img%05d.bmp.gz"};
  const int total = f.bmps + f.others;
  for (int i = 0, b = 0, o = 0; i < total; ++i) {
    // Interleaved, as a folder filled over time is.
    if (b < f.bmps && (o >= f.others || static_cast<long>(b) * total <= static_cast<long>(i) * f.bmps)) {
      std::snprintf(name, sizeof name, kBmp[b % 3], b);
      ++b;
    } else {
      std::snprintf(name, sizeof name, kOther[o % 7], o);
      ++o;
    }
    touch(name);
  }
  for (int i = 0; i < f.folders; ++i) {
    if (i == 0 && !subfolder.empty()) {
      std::snprintf(name, sizeof name, "%s", subfolder.c_str());
    } else {
      // Every tenth folder named like a picture: it is no file to list.
      std::snprintf(name, sizeof name, i % 10 ? "Folder%05d" : "Set%05d.bmp", i);
    }
    if (::mkdirat(dir, name, 0755) != 0) std::exit(1);
  }
  ::close(dir);
}

void SetField(const char* text) { SetDlgItemTextA(Form(), IDC_DIRECTORY, text); }

std::string FieldText() {
  char text[512] = {};
  GetDlgItemTextA(Form(), IDC_DIRECTORY, text, sizeof text);
  return text;
}

// The directory list's double-click on its entry `text`, as the list tells it.
void DoubleClickDirEntry(const std::string& text) {
  HWND list = Control(IDC_DIRLIST);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(uibench::Row(IDC_DIRLIST, text)), 0);
  SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_DIRLIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
}

struct Samples {
  std::vector<double> bare, fieldHandler, fieldPainted, backslash, backspace, parent, child;
  std::vector<double> coldBare, coldField;  // after a pause, as a user who looked at a picture a while
};

// The pause before a cold run: long enough for memory freed before it to
// cost what fresh memory costs, and for the processor to have slowed down.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

void Measure(const fs::path& large, int rounds, Samples& s) {
  HWND bmpList = Control(IDC_BMPLIST);
  HWND dirList = Control(IDC_DIRLIST);
  const std::size_t entries = kLarge.bmps + kLarge.others + kLarge.folders + 2;  // "." and ".."

  // One untimed pass of each warms the caches.
  Check(BareReaddir(large) == entries, "the bare pass does not see every entry");
  SetField("P:\\large");
  uibench::Settle();
  Check(Count(IDC_BMPLIST) == kLarge.bmps, "list 1005 does not hold the large folder's BMP files");

  // The field changes from a small folder to the large one (the list held a
  // few entries before), at once or after a pause; the bare pass likewise.
  auto bare = [&](bool afterPause, std::vector<double>& samples) {
    SetField("P:\\small");
    uibench::Settle();
    if (afterPause) Pause();
    std::size_t n = 0;
    samples.push_back(TimeMs([&] { n = BareReaddir(large); }));
    Check(n == entries, "the bare pass does not see every entry");
  };
  auto field = [&](bool afterPause, std::vector<double>& samples, std::vector<double>* handlers) {
    SetField("P:\\small");
    uibench::Settle();
    if (afterPause) Pause();
    double handler = 0;
    bool painted = false;
    samples.push_back(TimeMs([&] {
      handler = TimeMs([] { SetField("P:\\large"); });
      painted = uibench::SettleUntilPainted({bmpList});
    }));
    if (handlers != nullptr) handlers->push_back(handler);
    Check(painted, "list 1005 did not paint");
    Check(Count(IDC_BMPLIST) == kLarge.bmps, "list 1005 does not hold the large folder's BMP files");
  };

  for (int r = 0; r < rounds; ++r) {
    // Which goes first alternates from round to round.
    for (bool afterPause : {false, true}) {
      std::vector<double>& bareSamples = afterPause ? s.coldBare : s.bare;
      std::vector<double>& fieldSamples = afterPause ? s.coldField : s.fieldPainted;
      std::vector<double>* handlers = afterPause ? nullptr : &s.fieldHandler;
      if (r % 2) {
        field(afterPause, fieldSamples, handlers);
        bare(afterPause, bareSamples);
      } else {
        bare(afterPause, bareSamples);
        field(afterPause, fieldSamples, handlers);
      }
    }
    SetField("P:\\large");  // where the keystrokes below begin
    uibench::Settle();

    // One keystroke more in the field: a trailing "\" names the same folder,
    // so the whole listing is read and shown again; Backspace takes it back,
    // with the same work.
    auto* edit = static_cast<QLineEdit*>(uibench::Widget(Control(IDC_DIRECTORY)));
    SetFocus(Control(IDC_DIRECTORY));
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    uibench::Settle();
    s.backslash.push_back(TimeMs([&] {
      QTest::keyClick(edit, '\\');
      uibench::SettleUntilPainted({bmpList});
    }));
    Check(FieldText() == "P:\\large\\", "the keystroke did not reach the field");
    Check(Count(IDC_BMPLIST) == kLarge.bmps, "list 1005 does not hold the large folder's BMP files");
    s.backspace.push_back(TimeMs([&] {
      QTest::keyClick(edit, Qt::Key_Backspace);
      uibench::SettleUntilPainted({bmpList});
    }));
    Check(FieldText() == "P:\\large", "the keystroke did not reach the field");
    Check(Count(IDC_BMPLIST) == kLarge.bmps, "list 1005 does not hold the large folder's BMP files");
  }

  // Up and down between two folders of 100 entries each: from inner, "[..]"
  // lists small's folders and pictures.
  SetField("P:\\small\\inner");
  SendMessageA(dirList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_DIRLIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(dirList));
  uibench::Settle();
  for (int r = 0; r < rounds + 1; ++r) {
    bool painted = false;
    const double up = TimeMs([&] {
      DoubleClickDirEntry("[..]");
      painted = uibench::SettleUntilPainted({dirList, bmpList});
    });
    Check(painted, "the lists did not paint");
    Check(uibench::CurrentDirectory() == "P:\\small" && uibench::Row(IDC_DIRLIST, "[inner]") >= 0 &&
              Count(IDC_BMPLIST) == kSmall.bmps,
          "[..] did not list the parent folder");
    const double down = TimeMs([&] {
      DoubleClickDirEntry("[inner]");
      painted = uibench::SettleUntilPainted({dirList, bmpList});
    });
    Check(painted, "the lists did not paint");
    Check(uibench::CurrentDirectory() == "P:\\small\\inner" && Count(IDC_BMPLIST) == kSmall.bmps,
          "[inner] did not list the folder");
    if (r == 0) continue;  // warm-up
    s.parent.push_back(up);
    s.child.push_back(down);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path kept;
  if (argc > 2 && std::strcmp(argv[1], "--folders") == 0) {
    kept = fs::absolute(argv[2]);
    argv += 2;
    argc -= 2;
  }
  const char* env = std::getenv("BENCH_ROUNDS");
  const int rounds = std::max(1, std::atoi(argc > 1 ? argv[1] : env ? env : "9"));

  std::string pattern = (fs::temp_directory_path() / "pixdeck-navbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;
  const fs::path root = kept.empty() ? work / "drive" : kept / "navigation-drive";
  auto populate = [&] {
    Populate(root / "large", kLarge);
    Populate(root / "small", kSmall, "inner");
    Populate(root / "small" / "inner", kSmall);
    return true;
  };
  if (kept.empty()) {
    populate();
  } else {
    // Names how Populate fills the folders: change it whenever that changes.
    const std::string recipe = "navigation folders: large 400000/590000/10000, small and inner 40/55/5, names 1";
    fs::create_directories(kept);
    if (!uibench::KeepFolders(kept / "navigation-drive.made", recipe,
                              {root, root / "large", root / "small", root / "small" / "inner"}, populate)) {
      std::fprintf(stderr, "navigation_bench: cannot make the folders in %s\n", kept.c_str());
      return 1;
    }
  }
  uibench::MapDrives(work, {{'P', root}});
  // The program starts where it was started: at P:'s root.
  char oldCwd[4096];
  if (!::getcwd(oldCwd, sizeof oldCwd) || ::chdir(root.c_str()) != 0) return 1;

  Samples s;
  const int code = uibench::RunProgram([&] { Measure(root / "large", rounds, s); });
  Check(code == 0, "the program did not end normally");
  Check(uibench::MessageBoxes() == 0, "the program showed a message box");
  if (::chdir(oldCwd) != 0) return 1;
  std::error_code ec;
  fs::remove_all(work, ec);
  if (uibench::Failed()) return 1;

  const double bare = Median(s.bare);
  const double field = Median(s.fieldPainted);
  const double parent = Median(s.parent);
  auto line = [](const char* label, double ms) { std::printf("  %-54s %8.2f ms", label, ms); };
  std::printf("a folder of 1,000,000 entries (400,000 BMP files, 590,000 other files, 10,000 folders),\n"
              "  median of %d rounds\n", rounds);
  line("one bare readdir pass over it", bare);
  std::printf("\n");
  line("field set to it, to list 1005 filled and painted", field);
  std::printf("  %.2fx the bare pass (<= %.1fx) %s\n", field / bare, kBareTarget, Verdict(field <= kBareTarget * bare));
  line("  of which the change notification's handler", Median(s.fieldHandler));
  std::printf("\n");
  const double coldBare = Median(s.coldBare);
  const double coldField = Median(s.coldField);
  line("after 1.5 s idle: one bare readdir pass over it", coldBare);
  std::printf("\n");
  line("after 1.5 s idle: field set to it, to list painted", coldField);
  std::printf("  %.2fx the bare pass (<= %.1fx) %s\n", coldField / coldBare, kBareTarget,
              Verdict(coldField <= kBareTarget * coldBare));
  line("keystroke \"\\\" after \"P:\\large\", to list 1005 painted", Median(s.backslash));
  std::printf("  %.2fx the bare pass\n", Median(s.backslash) / bare);
  line("keystroke Backspace back to \"P:\\large\", the same", Median(s.backspace));
  std::printf("  %.2fx the bare pass\n", Median(s.backspace) / bare);
  std::printf("folders of 100 entries (40 BMP files, 55 other files, 5 folders), median of %d rounds\n", rounds);
  line("double-click on [..], to both lists filled and painted", parent);
  std::printf("  (<= %.0f ms) %s\n", kParentTarget, Verdict(parent <= kParentTarget));
  line("double-click on a folder, the same", Median(s.child));
  std::printf("\n");
  return 0;
}
