// The preview as the user meets it, on a real X server (bench/ui/run starts
// Xvfb): from a key press in the BMP list, sent through the server, to the
// last pixel of the picture read back from the server's screen. Cold: after
// a few seconds on a small picture, as a user looks at one before picking
// the next; warm: right after the same large picture was shown and left.
// Beside each, one plain read of the same file into fresh memory, taken the
// same way (cold: after the same pause and a read of the small file).
// screen_bench PICTURES_DIR   (DISPLAY and QT_QPA_PLATFORM=xcb set)
// BENCH_COLD_ROUNDS and BENCH_WARM_ROUNDS set the rounds (default 3 and 5);
// BENCH_ONLY, when set, keeps the cases whose label holds it ("RLE8").
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/program.h"
#include "res/resource.h"
#include "winapi/gdi/gdi.h"

namespace fs = std::filesystem;
using uibench::Check;
using uibench::Control;
using uibench::Median;

namespace {

constexpr auto kLook = std::chrono::milliseconds(3000);  // on the small picture, before the next
const char* const kSmall = "8bit_fit_320x160.bmp";

struct Case {
  const char* file;
  const char* label;
  double target;  // at most so many times one plain read
};
const Case kCases[] = {
    {"8bit_4000x3000.bmp", "8-bit 4000x3000", 1.0},
    {"8bit_10000x10000.bmp", "8-bit 10000x10000", 1.0},
    {"24bit_table_4000x3000.bmp", "24-bit 4000x3000", 1.0},
    {"24bit_table_10000x10000.bmp", "24-bit 10000x10000", 1.0},
    {"32bit_table_4000x3000.bmp", "32-bit 4000x3000", 1.0},
    {"32bit_table_10000x10000.bmp", "32-bit 10000x10000", 1.0},
    {"16bit_table_4000x3000.bmp", "16-bit 4000x3000", 1.2},
    {"4bit_4000x3000.bmp", "4-bit 4000x3000", 1.2},
    {"rle8_4000x3000.bmp", "RLE8 4000x3000", 1.2},
};

// The list shows, for case i, "ciA.bmp" (the small picture) just above
// "ciB.bmp" (the case's picture): hard links to the pictures' files.
std::string SmallName(std::size_t i) { return "c" + std::to_string(i) + "A.bmp"; }
std::string LargeName(std::size_t i) { return "c" + std::to_string(i) + "B.bmp"; }

bool Link(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, ec);
  return !ec;
}

// One plain read: open, read the whole file into memory fresh from the
// system (mapped for it, as the heap would not give it for every size),
// close, free.
bool PlainRead(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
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

using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);

// The server's side: key presses through its XTEST extension, and the
// screen's pixels.
class Server {
 public:
  Server() : display_(XOpenDisplay(nullptr)) {
    // Loaded by name: the extension's library is there wherever an X server
    // is, its headers need not be.
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtst != nullptr) fakeKey_ = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
  }
  ~Server() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Usable() const { return display_ != nullptr && fakeKey_ != nullptr; }

  void Press(KeySym key) {
    const unsigned code = XKeysymToKeycode(display_, key);
    fakeKey_(display_, code, True, 0);
    fakeKey_(display_, code, False, 0);
    XFlush(display_);
  }

  // Whether the screen at (x, y) shows `surface`, pixel for pixel.
  bool Shows(int x, int y, const PixelSurface& surface) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(surface.width),
                              static_cast<unsigned>(surface.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = image->bits_per_pixel == 32;
    for (int row = 0; row < surface.height && same; ++row) {
      const auto* shown = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
      const std::uint32_t* drawn = surface.pixels + row * surface.stride;
      for (int col = 0; col < surface.width && same; ++col) same = ((shown[col] ^ drawn[col]) & 0xFFFFFF) == 0;
    }
    XDestroyImage(image);
    return same;
  }

 private:
  Display* display_;
  FakeKey fakeKey_ = nullptr;
};

// Where the time of one preview went: the key press through the X server
// and the toolkit to the application, on to the frame's paint (the list's
// selection, the program's handler, the load and the draw), and from the
// paint to the screen (the copy to the server and our reading it back).
struct Split {
  std::vector<double> key, draw, screen;
};

struct Samples {
  std::vector<double> coldShown, coldRead, warmShown, warmRead;
  Split cold, warm;
};

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

double Between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// What the frame shows for each row, taken from the program's surface the
// first time the row is shown: the same picture is shown again and again.
// Taking it while a timed preview is under way would ask for a repaint and
// hold back the one being waited for.
std::map<int, std::vector<std::uint32_t>> shownFor;

// Presses `key` in the list and waits until row `row` is selected and the
// frame's picture is on the screen; returns the milliseconds from the press,
// and notes the split into `split` when there is one.
double PressUntilShown(Server& server, KeySym key, int row, Split* split = nullptr) {
  HWND list = Control(IDC_BMPLIST);
  HWND frame = Control(IDC_IMAGEVIEW);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  RECT client{};
  GetClientRect(frame, &client);
  uibench::WatchPhases(frame);
  const auto start = std::chrono::steady_clock::now();
  server.Press(key);
  const auto deadline = start + std::chrono::seconds(20);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    uibench::Settle();
    // The program draws inside the selection's handler: once the row is
    // selected the surface holds the picture.
    if (SendMessageA(list, LB_GETCURSEL, 0, 0) != row) continue;
    std::vector<std::uint32_t>& drawn = shownFor[row];
    if (drawn.empty()) {
      HDC dc = GetDC(frame);
      const PixelSurface surface = GetDCSurface(dc);
      for (int y = 0; y < surface.height; ++y) {
        const std::uint32_t* line = surface.pixels + y * surface.stride;
        drawn.insert(drawn.end(), line, line + surface.width);
      }
      ReleaseDC(frame, dc);
    }
    const PixelSurface expected{drawn.data(), client.right, client.bottom, client.right};
    shown = static_cast<long>(drawn.size()) == long{client.right} * client.bottom &&
            server.Shows(origin.x, origin.y, expected);
  }
  const double ms = Ms(start);
  const uibench::Phases phases = uibench::StopPhases();
  Check(shown, "the picture of row " + std::to_string(row) + " never reached the screen");
  if (split != nullptr) {
    split->key.push_back(Between(start, phases.key));
    split->draw.push_back(Between(phases.key, phases.paint));
    split->screen.push_back(ms - Between(start, phases.paint));
  }
  return ms;
}

void Rest() {
  const auto until = std::chrono::steady_clock::now() + kLook;
  while (std::chrono::steady_clock::now() < until) {
    uibench::Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool Chosen(std::size_t c) {
  const char* only = std::getenv("BENCH_ONLY");
  return only == nullptr || std::strstr(kCases[c].label, only) != nullptr;
}

void Measure(const fs::path& folder, int coldRounds, int warmRounds, std::vector<Samples>& samples) {
  Server server;
  Check(server.Usable(), "no X display with the XTEST extension (DISPLAY, libXtst.so.6)");
  if (!server.Usable()) return;
  HWND list = Control(IDC_BMPLIST);
  Check(uibench::ActivateAndFocus(list), "the main window did not become active");
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    if (!Chosen(c)) continue;
    const int small = uibench::Row(IDC_BMPLIST, SmallName(c));
    const int large = small + 1;
    Check(small >= 0 && uibench::Row(IDC_BMPLIST, LargeName(c)) == large, "the list is not as laid out");
    const fs::path smallPath = folder / SmallName(c), largePath = folder / LargeName(c);
    Samples& s = samples[c];
    // Untimed: the file into the page cache.
    Check(PlainRead(largePath), std::string("cannot read ") + kCases[c].file);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(small), 0);
    PressUntilShown(server, XK_Down, large);
    for (int r = 0; r < coldRounds; ++r) {
      PressUntilShown(server, XK_Up, small);
      Rest();
      s.coldShown.push_back(PressUntilShown(server, XK_Down, large, &s.cold));
      PlainRead(smallPath);
      Rest();
      const auto start = std::chrono::steady_clock::now();
      Check(PlainRead(largePath), "read failed");
      s.coldRead.push_back(Ms(start));
    }
    for (int r = 0; r < warmRounds; ++r) {
      PressUntilShown(server, XK_Up, small);
      s.warmShown.push_back(PressUntilShown(server, XK_Down, large, &s.warm));
      PlainRead(largePath);
      const auto start = std::chrono::steady_clock::now();
      Check(PlainRead(largePath), "read failed");
      s.warmRead.push_back(Ms(start));
    }
  }
}

int Rounds(const char* name, int fallback) {
  const char* env = std::getenv(name);
  return env != nullptr ? std::max(1, std::atoi(env)) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_bench PICTURES_DIR\n");
    return 2;
  }
  const fs::path pictures = fs::absolute(argv[1]);
  const int cold = Rounds("BENCH_COLD_ROUNDS", 3), warm = Rounds("BENCH_WARM_ROUNDS", 5);

  std::string pattern = (fs::temp_directory_path() / "pixdeck-screenbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;
  // Next to the pictures, so that the links stay on their file system.
  const fs::path folder = pictures / "screen";
  fs::create_directories(folder);
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    Check(Link(pictures / kSmall, folder / SmallName(c)) && Link(pictures / kCases[c].file, folder / LargeName(c)),
          std::string("cannot place ") + kCases[c].file);
  }
  uibench::MapDrives(work, {{'P', folder}});
  std::vector<Samples> samples(std::size(kCases));
  char oldCwd[4096];
  if (!::getcwd(oldCwd, sizeof oldCwd) || ::chdir(folder.c_str()) != 0) return 1;
  const int code = uibench::RunProgram([&] { Measure(folder, cold, warm, samples); });
  Check(code == 0, "the program did not end normally");
  Check(uibench::MessageBoxes() == 0, "the program showed a message box");
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::remove_all(folder, ec);
  if (::chdir(oldCwd) != 0 || uibench::Failed()) return 1;

  std::printf("key press in list 1005 to the last pixel on the X server's screen, median ms\n");
  std::printf("  (cold: after %.1f s on a small picture, %d rounds; warm: right after, %d rounds)\n",
              kLook.count() / 1000.0, cold, warm);
  std::printf("  %-20s %9s %9s %7s %9s %9s %7s   %s\n", "case", "cold", "read", "ratio", "warm", "read", "ratio",
              "target");
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    if (!Chosen(c)) continue;
    const Samples& s = samples[c];
    const double cs = Median(s.coldShown), cr = Median(s.coldRead), ws = Median(s.warmShown),
                 wr = Median(s.warmRead);
    const bool met = cs <= kCases[c].target * cr && ws <= kCases[c].target * wr;
    std::printf("  %-20s %9.1f %9.1f %6.2fx %9.1f %9.1f %6.2fx   <= %.1fx %s\n", kCases[c].label, cs, cr, cs / cr, ws,
                wr, ws / wr, kCases[c].target, uibench::Verdict(met));
  }
  std::printf("where it went, median ms: key = press to the application, draw = on to the frame's\n"
              "  paint (selection, handler, load, draw), screen = paint to the pixels read back\n");
  std::printf("  %-20s %27s   %27s\n", "case", "cold: key   draw  screen", "warm: key   draw  screen");
  for (std::size_t c = 0; c < std::size(kCases); ++c) {
    if (!Chosen(c)) continue;
    const Samples& s = samples[c];
    std::printf("  %-20s %15.1f %6.1f %7.1f   %15.1f %6.1f %7.1f\n", kCases[c].label, Median(s.cold.key),
                Median(s.cold.draw), Median(s.cold.screen), Median(s.warm.key), Median(s.warm.draw),
                Median(s.warm.screen));
  }
  std::printf("  read: one plain read of the same file into fresh memory, cold after the same pause and a\n"
              "  read of the small file, warm right after a read of the same file.\n");
  return 0;
}
