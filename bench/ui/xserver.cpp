#include "bench/ui/xserver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace xbench {

double MsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

Pixels ReadPng(const std::string& path) {
  Pixels out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> data(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) return out;
  for (std::uint32_t& p : data) p &= 0xFFFFFF;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.data = std::move(data);
  return out;
}

bool WritePng(const std::string& path, const Pixels& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> opaque(pixels.data);
  for (std::uint32_t& p : opaque) p |= 0xFF000000u;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

namespace {

// Windows come and go while they are looked at (a message box closed, a
// program ended): a request about one that is gone fails, and that is all.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

Server::Server() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) return;
  XSetErrorHandler(IgnoreError);
  root_ = DefaultRootWindow(display_);
  pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
  shm_ = XShmQueryExtension(display_) == True;
  // Loaded by name: the extension's library is there wherever an X server
  // is, its headers need not be.
  if (void* xtst = dlopen("libXtst.so.6", RTLD_NOW)) {
    fakeKey_ = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
    fakeButton_ = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    fakeMotion_ = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
  }
}

Server::~Server() {
  if (display_ == nullptr) return;
  for (auto& [size, segment] : segments_) {
    XShmDetach(display_, &segment->info);
    XDestroyImage(segment->image);
    shmdt(segment->info.shmaddr);
  }
  XCloseDisplay(display_);
}

bool Server::Usable() const {
  return display_ != nullptr && shm_ && fakeKey_ != nullptr && fakeButton_ != nullptr && fakeMotion_ != nullptr;
}

void Server::Key(unsigned long keysym, bool press) {
  fakeKey_(display_, XKeysymToKeycode(display_, keysym), press ? True : False, 0);
}

void Server::Tap(unsigned long keysym, bool alt) {
  if (alt) Key(XK_Alt_L, true);
  Key(keysym, true);
  Key(keysym, false);
  if (alt) Key(XK_Alt_L, false);
  XFlush(display_);
}

void Server::Click(int x, int y, int awayX, int awayY) {
  fakeMotion_(display_, -1, x, y, 0);
  fakeButton_(display_, 1, True, 0);
  fakeButton_(display_, 1, False, 0);
  fakeMotion_(display_, -1, awayX, awayY, 0);
  XFlush(display_);
}

void Server::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void Server::Flush() { XSync(display_, False); }

std::vector<Window> Server::WindowsOf(pid_t pid) {
  std::vector<Window> found;
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root_, &rootOut, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display_, children[i], pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) != Success) {
      continue;
    }
    const bool ours = value != nullptr && items == 1 && format == 32 &&
                      static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid;
    if (value != nullptr) XFree(value);
    XWindowAttributes attributes{};
    if (ours && XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
      found.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

Rect Server::Place(Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

XImage* Server::ShmImage(int width, int height) {
  auto it = segments_.find({width, height});
  if (it != segments_.end()) return it->second->image;
  // The image keeps a pointer to its segment's record: the record stays put.
  auto segment = std::make_unique<Segment>();
  const int screen = DefaultScreen(display_);
  segment->image = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                   static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr,
                                   &segment->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (segment->image == nullptr) return nullptr;
  segment->info.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(segment->image->bytes_per_line) * height, IPC_CREAT | 0600);
  segment->info.shmaddr = segment->image->data = static_cast<char*>(shmat(segment->info.shmid, nullptr, 0));
  segment->info.readOnly = False;
  XShmAttach(display_, &segment->info);
  XSync(display_, False);
  // Gone from the system once both sides let go of it.
  shmctl(segment->info.shmid, IPC_RMID, nullptr);
  XImage* image = segment->image;
  segments_[{width, height}] = std::move(segment);
  return image;
}

bool Server::Shows(const Rect& area, const Pixels& expected) {
  if (expected.width != area.width || expected.height != area.height || area.Empty()) return false;
  // A look at one row first, the middle one, and the whole area only when
  // that row is right: the server copies a row for a look where the whole
  // area would cost it hundreds, and a benchmark that asks for the whole
  // area in a tight loop keeps the server busy on the cores that the
  // program being timed needs.
  const int middle = area.height / 2;
  if (area.height > 1 && !RowsMatch(Rect{area.x, area.y + middle, area.width, 1}, expected, middle)) return false;
  return RowsMatch(area, expected, 0);
}

// Whether the screen's `area` shows the rows of `expected` from `firstRow`.
bool Server::RowsMatch(const Rect& area, const Pixels& expected, int firstRow) {
  XImage* image = ShmImage(area.width, area.height);
  if (image == nullptr || !XShmGetImage(display_, root_, image, area.x, area.y, AllPlanes)) return false;
  if (image->bits_per_pixel != 32) return false;
  for (int row = 0; row < area.height; ++row) {
    const auto* shown = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
    const std::uint32_t* want = expected.data.data() + static_cast<std::size_t>(firstRow + row) * expected.width;
    for (int col = 0; col < area.width; ++col) {
      if (((shown[col] ^ want[col]) & 0xFFFFFF) != 0) return false;
    }
  }
  return true;
}

Pixels Server::Grab(const Rect& area) {
  Pixels out;
  if (area.Empty()) return out;
  XImage* image = ShmImage(area.width, area.height);
  if (image == nullptr || !XShmGetImage(display_, root_, image, area.x, area.y, AllPlanes) || image->bits_per_pixel != 32)
    return out;
  out.width = area.width;
  out.height = area.height;
  out.data.resize(static_cast<std::size_t>(area.width) * area.height);
  for (int row = 0; row < area.height; ++row) {
    const auto* shown = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
    for (int col = 0; col < area.width; ++col) out.data[static_cast<std::size_t>(row) * area.width + col] = shown[col] & 0xFFFFFF;
  }
  return out;
}

Spread SpreadOf(std::vector<double> samples) {
  Spread s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  s.min = samples.front();
  s.max = samples.back();
  s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return s;
}

}  // namespace xbench
