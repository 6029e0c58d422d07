// The X server as a user's benchmark meets it, from a process of its own:
// key presses and clicks through the XTEST extension, a program's windows
// found by their _NET_WM_PID, and the screen's pixels read back through
// shared memory.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <sys/types.h>

#include <chrono>
#include <thread>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xbench {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Pixels as 0x00RRGGBB, row after row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> data;
  std::uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Pixels& other) const {
    return width == other.width && height == other.height && data == other.data;
  }
};

// A PNG file (bmprender's frame) as pixels; empty when it cannot be read.
Pixels ReadPng(const std::string& path);
bool WritePng(const std::string& path, const Pixels& pixels);

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // The display opened, XTEST and shared memory there.
  bool Usable() const;

  void Key(unsigned long keysym, bool press);
  // A press and release of `keysym`, with Alt held when `alt`; flushed.
  void Tap(unsigned long keysym, bool alt = false);
  // A click at (x, y); then the pointer moves on to (awayX, awayY), so that
  // what it hovers over looks the same every time.
  void Click(int x, int y, int awayX, int awayY);
  void Focus(Window window);
  void Flush();

  // The viewable top-level windows of process `pid`, bottom to top.
  std::vector<Window> WindowsOf(pid_t pid);
  // The window's place on the screen; empty when it is gone.
  Rect Place(Window window);

  // Whether the screen's `area` shows `expected` (0x00RRGGBB), pixel for pixel.
  bool Shows(const Rect& area, const Pixels& expected);
  Pixels Grab(const Rect& area);

 private:
  XImage* ShmImage(int width, int height);
  bool RowsMatch(const Rect& area, const Pixels& expected, int firstRow);

  Display* display_ = nullptr;
  Window root_ = 0;
  unsigned long pidAtom_ = 0;
  bool shm_ = false;
  using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
  using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
  FakeKey fakeKey_ = nullptr;
  FakeButton fakeButton_ = nullptr;
  FakeMotion fakeMotion_ = nullptr;
  struct Segment {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
  };
  std::map<std::pair<int, int>, std::unique_ptr<Segment>> segments_;
};

// Waits until `ready` holds, at most `seconds`; returns whether it did.
// Looks are `every` apart: each is a request the X server answers, and
// asked for without pause they keep it busy on the cores the program being
// timed shares with it, as no user's machine does. What a look finds comes
// at most that much late.
constexpr std::chrono::microseconds kLookEvery{50};
template <typename F>
bool WaitFor(F ready, double seconds, std::chrono::microseconds every = kLookEvery) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

// Min, median and max of samples.
struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> samples);

}  // namespace xbench
