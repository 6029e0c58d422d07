// The preview in the real program: from the BMP list's selection-change
// notification to the last pixel of the picture on the frame's surface, for
// the renderer benchmark's large pictures, against one plain read of the
// same file in the same run; then, in a process of its own, the program's
// peak memory while it previews the 100 MB picture, and after 100 previews.
// preview_bench PICTURES_DIR [ROUNDS]   (default: BENCH_ROUNDS, else 9)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ui/program.h"
#include "res/resource.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;
using uibench::Check;
using uibench::Control;
using uibench::Form;
using uibench::Median;
using uibench::TimeMs;
using uibench::Verdict;

namespace {

constexpr double kReadTarget = 1.5;
constexpr double kMemoryMarginMB = 20.0;
// What previews after the first may add at most: see MemoryMain.
constexpr double kRepeatGrowthMB = 2.0;
constexpr double MB = 1024.0 * 1024.0;

struct Case {
  const char* file;
  const char* label;
  bool target;  // the read target applies
};
const Case kCases[] = {
    {"8bit_4000x3000.bmp", "8-bit 4000x3000", true},
    {"8bit_10000x10000.bmp", "8-bit 10000x10000", true},
    {"rle8_4000x3000.bmp", "RLE8 4000x3000", false},
};
const char* const kMemoryFile = "8bit_10000x10000.bmp";
constexpr int kPreviewsInARow = 100;

// One plain read: open, read the whole file into a fresh buffer in one
// request, close and free, as a process of its own would. With `huge` the
// buffer is advised onto huge pages.
bool PlainRead(const fs::path& path, bool huge) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::size_t page = huge ? std::size_t{2} << 20 : 4096;
  const std::size_t mapped = (size + page) & ~(page - 1);
  void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  if (huge) ::madvise(block, mapped, MADV_HUGEPAGE);
  auto* buffer = static_cast<unsigned char*>(block);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  volatile unsigned char sink = size ? buffer[size - 1] : 0;
  (void)sink;
  ::munmap(block, mapped);
  return done == size;
}

// The user picks `file` in the BMP list: the selection moves there and the
// list tells the form. Returns when the handler has drawn the picture.
void Pick(const char* file) {
  HWND list = Control(IDC_BMPLIST);
  const int row = uibench::Row(IDC_BMPLIST, file);
  Check(row >= 0, std::string("the BMP list has no ") + file);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_BMPLIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

struct Frame {
  int width = 0, height = 0;
  bool drawn = false;  // anything but black on it
};

Frame FrameNow() {
  Frame f;
  HWND frame = Control(IDC_IMAGEVIEW);
  HDC dc = GetDC(frame);
  const PixelSurface s = GetDCSurface(dc);
  f.width = s.width;
  f.height = s.height;
  for (int y = 0; y < s.height && !f.drawn; ++y)
    for (int x = 0; x < s.width && !f.drawn; ++x) f.drawn = (s.pixels[y * s.stride + x] & 0xFFFFFF) != 0;
  ReleaseDC(frame, dc);
  return f;
}

struct Samples {
  std::vector<double> read, hugeRead, drawn, shown;
};

void MeasureTimes(const fs::path& pictures, int rounds, std::vector<Samples>& samples, Frame& frame) {
  HWND view = Control(IDC_IMAGEVIEW);
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    const Case& k = kCases[c];
    Samples& s = samples[c];
    const fs::path path = pictures / k.file;
    // Untimed: the file into the page cache, and the previous picture of the
    // same size, which every timed preview releases first.
    Check(PlainRead(path, false), std::string("cannot read ") + k.file);
    Pick(k.file);
    uibench::Settle();
    for (int r = 0; r < rounds; ++r) {
      auto read = [&] {
        bool ok = true;
        s.read.push_back(TimeMs([&] { ok = PlainRead(path, false); }));
        s.hugeRead.push_back(TimeMs([&] { ok = ok && PlainRead(path, true); }));
        Check(ok, std::string("cannot read ") + k.file);
      };
      auto preview = [&] {
        double drawn = 0;
        bool painted = false;
        s.shown.push_back(TimeMs([&] {
          drawn = TimeMs([&] { Pick(k.file); });
          painted = uibench::SettleUntilPainted({view});
        }));
        s.drawn.push_back(drawn);
        Check(painted, "the frame did not paint");
      };
      if (r % 2) {
        preview();
        read();
      } else {
        read();
        preview();
      }
    }
    frame = FrameNow();
    Check(frame.drawn, std::string("no picture in the frame after ") + k.file);
  }
}

struct Memory {
  std::size_t idlePeak = 0, idleResident = 0;
  std::size_t firstPeak = 0, firstResident = 0;
  std::size_t laterPeak = 0, lastResident = 0;    // previews 2 to 100 of the same picture
  std::size_t mixedPeak = 0, mixedResident = 0;  // then the three pictures in turn
};

void MeasureMemory(Memory& m) {
  uibench::Settle();
  m.idlePeak = uibench::StatusBytes("VmHWM");
  m.idleResident = uibench::StatusBytes("VmRSS");
  Pick(kMemoryFile);
  uibench::Settle();
  m.firstPeak = uibench::StatusBytes("VmHWM");
  m.firstResident = uibench::StatusBytes("VmRSS");
  Check(FrameNow().drawn, "no picture in the frame");

  // From here the peak counts what the later previews need alone.
  Check(uibench::ResetPeak(), "cannot reset the peak");
  for (int i = 1; i < kPreviewsInARow; ++i) {
    Pick(kMemoryFile);
    uibench::Settle();
  }
  m.laterPeak = uibench::StatusBytes("VmHWM");
  m.lastResident = uibench::StatusBytes("VmRSS");
  Check(FrameNow().drawn, "no picture in the frame");

  // The large picture and the two smaller ones in turn, ending on the large one.
  Check(uibench::ResetPeak(), "cannot reset the peak");
  const char* const turn[] = {kMemoryFile, kCases[0].file, kCases[2].file};
  for (int i = 1; i <= 3 * 33; ++i) {
    Pick(turn[i % 3]);
    uibench::Settle();
  }
  m.mixedPeak = uibench::StatusBytes("VmHWM");
  m.mixedResident = uibench::StatusBytes("VmRSS");
}

double Growth(std::size_t now, std::size_t before) { return (static_cast<double>(now) - before) / MB; }

// Runs the program over the pictures' folder, mapped as P: and current.
int Run(const fs::path& pictures, const std::function<void()>& script) {
  std::string pattern = (fs::temp_directory_path() / "pixdeck-previewbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;
  uibench::MapDrives(work, {{'P', pictures}});
  char oldCwd[4096];
  if (!::getcwd(oldCwd, sizeof oldCwd) || ::chdir(pictures.c_str()) != 0) return 1;
  const int code = uibench::RunProgram(script);
  Check(code == 0, "the program did not end normally");
  Check(uibench::MessageBoxes() == 0, "the program showed a message box");
  std::error_code ec;
  fs::remove_all(work, ec);
  return ::chdir(oldCwd) == 0 && !uibench::Failed() ? 0 : 1;
}

int MemoryMain(const fs::path& pictures) {
  Memory m;
  if (Run(pictures, [&] { MeasureMemory(m); }) != 0) return 1;
  const double file = static_cast<double>(fs::file_size(pictures / kMemoryFile));
  const double limit = static_cast<double>(m.idlePeak) + file + kMemoryMarginMB * MB;
  std::printf("peak memory (VmHWM) and resident memory (VmRSS) while previewing 8-bit 10000x10000 (file %.1f MB)\n",
              file / MB);
  auto line = [](const char* label, std::size_t peak, std::size_t resident) {
    std::printf("  %-36s peak %7.1f MB  resident %7.1f MB", label, peak / MB, resident / MB);
  };
  line("idle, before the first preview", m.idlePeak, m.idleResident);
  std::printf("\n");
  line("the first preview", m.firstPeak, m.firstResident);
  std::printf("  peak over idle peak and file %+.1f MB (< +%.0f MB) %s\n", (m.firstPeak - m.idlePeak - file) / MB,
              kMemoryMarginMB, Verdict(static_cast<double>(m.firstPeak) < limit));
  // The drawing threads touch their stacks and allocator arenas on later
  // previews, which is a fixed cost; a leak grows with every preview, by
  // far more than this over 99 of them.
  const double growthLimit = kRepeatGrowthMB * MB;
  const bool flat = static_cast<double>(m.laterPeak) < static_cast<double>(m.firstPeak) + growthLimit &&
                    static_cast<double>(m.lastResident) < static_cast<double>(m.firstResident) + growthLimit;
  char label[64];
  std::snprintf(label, sizeof label, "previews 2 to %d of it, in a row", kPreviewsInARow);
  line(label, m.laterPeak, m.lastResident);
  std::printf("  over the first: %+.2f MB, %+.2f MB (< +%.0f MB) %s\n", Growth(m.laterPeak, m.firstPeak),
              Growth(m.lastResident, m.firstResident), kRepeatGrowthMB, Verdict(flat));
  line("99 more, the three pictures in turn", m.mixedPeak, m.mixedResident);
  std::printf("  over the first: %+.2f MB, %+.2f MB\n", Growth(m.mixedPeak, m.firstPeak),
              Growth(m.mixedResident, m.firstResident));
  return 0;
}

int TimeMain(const fs::path& pictures, int rounds) {
  std::vector<Samples> samples(std::size(kCases));
  Frame frame;
  if (Run(pictures, [&] { MeasureTimes(pictures, rounds, samples, frame); }) != 0) return 1;
  std::printf("preview: selection change of list 1005 to the picture on the frame's surface (%dx%d device pixels),\n"
              "  median of %d rounds, ms\n",
              frame.width, frame.height, rounds);
  std::printf("  %-20s %10s %10s %12s %12s   %s\n", "case", "read", "huge read", "drawn", "+ repaint",
              "drawn / read (target)");
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    const Samples& s = samples[c];
    const double read = Median(s.read), drawn = Median(s.drawn);
    std::printf("  %-20s %10.1f %10.1f %12.1f %12.1f   %.2fx", kCases[c].label, read, Median(s.hugeRead), drawn,
                Median(s.shown), drawn / read);
    if (kCases[c].target) std::printf(" (<= %.1fx) %s", kReadTarget, Verdict(drawn <= kReadTarget * read));
    std::printf("\n");
  }
  std::printf("  read: open, read the whole file into fresh memory, close, free; huge read: the same on huge\n"
              "  pages; drawn: the handler's return; + repaint: until the frame has painted (the screen\n"
              "  itself: screen_bench).\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--memory") == 0) return MemoryMain(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_bench PICTURES_DIR [ROUNDS]\n");
    return 2;
  }
  const fs::path pictures = fs::absolute(argv[1]);
  const char* env = std::getenv("BENCH_ROUNDS");
  const int rounds = std::max(1, std::atoi(argc > 2 ? argv[2] : env ? env : "9"));

  // The memory in a process of its own, started before this one has a
  // window system, so that nothing measured here is counted there.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execl("/proc/self/exe", argv[0], "--memory", pictures.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const bool memoryOk = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const int times = TimeMain(pictures, rounds);
  return memoryOk && times == 0 ? 0 : 1;
}
