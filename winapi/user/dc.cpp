// Window device contexts: a context over the pixel surface of a window that
// has one (the SS_BLACKRECT static). Releasing it shows what was drawn.
#include <unordered_map>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

struct OpenContext {
  WindowLink window;
  SurfaceAccess* surface;
};

std::unordered_map<HDC, OpenContext>& OpenContexts() {
  static std::unordered_map<HDC, OpenContext> contexts;
  return contexts;
}

}  // namespace

HDC GetDC(HWND hwnd) {
  SurfaceAccess* surface = SurfaceOf(hwnd);
  if (!surface) return nullptr;
  HDC dc = CreateSurfaceDC(surface->AcquireSurface());
  if (!dc) {
    surface->ReleaseSurface();
    return nullptr;
  }
  OpenContexts().emplace(dc, OpenContext{WindowLink(hwnd), surface});
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  auto& contexts = OpenContexts();
  auto it = contexts.find(dc);
  if (it == contexts.end()) return 0;
  OpenContext context = it->second;
  contexts.erase(it);
  DeleteDC(dc);
  // The window may have died while the context was out; then there is
  // nothing left to show.
  if (HWND window = context.window.get(); window && SurfaceOf(window) == context.surface) {
    context.surface->ReleaseSurface();
  }
  return 1;
}
