// PixDeck as a user meets it on a real X server (bench/ui/run starts Xvfb),
// driven from this process of its own: key presses and double-clicks sent
// through the server's XTEST extension, and the screen read back from the
// server until it shows what the user waits for.
//
// - Start: launch to the first frame on the screen, PixDeck beside a bare
//   Qt Widgets window with the same controls; resident memory after 3 s.
// - Preview: a key press in the BMP list until the frame on the screen
//   equals bmprender's frame of the same file, warm (right after the same
//   picture), cold (after 3 s on another picture) and evicted (the file
//   dropped from the page cache first); beside each, one plain read of the
//   same file in the same state, in the same round.
// - The fixed path: the same key press to the 1x1 picture, beside a bare
//   Qt window with the same controls whose frame paints a picture made
//   before the key (the same expected frame), warm and cold, the two
//   windows side by side and taking the keys in turn in each round.
// - A true-colour picture: the key press until its message box is on the
//   screen.
// - A folder of 1,000,000 entries: opened from the Dir/Drive List (Enter
//   on it, which is its double-click) until both lists show their final
//   contents, against one readdir pass over it, warm and after 3 s idle.
//
// screen_bench PIXDECK BMPRENDER PEER PICTURES_DIR   (DISPLAY set)
// BENCH_PROGRAM_CPUS ("0,1"), when set, keeps the programs it starts, and the
// reads they are set against, to those CPUs. BENCH_ROUNDS sets the rounds (default 9); BENCH_ONLY, when set, keeps the
// rows whose label holds it ("RLE8", "start", "folder"), or one of its
// comma-separated parts ("1-bit,RLE").
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/ui/kept_folders.h"
#include "bench/ui/readdir_floor.h"
#include "bench/ui/xserver.h"

namespace fs = std::filesystem;
using xbench::Clock;
using xbench::MsSince;
using xbench::Pixels;
using xbench::Rect;
using xbench::Server;
using xbench::Spread;
using xbench::SpreadOf;
using xbench::WaitFor;

namespace {

constexpr auto kLook = std::chrono::milliseconds(3000);  // on another picture, or idle, before a cold run
const char* const kSmall = "8bit_fit_320x160.bmp";

bool failed = false;
void Check(bool ok, const std::string& what) {
  if (!ok && !failed) std::fprintf(stderr, "screen_bench: %s\n", what.c_str());
  failed = failed || !ok;
}

bool Chosen(const char* label) {
  const char* only = std::getenv("BENCH_ONLY");
  if (only == nullptr) return true;
  for (std::string_view rest = only;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    if (!part.empty() && std::string_view(label).find(part) != std::string_view::npos) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

void Rest() { std::this_thread::sleep_for(kLook); }

// ---------------------------------------------------------------- CPUs

// The program's CPUs, BENCH_PROGRAM_CPUS ("0,1"), its X server's too; false
// when it is not set, and the program shares this process's CPUs.
bool ProgramCpus(cpu_set_t& set) {
  CPU_ZERO(&set);
  const char* list = std::getenv("BENCH_PROGRAM_CPUS");
  if (list == nullptr) return false;
  for (const char* at = list; *at != '\0';) {
    char* end = nullptr;
    const long cpu = std::strtol(at, &end, 10);
    if (end == at) break;
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(static_cast<int>(cpu), &set);
    at = *end == ',' ? end + 1 : end;
  }
  return CPU_COUNT(&set) > 0;
}

// The program runs on the CPUs of BENCH_PROGRAM_CPUS, when set: this
// process may be on others, looking at the screen.
void KeepToProgramCpus() {
  cpu_set_t set;
  if (ProgramCpus(set)) ::sched_setaffinity(0, sizeof set, &set);
}

// A floor is measured where the program runs: on the program's CPUs for as
// long as it lasts, and back on this process's own after it. A read on the
// onlooker's free CPUs would have cores that the program, and a machine of
// that many cores, does not.
class OnProgramCpus {
 public:
  OnProgramCpus() {
    cpu_set_t set;
    moved_ = ProgramCpus(set) && ::sched_getaffinity(0, sizeof own_, &own_) == 0 &&
             ::sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~OnProgramCpus() {
    if (moved_) ::sched_setaffinity(0, sizeof own_, &own_);
  }
  OnProgramCpus(const OnProgramCpus&) = delete;
  OnProgramCpus& operator=(const OnProgramCpus&) = delete;

 private:
  cpu_set_t own_{};
  bool moved_ = false;
};

// ---------------------------------------------------------------- floors

// One plain read: open, read the whole file into memory fresh from the
// system, close, free.
bool PlainRead(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::size_t mapped = (size + 4096) & ~std::size_t{4095};
  void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  auto* buffer = block == MAP_FAILED ? nullptr : static_cast<unsigned char*>(block);
  std::size_t done = 0;
  while (buffer != nullptr && done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  volatile unsigned char sink = buffer != nullptr && size ? buffer[size - 1] : 0;
  (void)sink;
  if (buffer != nullptr) ::munmap(buffer, mapped);
  return done == size;
}

double TimedRead(const fs::path& path) {
  const OnProgramCpus there;
  const auto start = Clock::now();
  Check(PlainRead(path), "cannot read " + path.string());
  return MsSince(start);
}

// Drops the file's pages from the page cache, as memory pressure would;
// false when some stayed. Pages that a process has mapped stay: the file
// must not be the picture PixDeck shows.
bool Evict(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  struct stat st {};
  bool dropped = ::fstat(fd, &st) == 0;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* view = dropped && size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (view != MAP_FAILED) {
    std::vector<unsigned char> in((size + 4095) / 4096);
    dropped = ::mincore(view, size, in.data()) == 0 &&
              std::none_of(in.begin(), in.end(), [](unsigned char page) { return (page & 1) != 0; });
    ::munmap(view, size);
  }
  ::close(fd);
  return dropped;
}

// ---------------------------------------------------------------- processes

// Starts `program` in `cwd` with XDG_CONFIG_HOME at `config` and the
// arguments `args`; its output goes to /dev/null.
pid_t Start(const fs::path& program, const fs::path& cwd, const fs::path& config,
            const std::vector<std::string>& args = {}) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  KeepToProgramCpus();
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

std::size_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

// ---------------------------------------------------------------- the screen

// The preview frame: where long runs of black lie in the window. Empty when
// there are none, or when the whole window is black (not drawn yet).
Rect FindFrame(const Pixels& window) {
  int left = window.width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width;) {
      if (window.At(x, y) != 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < window.width && window.At(end, y) == 0) ++end;
      if (end - x >= 64) {
        left = std::min(left, x);
        right = std::max(right, end);
        if (top < 0) top = y;
        bottom = y + 1;
      }
      x = end;
    }
  }
  if (right < 0 || (right - left) * 10 > window.width * 9) return {};
  return {left, top, right - left, bottom - top};
}

// The two list boxes: the tall white areas of the window, left to right
// (the Dir/Drive List, then the BMP list).
std::vector<Rect> FindLists(const Pixels& window) {
  std::vector<char> seen(window.data.size(), 0);
  std::vector<Rect> found;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(window.data.size()); ++start) {
    if (seen[start] || window.data[start] != 0xFFFFFF) continue;
    int left = window.width, right = 0, top = window.height, bottom = 0;
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % window.width, y = at / window.width;
      left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y), bottom = std::max(bottom, y + 1);
      const int next[4] = {x > 0 ? at - 1 : -1, x + 1 < window.width ? at + 1 : -1, y > 0 ? at - window.width : -1,
                           y + 1 < window.height ? at + window.width : -1};
      for (int n : next) {
        if (n >= 0 && !seen[n] && window.data[n] == 0xFFFFFF) {
          seen[n] = 1;
          stack.push_back(n);
        }
      }
    }
    if (right - left >= 40 && bottom - top >= 40) found.push_back({left, top, right - left, bottom - top});
  }
  std::sort(found.begin(), found.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
  return found;
}

// The height of a list's rows: the distance between the tops of its first
// two lines of text.
int RowHeight(const Pixels& window, const Rect& list) {
  std::vector<int> starts;
  bool inText = false;
  for (int y = list.y; y < list.y + list.height && starts.size() < 2; ++y) {
    bool text = false;
    for (int x = list.x; x < list.x + list.width && !text; ++x) text = window.At(x, y) != 0xFFFFFF;
    if (text && !inText) starts.push_back(y);
    inText = text;
  }
  return starts.size() == 2 ? starts[1] - starts[0] : 0;
}

Rect Offset(const Rect& r, const Rect& by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }

// The screen's area once it has stopped changing for `quiet` seconds.
Pixels Settled(Server& x, const Rect& area, double quiet, const std::function<bool(const Pixels&)>& acceptable) {
  Pixels last = x.Grab(area);
  auto since = Clock::now();
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Pixels now = x.Grab(area);
    if (!(now == last)) {
      last = std::move(now);
      since = Clock::now();
    } else if (std::chrono::duration<double>(Clock::now() - since).count() >= quiet && acceptable(last)) {
      return last;
    }
  }
  return {};
}

// ---------------------------------------------------------------- start-up

struct StartSamples {
  std::vector<double> ms, rss;
};

// Launches `program` until its first frame is on the screen; returns the
// milliseconds, and notes the resident memory 3 s later.
void TimeStart(Server& x, const fs::path& program, const fs::path& cwd, const fs::path& config, StartSamples& s) {
  const auto start = Clock::now();
  const pid_t pid = Start(program, cwd, config);
  bool shown = WaitFor(
      [&] {
        for (Window w : x.WindowsOf(pid)) {
          const Rect place = x.Place(w);
          if (!FindFrame(x.Grab(place)).Empty()) return true;
        }
        return false;
      },
      20);
  const double ms = MsSince(start);
  Check(shown, program.filename().string() + " showed no frame");
  Rest();
  if (shown) {
    s.ms.push_back(ms);
    s.rss.push_back(static_cast<double>(ResidentBytes(pid)) / (1024.0 * 1024.0));
  }
  Stop(pid);
}

// ---------------------------------------------------------------- the program

struct Case {
  const char* file;
  const char* label;
  bool cold;  // also after 3 s on another picture
  double target;  // at most so many times one read; 0: none
};
const Case kCases[] = {
    {"8bit_1x1.bmp", "8-bit 1x1", true, 0},
    {"1bit_4000x3000.bmp", "1-bit 4000x3000", true, 1.0},
    {"4bit_4000x3000.bmp", "4-bit 4000x3000", true, 1.0},
    {"8bit_4000x3000.bmp", "8-bit 4000x3000", true, 1.0},
    {"rle4_4000x3000.bmp", "RLE4 4000x3000", true, 1.0},
    {"rle8_4000x3000.bmp", "RLE8 4000x3000", true, 1.0},
    {"8bit_10000x10000.bmp", "8-bit 10000x10000", true, 1.0},
    {"16bit_table_4000x3000.bmp", "16-bit 4000x3000 + table", false, 1.2},
    {"24bit_table_4000x3000.bmp", "24-bit 4000x3000 + table", false, 1.0},
    {"32bit_table_4000x3000.bmp", "32-bit 4000x3000 + table", false, 1.0},
};
const char* const kTrueColour = "24bit_4000x3000.bmp";
const char* const kOneByOne = "8bit_1x1.bmp";
constexpr double kOneByOneMs = 1.0;
constexpr double kFloorTarget = 1.0;
constexpr double kListingTarget = 1.5;
constexpr double kStartTarget = 1.0;

struct Timing {
  std::vector<double> shown, read;
};
struct Row {
  Timing warm, cold, evicted;
};

// The bare Qt window under the fixed path: its key presses to the 1x1
// picture, warm and cold.
struct Floor {
  fs::path peer;
  fs::path scratch;  // where its pictures are written for it to read
  std::vector<double> warm, cold;
};

// The running program, its main window and where its controls are.
struct Program {
  pid_t pid = -1;
  Window main = 0;
  Rect window, frame, dirList, bmpList;
  int rowHeight = 0;
};

bool FindProgram(Server& x, Program& p);

// The BMP list holds, for case i, "cNNa.bmp" (the small picture) just above
// "cNNb.bmp" (the case's picture); the true-colour picture is the last, "t.bmp".
std::string Name(std::size_t i, char which) {
  char name[32];
  std::snprintf(name, sizeof name, "c%02zu%c.bmp", i, which);
  return name;
}

bool Link(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, ec);
  return !ec;
}

class Driver {
 public:
  Driver(Server& x, Program& p, const fs::path& bmprender, const fs::path& folder)
      : x_(x), p_(p), bmprender_(bmprender), folder_(folder) {}

  // bmprender's frame of `file`, at the frame's size.
  Pixels Expected(const fs::path& file) {
    const fs::path png = fs::temp_directory_path() / ("pixdeck-screenbench-" + std::to_string(::getpid()) + ".png");
    const std::string size = std::to_string(p_.frame.width) + "x" + std::to_string(p_.frame.height);
    const std::string command =
        "'" + bmprender_.string() + "' '" + file.string() + "' '" + png.string() + "' --frame " + size + " >/dev/null";
    Pixels out;
    if (std::system(command.c_str()) == 0) out = xbench::ReadPng(png);
    std::error_code ec;
    fs::remove(png, ec);
    return out;
  }

  // Moves the BMP list's selection to `row` one key at a time, each
  // picture passed shown before the next key.
  void MoveTo(int row, const std::vector<Pixels>& pictures) {
    while (current_ != row) {
      const bool down = row > current_;
      current_ += down ? 1 : -1;
      x_.Tap(down ? XK_Down : XK_Up);
      Check(WaitFor([&] { return x_.Shows(p_.frame, pictures[current_]); }, 30),
            "row " + std::to_string(current_) + " never reached the screen");
    }
  }

  // One key press to the next row, timed until its picture is on the screen.
  double TimedDown(const std::vector<Pixels>& pictures) {
    ++current_;
    const auto start = Clock::now();
    x_.Tap(XK_Down);
    const bool shown = WaitFor([&] { return x_.Shows(p_.frame, pictures[current_]); }, 30);
    const double ms = MsSince(start);
    Check(shown, "row " + std::to_string(current_) + " never reached the screen");
    return ms;
  }

  int current_ = 0;

 private:
  Server& x_;
  Program& p_;
  fs::path bmprender_;
  fs::path folder_;
};

bool FindProgram(Server& x, Program& p) {
  const bool up = WaitFor(
      [&] {
        for (Window w : x.WindowsOf(p.pid)) {
          p.main = w;
          p.window = x.Place(w);
          if (!FindFrame(x.Grab(p.window)).Empty()) return true;
        }
        return false;
      },
      20);
  if (!up) return false;
  x.Focus(p.main);
  // Drawn whole once nothing changes any more.
  const Pixels window = Settled(x, p.window, 0.5, [](const Pixels&) { return true; });
  p.frame = Offset(FindFrame(window), p.window);
  const std::vector<Rect> lists = FindLists(window);
  if (p.frame.Empty() || lists.size() != 2) return false;
  p.dirList = Offset(lists[0], p.window);
  p.bmpList = Offset(lists[1], p.window);
  p.rowHeight = RowHeight(window, lists[0]);
  return p.rowHeight > 0;
}

void PrintTiming(const char* label, const Timing& t, double target, const char* unit = "read") {
  if (t.shown.empty()) return;
  const Spread s = SpreadOf(t.shown), r = SpreadOf(t.read);
  const double ratio = r.median > 0 ? s.median / r.median : 0;
  std::printf("  %-34s %7.2f %7.2f %7.2f  %7.2f %7.2f %7.2f  %6.2fx", label, s.min, s.median, s.max, r.min, r.median,
              r.max, ratio);
  if (target > 0) std::printf("  (<= %.1fx %s) %s", target, unit, ratio <= target ? "met" : "MISSED");
  std::printf("\n");
}

void PrintHeader(const char* what, const char* floor) {
  std::printf("  %-34s %23s  %23s  %7s\n", what, "min  median     max", floor, "ratio");
}

// ---------------------------------------------------------------- the rows

// The list takes the keys through its label's mnemonic, as a user reaches
// it, and Home shows its first picture.
void ReachList(Server& x, const Program& p, const Pixels& first, Driver& d, const char* who) {
  x.Tap(XK_b, true);
  x.Tap(XK_Home);
  Check(WaitFor([&] { return x.Shows(p.frame, first); }, 30), std::string("Home did not show the first picture in ") + who);
  d.current_ = 0;
}

// The bare window beside PixDeck's, its BMP list holding the same names, the
// 1x1 case's two rows with their expected frames.
bool StartFloor(Server& x, const Program& p, const fs::path& folder, const fs::path& config, Floor& floor,
                std::size_t oneByOne, const std::vector<Pixels>& pictures, Program& peer) {
  std::vector<std::string> args{"--at=" + std::to_string(p.window.x + p.window.width + 16) + ",0"};
  for (std::size_t c = 0; c <= std::size(kCases); ++c) {
    for (char which : {'a', 'b'}) {
      std::string arg = Name(c, which);
      if (c == oneByOne) {
        const fs::path png = floor.scratch / (Name(c, which) + ".png");
        if (!xbench::WritePng(png.string(), pictures[2 * c + (which == 'b')])) return false;
        arg += "=" + png.string();
      }
      args.push_back(arg);
    }
  }
  peer.pid = Start(floor.peer, folder, config, args);
  if (!FindProgram(x, peer)) {
    Check(false, "cannot find the bare window's frame and lists on the screen");
    return false;
  }
  if (peer.frame.width != p.frame.width || peer.frame.height != p.frame.height) {
    Check(false, "the bare window's frame is " + std::to_string(peer.frame.width) + "x" +
                     std::to_string(peer.frame.height) + ", PixDeck's " + std::to_string(p.frame.width) + "x" +
                     std::to_string(p.frame.height));
    return false;
  }
  return true;
}

void Previews(Server& x, Program& p, Driver& d, const fs::path& folder, const fs::path& config, int rounds,
              std::vector<Row>& rows, Timing& message, Floor& floor) {
  // The list's rows and what the frame shows for each.
  std::vector<Pixels> pictures;
  std::vector<std::size_t> chosen;
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    pictures.push_back(d.Expected(folder / Name(c, 'a')));
    pictures.push_back(d.Expected(folder / Name(c, 'b')));
    Check(!pictures.back().data.empty(), std::string("bmprender did not draw ") + kCases[c].file);
    if (Chosen(kCases[c].label)) chosen.push_back(c);
  }
  const int smallOfMessage = static_cast<int>(pictures.size());
  pictures.push_back(d.Expected(folder / Name(std::size(kCases), 'a')));
  Pixels black = pictures[0];
  std::fill(black.data.begin(), black.data.end(), 0);
  pictures.push_back(black);  // the true-colour row: black, after its messages
  if (failed) return;

  // The floor, when the 1x1 case is timed.
  std::size_t oneByOne = std::size(kCases);
  for (std::size_t c : chosen) {
    if (std::strcmp(kCases[c].file, kOneByOne) == 0) oneByOne = c;
  }
  Program peer;
  // The bare window ends with the rows, on every way out of them.
  struct StopAtEnd {
    Program& program;
    ~StopAtEnd() { Stop(program.pid); }
  } stopPeer{peer};
  Driver peerDriver(x, peer, {}, folder);
  const bool floorChosen = oneByOne < std::size(kCases);
  if (floorChosen) {
    StartFloor(x, p, folder, config, floor, oneByOne, pictures, peer);
    if (failed) return;
    ReachList(x, peer, pictures[0], peerDriver, "the bare window");
    x.Focus(p.main);
  }

  ReachList(x, p, pictures[0], d, "PixDeck");

  const bool messageChosen = Chosen("true-colour message box");
  Pixels box;
  Rect boxPlace;
  auto boxes = [&] {
    std::vector<Window> all = x.WindowsOf(p.pid);
    all.erase(std::remove(all.begin(), all.end(), p.main), all.end());
    return all;
  };
  // The message boxes of the true-colour row: the first is timed, both are
  // answered with Enter, and the frame is black after them.
  auto answerBoxes = [&] {
    for (int n = 0; n < 2; ++n) {
      Check(WaitFor([&] { return !boxes().empty(); }, 30), "no message box");
      Settled(x, x.Place(boxes().back()), 0.3, [](const Pixels&) { return true; });
      x.Tap(XK_Return);
      Check(WaitFor([&] { return boxes().empty(); }, 30), "the message box stayed");
    }
    x.Focus(p.main);
    Check(WaitFor([&] { return x.Shows(p.frame, pictures[smallOfMessage + 1]); }, 30), "the frame is not black");
  };
  if (messageChosen) {
    // Once untimed: what the first box looks like, drawn whole.
    d.MoveTo(smallOfMessage, pictures);
    x.Tap(XK_Down);
    Check(WaitFor([&] { return !boxes().empty(); }, 30), "no message box for a true-colour picture");
    if (!failed) {
      boxPlace = x.Place(boxes().back());
      box = Settled(x, boxPlace, 1.0, [](const Pixels&) { return true; });
      x.Tap(XK_Return);
      Check(WaitFor([&] { return boxes().size() == 1; }, 30), "the second message box did not come");
      Settled(x, x.Place(boxes().back()), 0.3, [](const Pixels&) { return true; });
      x.Tap(XK_Return);
      Check(WaitFor([&] { return boxes().empty(); }, 30), "the message box stayed");
      x.Focus(p.main);
      Check(WaitFor([&] { return x.Shows(p.frame, pictures[smallOfMessage + 1]); }, 30), "the frame is not black");
    }
    d.current_ = smallOfMessage + 1;
  }
  if (failed) return;

  for (int r = 0; r < rounds && !failed; ++r) {
    for (std::size_t c : chosen) {
      const int small = static_cast<int>(2 * c);
      const fs::path large = folder / Name(c, 'b');
      Row& row = rows[c];
      // Warm: right after the same picture was shown and left.
      d.MoveTo(small + 1, pictures);
      d.MoveTo(small, pictures);
      row.warm.shown.push_back(d.TimedDown(pictures));
      PlainRead(large);
      row.warm.read.push_back(TimedRead(large));
      // Evicted: the file's pages dropped from the page cache first. The
      // read's too, once PixDeck has left the picture: while it is shown,
      // its pages are mapped and stay in the cache.
      d.MoveTo(small, pictures);
      Check(Evict(large), std::string(kCases[c].file) + " stayed in the page cache");
      row.evicted.shown.push_back(d.TimedDown(pictures));
      d.MoveTo(small, pictures);
      Check(Evict(large), std::string(kCases[c].file) + " stayed in the page cache");
      row.evicted.read.push_back(TimedRead(large));
      if (kCases[c].cold) {
        // Cold: after a few seconds on another picture.
        d.MoveTo(small, pictures);
        Rest();
        row.cold.shown.push_back(d.TimedDown(pictures));
        PlainRead(folder / Name(c, 'a'));
        Rest();
        row.cold.read.push_back(TimedRead(large));
      }
    }
    if (floorChosen && !failed) {
      // The same moves in the bare window: the first waited key there takes
      // its activation's repaint out of the timed one.
      const int small = static_cast<int>(2 * oneByOne);
      x.Focus(peer.main);
      peerDriver.MoveTo(small + 1, pictures);
      peerDriver.MoveTo(small, pictures);
      floor.warm.push_back(peerDriver.TimedDown(pictures));
      peerDriver.MoveTo(small, pictures);
      Rest();
      floor.cold.push_back(peerDriver.TimedDown(pictures));
      x.Focus(p.main);
    }
    if (messageChosen) {
      d.MoveTo(smallOfMessage, pictures);
      const auto start = Clock::now();
      x.Tap(XK_Down);
      const bool shown = WaitFor(
          [&] {
            const std::vector<Window> all = boxes();
            if (all.empty()) return false;
            const Rect place = x.Place(all.back());
            return place.x == boxPlace.x && place.y == boxPlace.y && x.Shows(place, box);
          },
          30);
      message.shown.push_back(MsSince(start));
      Check(shown, "the message box never reached the screen");
      d.current_ = smallOfMessage + 1;
      answerBoxes();
      const fs::path trueColour = folder / Name(std::size(kCases), 'b');
      PlainRead(trueColour);
      message.read.push_back(TimedRead(trueColour));
    }
  }
}

struct Listing {
  std::vector<double> warm, warmBare, cold, coldBare;
};

// The Dir/Drive List's first entry, chosen and opened from the keys: Home
// chooses it, Enter opens it as a double-click does. Clicks sent soon after
// one another are taken for one double-click or another by the toolkit's
// own clock; keys are taken one by one.
void OpenFirstDirEntry(Server& x) {
  x.Tap(XK_Home);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  x.Tap(XK_Return);
}

void Folder(Server& x, Program& p, const fs::path& million, std::size_t entries, int rounds, Listing& l) {
  // The lists' two areas, side by side in one grab.
  const int left = p.dirList.x, top = std::min(p.dirList.y, p.bmpList.y);
  const Rect lists{left, top, p.bmpList.x + p.bmpList.width - left,
                   std::max(p.dirList.y + p.dirList.height, p.bmpList.y + p.bmpList.height) - top};
  // The list takes the keys after a click on its first entry, [-c-]; then
  // [-p-] lists the drive's current folder (the pictures), and its [..] the
  // drive's root.
  x.Click(p.dirList.x + 12, p.dirList.y + p.rowHeight / 2, p.frame.x + 4, p.frame.y + 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  x.Tap(XK_Down);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Pixels before = x.Grab(lists);
  x.Tap(XK_Return);
  Settled(x, lists, 1.0, [&](const Pixels& now) { return !(now == before); });
  before = x.Grab(lists);
  OpenFirstDirEntry(x);
  Settled(x, lists, 1.0, [&](const Pixels& now) { return !(now == before); });
  before = x.Grab(lists);
  // At the root [m] is the first entry; in it [..]. Untimed: what both lists
  // show when each listing is done, taken twice the same before it counts.
  Pixels atRoot, inFolder;
  for (int attempt = 0; attempt < 3 && inFolder.data.empty(); ++attempt) {
    Pixels seen[4];
    for (int i = 0; i < 4; ++i) {
      OpenFirstDirEntry(x);
      const Pixels& last = i > 0 ? seen[i - 1] : before;
      seen[i] = Settled(x, lists, i % 2 ? 1.0 : 3.0, [&](const Pixels& now) { return !(now == last); });
    }
    // seen: the folder, the root, the folder, the root.
    if (seen[0] == seen[2] && seen[1] == seen[3] && !seen[0].data.empty() && !seen[1].data.empty()) {
      inFolder = seen[0];
      atRoot = seen[1];
    }
    before = seen[3];
  }
  Check(!inFolder.data.empty(), "the folder's listing never settled the same twice");
  if (failed) return;
  // The screen looked at every millisecond: a listing takes hundreds of
  // them, and a look costs the X server the two lists' whole area.
  constexpr std::chrono::microseconds kListingLook{1000};
  auto shows = [&](const Pixels& expected) { return x.Shows(lists, expected); };
  auto back = [&] {
    OpenFirstDirEntry(x);
    const bool shown = WaitFor([&] { return shows(atRoot); }, 60, kListingLook);
    Check(shown, "[..] did not list the root again");
    if (const char* dir = std::getenv("BENCH_FAILURE_DIR"); !shown && dir != nullptr) {
      xbench::WritePng(std::string(dir) + "/expected.png", atRoot);
      xbench::WritePng(std::string(dir) + "/shown.png", x.Grab(lists));
    }
  };
  auto timed = [&](std::vector<double>& into) {
    x.Tap(XK_Home);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto start = Clock::now();
    x.Tap(XK_Return);
    const bool shown = WaitFor([&] { return shows(inFolder); }, 60, kListingLook);
    into.push_back(MsSince(start));
    Check(shown, "the folder's listing never reached the screen");
    // What was expected and what the screen shows, for a look at the two.
    if (const char* dir = std::getenv("BENCH_FAILURE_DIR"); !shown && dir != nullptr) {
      xbench::WritePng(std::string(dir) + "/expected.png", inFolder);
      xbench::WritePng(std::string(dir) + "/shown.png", x.Grab(lists));
    }
  };
  auto bare = [&](std::vector<double>& into) {
    std::size_t n = 0;
    const OnProgramCpus there;
    const auto start = Clock::now();
    n = BareReaddir(million);
    into.push_back(MsSince(start));
    Check(n == entries, "the bare pass does not see every entry");
  };
  Check(x.Shows(lists, atRoot), "the lists are not back at the root");
  for (int r = 0; r < rounds && !failed; ++r) {
    bare(l.warmBare);
    timed(l.warm);
    back();
    Rest();
    timed(l.cold);
    back();
    Rest();
    bare(l.coldBare);
  }
}

// A folder of 1,000,000 entries, made once and kept: 420,000 BMP files in three
// spellings of the extension, 570,000 other files (partly named like
// pictures) and 10,000 folders (every tenth named like a picture).
std::size_t MakeMillion(const fs::path& folder) {
  constexpr int kBmps = 420000, kOthers = 570000, kFolders = 10000;
  const std::size_t entries = kBmps + kOthers + kFolders + 2;  // "." and ".." too
  // Stamped beside it (inside, the stamp would be an entry too) with how
  // it is filled below: change the recipe whenever that changes.
  const fs::path done = folder.parent_path() / (folder.filename().string() + ".done");
  const char* const recipe = "screen folder: 420000/570000/10000, names 1";
  if (uibench::StampHolds(done, recipe, {folder})) return entries;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return 0;
  static const char* const kBmp[] = {"Img%06d.BMP", "img%06d.bmp", "IMG%06d.Bmp"};
  static const char* const kOther[] = {"Img%06d.txt", "notes%06d.TXT", "Img%06d.bmpx", "scan%06d.png",
                                       "Img%06d.bm",  "photo%06d.jpg", "Img%06d.bmp.gz"};
  char name[64];
  const long total = kBmps + kOthers;
  for (long i = 0, b = 0, o = 0; i < total; ++i) {
    if (b < kBmps && (o >= kOthers || b * total <= i * kBmps)) {
      std::snprintf(name, sizeof name, kBmp[b % 3], static_cast<int>(b));
      ++b;
    } else {
      std::snprintf(name, sizeof name, kOther[o % 7], static_cast<int>(o));
      ++o;
    }
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return 0;
    ::close(fd);
  }
  for (int i = 0; i < kFolders; ++i) {
    std::snprintf(name, sizeof name, i % 10 ? "Folder%05d" : "Set%05d.bmp", i);
    if (::mkdirat(dir, name, 0755) != 0) return 0;
  }
  ::close(dir);
  return uibench::WriteStamp(done, recipe, {folder}) ? entries : 0;
}

int Rounds() {
  const char* env = std::getenv("BENCH_ROUNDS");
  return env != nullptr ? std::max(1, std::atoi(env)) : 9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: screen_bench PIXDECK BMPRENDER PEER PICTURES_DIR\n");
    return 2;
  }
  const fs::path pixdeck = fs::absolute(argv[1]), bmprender = fs::absolute(argv[2]), peer = fs::absolute(argv[3]);
  const fs::path pictures = fs::absolute(argv[4]);
  const int rounds = Rounds();
  Server x;
  if (!x.Usable()) {
    std::fprintf(stderr, "screen_bench: no X display with XTEST and shared memory (DISPLAY, libXtst.so.6)\n");
    return 1;
  }

  // The drive: P: is a folder beside the pictures that holds the pictures'
  // folder and the large folder, so that links stay on one file system.
  const fs::path drive = pictures / "screen-drive";
  const fs::path folder = drive / "screen";
  fs::create_directories(folder);
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    Check(Link(pictures / kSmall, folder / Name(c, 'a')) && Link(pictures / kCases[c].file, folder / Name(c, 'b')),
          std::string("cannot place ") + kCases[c].file);
  }
  Check(Link(pictures / kSmall, folder / Name(std::size(kCases), 'a')) &&
            Link(pictures / kTrueColour, folder / Name(std::size(kCases), 'b')),
        "cannot place the true-colour picture");
  std::string pattern = (fs::temp_directory_path() / "pixdeck-screenbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path config = pattern;
  fs::create_directories(config / "pixdeck");
  std::ofstream(config / "pixdeck" / "WIN.INI") << "[Drives]\nP=" << drive.string() << "\n";
  const bool folderChosen = Chosen("folder of 1,000,000 entries");
  std::size_t entries = 0;
  if (folderChosen) {
    entries = MakeMillion(drive / "m");
    Check(entries != 0, "cannot make the folder of 1,000,000 entries");
  }

  StartSamples ownStart, peerStart;
  if (Chosen("start") && !failed) {
    // Both in a folder of a few pictures, the program's start listing it.
    TimeStart(x, pixdeck, folder, config, ownStart);
    TimeStart(x, peer, folder, config, peerStart);
    for (int r = 0; r < rounds && !failed; ++r) {
      if (r % 2) {
        TimeStart(x, peer, folder, config, peerStart);
        TimeStart(x, pixdeck, folder, config, ownStart);
      } else {
        TimeStart(x, pixdeck, folder, config, ownStart);
        TimeStart(x, peer, folder, config, peerStart);
      }
    }
    ownStart.ms.erase(ownStart.ms.begin());
    ownStart.rss.erase(ownStart.rss.begin());
    peerStart.ms.erase(peerStart.ms.begin());
    peerStart.rss.erase(peerStart.rss.begin());
  }

  std::vector<Row> rows(std::size(kCases));
  Timing message;
  Listing listing;
  Program p;
  Floor floor{peer, config / "floor", {}, {}};
  fs::create_directories(floor.scratch);
  if (!failed) {
    p.pid = Start(pixdeck, folder, config);
    Check(FindProgram(x, p), "cannot find PixDeck's window, its frame and its lists on the screen");
    Driver d(x, p, bmprender, folder);
    if (!failed) Previews(x, p, d, folder, config, rounds, rows, message, floor);
    if (!failed && folderChosen) Folder(x, p, drive / "m", entries, rounds, listing);
    Stop(p.pid);
  }
  std::error_code ec;
  fs::remove_all(config, ec);
  if (failed) return 1;

  if (!ownStart.ms.empty()) {
    std::printf("launch to the first frame on the screen, ms; resident memory after 3 s, MB (%d rounds)\n", rounds);
    std::printf("  %-34s %23s  %23s\n", "", "min  median     max", "MB min  median     max");
    for (auto [label, s] : {std::pair{"PixDeck", &ownStart}, std::pair{"bare Qt window, same controls", &peerStart}}) {
      const Spread t = SpreadOf(s->ms), m = SpreadOf(s->rss);
      std::printf("  %-34s %7.1f %7.1f %7.1f  %7.1f %7.1f %7.1f\n", label, t.min, t.median, t.max, m.min, m.median, m.max);
    }
    // Launch by launch, each against the peer's launch of the same round: a
    // slow spell of a shared machine falls on both of a pair.
    std::vector<double> times, memories;
    for (std::size_t i = 0; i < ownStart.ms.size() && i < peerStart.ms.size(); ++i) {
      times.push_back(ownStart.ms[i] / peerStart.ms[i]);
      memories.push_back(ownStart.rss[i] / peerStart.rss[i]);
    }
    const Spread pairedTime = SpreadOf(times), pairedMemory = SpreadOf(memories);
    std::printf("  %-34s %7.3f %7.3f %7.3f  %7.3f %7.3f %7.3f\n", "PixDeck / bare window, paired", pairedTime.min,
                pairedTime.median, pairedTime.max, pairedMemory.min, pairedMemory.median, pairedMemory.max);
    const double time = SpreadOf(ownStart.ms).median / SpreadOf(peerStart.ms).median;
    const double memory = SpreadOf(ownStart.rss).median / SpreadOf(peerStart.rss).median;
    std::printf("  PixDeck / bare window (medians): time %.3fx (<= %.1fx) %s, memory %.3fx (<= %.1fx) %s\n", time,
                kStartTarget, time <= kStartTarget ? "met" : "MISSED", memory, kStartTarget,
                memory <= kStartTarget ? "met" : "MISSED");
  }
  std::printf("key press in the BMP list to the frame on the X server's screen equal to bmprender's, ms,\n"
              "  against one plain read of the same file in the same state (%d rounds, interleaved)\n", rounds);
  for (auto [state, pick] : {std::pair{"warm: right after the same picture", &Row::warm},
                             std::pair{"cold: after 3 s on another picture", &Row::cold},
                             std::pair{"evicted: the file out of the page cache", &Row::evicted}}) {
    std::printf(" %s\n", state);
    PrintHeader("picture", "read min  median     max");
    for (std::size_t c = 0; c < std::size(kCases); ++c) {
      const Timing& t = rows[c].*pick;
      if (std::strcmp(kCases[c].file, "8bit_1x1.bmp") == 0 && !t.shown.empty()) {
        const Spread s = SpreadOf(t.shown), r = SpreadOf(t.read);
        std::printf("  %-34s %7.2f %7.2f %7.2f  %7.2f %7.2f %7.2f  %6.2fx  (<= %.1f ms) %s\n", kCases[c].label, s.min,
                    s.median, s.max, r.min, r.median, r.max, r.median > 0 ? s.median / r.median : 0, kOneByOneMs,
                    s.median <= kOneByOneMs ? "met" : "MISSED");
        continue;
      }
      PrintTiming(kCases[c].label, t, kCases[c].target);
    }
  }
  for (std::size_t c = 0; c < std::size(kCases) && !floor.warm.empty(); ++c) {
    if (std::strcmp(kCases[c].file, kOneByOne) != 0) continue;
    std::printf("the fixed path: key press to the %s picture on the screen, PixDeck against a bare Qt window\n"
                "  whose frame paints the same frame made before the key (%d rounds, interleaved)\n",
                kCases[c].label, rounds);
    PrintHeader("", "floor min  median   max");
    PrintTiming("warm: right after the same picture", Timing{rows[c].warm.shown, floor.warm}, kFloorTarget, "floor");
    PrintTiming("cold: after 3 s on another picture", Timing{rows[c].cold.shown, floor.cold}, kFloorTarget, "floor");
  }
  if (!message.shown.empty()) {
    std::printf("key press on a true-colour picture (24-bit 4000x3000, no colour table) to its message box\n");
    PrintHeader("", "read min  median     max");
    PrintTiming("true-colour message box", message, 0);
  }
  if (!listing.warm.empty()) {
    std::printf("Enter (the double-click) on a folder of 1,000,000 entries in the Dir/Drive List until both lists show\n"
                "  their final contents, against one readdir pass over it (%d rounds, interleaved)\n", rounds);
    PrintHeader("", "readdir min  median max");
    PrintTiming("warm", Timing{listing.warm, listing.warmBare}, kListingTarget, "readdir");
    PrintTiming("cold: after 3 s idle", Timing{listing.cold, listing.coldBare}, kListingTarget, "readdir");
  }
  return 0;
}
