// bmprender IN.bmp OUT.png [--frame WxH] [--smallest]
//
// The preview's pipeline without a window: open, read, build the palette,
// select and realize it in a device context over a black frame, place and
// draw the picture as the preview frame does, and write the frame as PNG.
// Messages go to standard output as the preview would show them.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dib/CDIB.h"
#include "dib/CDIBPalette.h"
#include "dib/DIBPlacement.h"
#include "framework/FrameworkIds.h"
#include "framework/CDC.h"
#include "framework/CException.h"
#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "png_writer.h"
#include "res/tables.h"
#include "view/PreviewMessages.h"
#include "winapi/gdi/gdi.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The preview frame is 264 x 119 dialog units; at the classic base units of
// 6 x 13 pixels that is 396 x 193 pixels.
constexpr int kDefaultFrameWidth = 396;
constexpr int kDefaultFrameHeight = 193;
// Keeps the frame's byte size and the placement arithmetic far from overflow.
constexpr int kMaxFrameSide = 65535;

// The framework's messages for errors that escape a handler, as the
// program's string table holds them.
const char* ProgramString(UINT id) {
  for (const StringTemplate& s : kStringTable)
    if (s.id == id) return s.text;
  return "";
}

struct Arguments {
  const char* input = nullptr;
  const char* output = nullptr;
  int frameWidth = kDefaultFrameWidth;
  int frameHeight = kDefaultFrameHeight;
  PngCompression compression = PngCompression::fast;
};

void PrintUsage() {
  std::fprintf(stderr, "usage: bmprender IN.bmp OUT.png [--frame WxH] [--smallest]  (W and H from 1 to %d)\n",
               kMaxFrameSide);
}

// One side of a frame size: decimal digits only, 1 to kMaxFrameSide.
std::optional<int> ParseSide(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxFrameSide) return std::nullopt;
  return value;
}

bool ParseFrame(const char* text, int& width, int& height) {
  const std::string s(text);
  const std::size_t cross = s.find('x');
  if (cross == std::string::npos) return false;
  const auto w = ParseSide(s.substr(0, cross));
  const auto h = ParseSide(s.substr(cross + 1));
  if (!w || !h) return false;
  width = *w;
  height = *h;
  return true;
}

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments args;
  std::vector<const char*> positional;
  bool frameSeen = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frame") == 0) {
      if (frameSeen || i + 1 >= argc) return std::nullopt;
      if (!ParseFrame(argv[++i], args.frameWidth, args.frameHeight)) return std::nullopt;
      frameSeen = true;
    } else if (std::strcmp(argv[i], "--smallest") == 0) {
      args.compression = PngCompression::smallest;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return std::nullopt;
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 2 || positional[0][0] == '\0' || positional[1][0] == '\0') return std::nullopt;
  args.input = positional[0];
  args.output = positional[1];
  return args;
}

struct FreeFrame {
  void operator()(std::uint32_t* p) const { std::free(p); }
};

// What one run ends with: the frame is written only on success.
enum class Outcome { drawn, failed };

Outcome Render(const Arguments& args) {
  CFile file;
  // IN is a path of the host's, never a drive path.
  if (!file.OpenHostPath(args.input, CFile::modeRead | CFile::shareDenyNone)) {
    std::printf("%s\n", kFailedToLoadImage);
    return Outcome::failed;
  }
  auto dib = std::make_unique<CDIB>();
  if (!dib->Load(&file)) {
    file.Close();
    std::printf("%s\n", kFailedToLoadImage);
    std::fflush(stdout);
    std::fprintf(stderr, "bmprender: %s\n", dib->GetFailureReason());
    return Outcome::failed;
  }
  auto palette = std::make_unique<CDIBPalette>();
  if (!palette->Create(dib.get())) {
    std::fputs(kTooManyColours, stdout);
    file.Close();
    std::printf("%s\n", kFailedToLoadImage);
    return Outcome::failed;
  }
  file.Close();

  const int cx = args.frameWidth;
  const int cy = args.frameHeight;
  // The black frame from calloc: memory fresh from the system is zero
  // already, so the frame costs no clearing pass of its own.
  const std::unique_ptr<std::uint32_t[], FreeFrame> frame(
      static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), 4)));
  if (!frame) throw std::bad_alloc();
  const PixelSurface surface{frame.get(), cx, cy, cx};
  HDC hdc = CreateSurfaceDC(surface);
  if (!hdc) throw std::bad_alloc();
  bool cut = false;
  {
    CDC dc(hdc);
    dc.SelectPalette(palette.get(), TRUE);
    dc.RealizePalette();
    const DIBPlacement place = PlaceDIB(dib->GetWidth(), dib->GetHeight(), cx, cy);
    // The preview shows no message for a picture it cannot draw, unless
    // another program cut the file short under it: then what was drawn is
    // not the picture, and the load failed. The log says why.
    if (dib->Draw(&dc, place.x, place.y, place.width, place.height) == 0) {
      std::fprintf(stderr, "bmprender: not drawn: %s\n", dib->GetFailureReason());
      if (dib->IsCutShort()) {
        std::printf("%s\n", kFailedToLoadImage);
        cut = true;
      }
    }
  }
  DeleteDC(hdc);
  if (cut) return Outcome::failed;

  const std::string error = WritePngRgb(args.output, frame.get(), cx, cy, cx, args.compression);
  if (!error.empty()) {
    std::fprintf(stderr, "bmprender: %s\n", error.c_str());
    return Outcome::failed;
  }
  return Outcome::drawn;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = ParseArguments(argc, argv);
  if (!args) {
    PrintUsage();
    return kExitUsage;
  }
  // The framework's handling of errors that escape a handler: a file error is
  // an internal error to the user, running out of memory has its own text.
  try {
    return Render(*args) == Outcome::drawn ? kExitOk : kExitFailed;
  } catch (CMemoryException* e) {
    e->Delete();
    std::printf("%s\n", ProgramString(AFX_IDP_FAILED_MEMORY_ALLOC));
  } catch (CException* e) {
    e->Delete();
    std::printf("%s\n", ProgramString(AFX_IDP_INTERNAL_FAILURE));
  } catch (const std::bad_alloc&) {
    std::printf("%s\n", ProgramString(AFX_IDP_FAILED_MEMORY_ALLOC));
  }
  return kExitFailed;
}
