// The preview: a picked BMP file drawn into the black frame, centred at its
// own size or stretched, and every failure told in its message box. Checked
// on the frame surface's own pixels.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "dib/CDIB.h"
#include "dib/DIBPlacement.h"
#include "res/resource.h"
#include "tests/app/harness.h"
#include "tests/dib/alloc_control.h"
#include "tests/dib/bmp_builder.h"
#include "tests/dib/cut_on_map.h"
#include "winapi/gdi/gdi.h"
#include "winapi/kernel/memory.h"
#include "winapi/user/shell_dialogs.h"

namespace fs = std::filesystem;
using dibtest::BmpRecipe;

namespace {

// Tests the placement arithmetic alone, then the preview in the running program. Each program test
// writes BMP files into the folder shown as P:, picks them in the list inside RunProgram, and
// reads the outcome from two places: the frame's pixels, copied by Frame, and the message boxes
// collected in dialogs_. PaintFrame puts a known colour down first, so that a later pixel shows
// whether a load filled, drew or left it. The failure suites swap or cut the file between its
// listing and its drawing, then check that the next pick still works.
struct PlaceCase {
  const char* name;
  int w, h, cx, cy;
  DIBPlacement expected;
};

TEST(Placement, CentresAPictureThatFitsAndStretchesOneThatDoesNot) {
  // In each row the expected width and height are the frame's, also where the picture is centred;
  // only x and y move. Half the spare room is rounded down: 51 in 100 gives 49 / 2 = 24. One side
  // too large ends the centring on both: 10 x -101 is placed at x = 0, not 45. The row with
  // INT_MIN is there because its height cannot be negated in an int.
  const PlaceCase cases[] = {
      {"exactly the frame", 396, 193, 396, 193, {0, 0, 396, 193}},
      {"one pixel wider, half as high", 397, 96, 396, 193, {0, 0, 396, 193}},
      {"one pixel higher", 10, 194, 396, 193, {0, 0, 396, 193}},
      {"51 wide in 100", 51, 100, 100, 100, {24, 0, 100, 100}},
      {"51 high in 100", 100, 51, 100, 100, {0, 24, 100, 100}},
      {"top-down, centred by its real height", 51, -51, 100, 100, {24, 24, 100, 100}},
      {"top-down and too high", 10, -101, 100, 100, {0, 0, 100, 100}},
      {"top-down of -2^31 rows", 1, INT_MIN, 100, 100, {0, 0, 100, 100}},
      {"widest", INT_MAX, 1, 100, 100, {0, 0, 100, 100}},
  };
  for (const PlaceCase& c : cases) {
    const DIBPlacement p = PlaceDIB(c.w, c.h, c.cx, c.cy);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
    EXPECT_EQ(p.width, c.expected.width) << c.name;
    EXPECT_EQ(p.height, c.expected.height) << c.name;
  }
}

// Written as 0xRRGGBB, the form in which FramePixels::At returns a pixel.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;

// RGBQUAD begins with blue, so the low byte goes first: kRed, 0xFF0000, becomes {0, 0, 0xFF, 0}.
// The casts drop the bits above each byte.
RGBQUAD Quad(std::uint32_t rgb) {
  return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

// An 8-bit picture of one colour.
dibtest::Bytes Solid(LONG w, LONG h, std::uint32_t rgb) {
  BmpRecipe recipe;
  recipe.width = w;
  recipe.height = h;
  recipe.colours = {Quad(rgb)};
  // With one colour in the table the pixels begin at byte 58, which kHeaders relies on.
  recipe.clrUsed = 1;
  // Every pixel is index 0, the only colour. BMP rows are padded to four bytes, so a picture 51
  // wide takes 52 bytes a row. A negative height means rows stored top first, and its size is what
  // counts here.
  recipe.pixels.assign(dibtest::RowBytes(w, 8) * static_cast<std::size_t>(h < 0 ? -h : h), 0);
  return dibtest::BuildBmp(recipe);
}

std::string Str(const dibtest::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The frame's client area as its surface holds it.
struct FramePixels {
  int cx = 0, cy = 0;
  // Rows lie packed, cx pixels each, without the surface's stride.
  std::vector<std::uint32_t> px;
  // The mask drops the top byte, which is no part of the colour. The caller keeps x and y inside
  // the frame; nothing is checked here.
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * cx + x] & 0xFFFFFF; }
  // x1 and y1 are exclusive: 24 to 75 covers the 51 columns 24 to 74. An empty rectangle gives
  // true.
  bool All(std::uint32_t rgb, int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != rgb) return false;
    return true;
  }
};

class PreviewTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartInPicturesOnP();
  }

  // Called before RunProgram it supplies a file for the list; called inside, it changes the
  // contents behind an entry that is already listed.
  void Picture(const std::string& name, const dibtest::Bytes& bytes) { MakeFile("pics/" + name, Str(bytes)); }

  // Lists P:'s root again, as a Refresh does, after the test changed it.
  static void Relist() {
    QTest::mouseClick(Widget(Control(IDC_REFRESH)), Qt::LeftButton);
    Settle();
  }

  // The frame made 100 x 100 device pixels, the size the cases are given in.
  static void FrameOf100() {
    HWND frame = Control(IDC_IMAGEVIEW);
    RECT r{};
    GetWindowRect(frame, &r);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
    // parent's client area. Without the conversion the frame would move as well as shrink.
    POINT origin{r.left, r.top};
    ScreenToClient(Form(), &origin);
    MoveWindow(frame, origin.x, origin.y, 100, 100, TRUE);
    Settle();
  }

  static FramePixels Frame() {
    FramePixels f;
    HWND frame = Control(IDC_IMAGEVIEW);
    HDC dc = GetDC(frame);
    const PixelSurface s = GetDCSurface(dc);
    f.cx = s.width;
    f.cy = s.height;
    // The stride counts pixels and may exceed the width, so rows are copied one by one. The copy
    // also keeps its values after the DC is released and another picture is drawn.
    for (int y = 0; y < s.height; ++y) f.px.insert(f.px.end(), s.pixels + y * s.stride, s.pixels + y * s.stride + s.width);
    ReleaseDC(frame, dc);
    return f;
  }

  // Covers the frame with a colour that no step of the preview paints.
  static void PaintFrame(std::uint32_t rgb) {
    HWND frame = Control(IDC_IMAGEVIEW);
    HDC dc = GetDC(frame);
    RECT r{};
    GetClientRect(frame, &r);
    // RGB keeps the low byte of each argument, so the shifted values need no mask: kYellow >> 8 is
    // 0xFFFF and gives green 0xFF.
    HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, rgb >> 8, rgb));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(frame, dc);
  }

  // Lists the texts in the order the boxes came up. The tests do not empty the list between picks,
  // so a comparison covers the whole run so far.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : dialogs_.boxes) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(PreviewTest, PicturesArePlacedInTheFrameByTheirSize) {
  Picture("exact.bmp", Solid(100, 100, kRed));
  Picture("wide.bmp", Solid(101, 50, kGreen));
  Picture("narrow.bmp", Solid(51, 100, kBlue));
  Picture("low.bmp", Solid(100, 51, kYellow));
  RunProgram([this] {
    FrameOf100();
    ClickEntry(IDC_BMPLIST, "exact.bmp");
    EXPECT_TRUE(Frame().All(kRed, 0, 0, 100, 100));
    ClickEntry(IDC_BMPLIST, "wide.bmp");
    EXPECT_TRUE(Frame().All(kGreen, 0, 0, 100, 100)) << "stretched in both directions";
    ClickEntry(IDC_BMPLIST, "narrow.bmp");
    FramePixels f = Frame();
    // The 49 spare columns split into 24 on the left and 25 on the right. Black here also shows
    // that the green of wide.bmp, which filled the frame, was cleared.
    EXPECT_TRUE(f.All(kBlack, 0, 0, 24, 100));
    EXPECT_TRUE(f.All(kBlue, 24, 0, 75, 100)) << "at x = 24";
    EXPECT_TRUE(f.All(kBlack, 75, 0, 100, 100));
    ClickEntry(IDC_BMPLIST, "low.bmp");
    f = Frame();
    EXPECT_TRUE(f.All(kBlack, 0, 0, 100, 24));
    EXPECT_TRUE(f.All(kYellow, 0, 24, 100, 75)) << "at y = 24";
    EXPECT_TRUE(f.All(kBlack, 0, 75, 100, 100));
    EXPECT_TRUE(Texts().empty());
  });
}

TEST_F(PreviewTest, ATopDownPictureIsCentredByItsRealHeightTheRightWayUp) {
  BmpRecipe recipe;
  recipe.width = 2;
  recipe.height = -3;  // rows stored top first
  recipe.colours = {Quad(kRed), Quad(kGreen), Quad(kBlue)};
  recipe.clrUsed = 3;
  // Two pixels and two padding bytes a row. Each row has its own colour, so a picture drawn upside
  // down would show blue at y = 48.
  recipe.pixels = {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0};
  Picture("topdown.bmp", dibtest::BuildBmp(recipe));
  RunProgram([this] {
    FrameOf100();
    ClickEntry(IDC_BMPLIST, "topdown.bmp");
    const FramePixels f = Frame();
    // (100 - 2) / 2 = 49 across, (100 - 3) / 2 = 48 down.
    EXPECT_EQ(f.At(49, 48), kRed);
    EXPECT_EQ(f.At(50, 49), kGreen);
    EXPECT_EQ(f.At(49, 50), kBlue);
    EXPECT_EQ(f.At(49, 47), kBlack);
    EXPECT_EQ(f.At(49, 51), kBlack);
    EXPECT_TRUE(Texts().empty());
  });
}

TEST_F(PreviewTest, ASelectionChangeFillsBlackFirstADoubleClickDoesNot) {
  Picture("small.bmp", Solid(50, 50, kRed));
  Picture("grow.bmp", Solid(80, 80, kGreen));
  RunProgram([this] {
    FrameOf100();
    PaintFrame(kBlue);
    ClickEntry(IDC_BMPLIST, "small.bmp");
    FramePixels f = Frame();
    EXPECT_EQ(f.At(0, 0), kBlack);
    EXPECT_TRUE(f.All(kRed, 25, 25, 75, 75));

    // The entry is selected already: only the double-click's load runs.
    PaintFrame(kBlue);
    DoubleClickEntry(IDC_BMPLIST, "small.bmp");
    f = Frame();
    // Blue in the corner means that no black fill ran before the draw.
    EXPECT_EQ(f.At(0, 0), kBlue);
    EXPECT_TRUE(f.All(kRed, 25, 25, 75, 75));

    // Replaced by a smaller picture, say by the editor: the old edges stay.
    ClickEntry(IDC_BMPLIST, "grow.bmp");
    Picture("grow.bmp", Solid(40, 40, kYellow));
    DoubleClickEntry(IDC_BMPLIST, "grow.bmp");
    f = Frame();
    EXPECT_TRUE(f.All(kYellow, 30, 30, 70, 70));
    // The 80 x 80 picture covered 10 to 89 and the 40 x 40 one covers 30 to 69, so (12, 12) still
    // shows the old green. (5, 5) lies outside both and keeps the black of the selection change.
    EXPECT_EQ(f.At(12, 12), kGreen);
    EXPECT_EQ(f.At(5, 5), kBlack);
    EXPECT_TRUE(Texts().empty());
  });
}

TEST_F(PreviewTest, TheArrowKeysLoadEachFilePassed) {
  Picture("1.bmp", Solid(10, 10, kRed));
  Picture("2.bmp", Solid(10, 10, kGreen));
  Picture("3.bmp", Solid(10, 10, kBlue));
  RunProgram([this] {
    FrameOf100();
    ClickEntry(IDC_BMPLIST, "1.bmp");
    EXPECT_EQ(Frame().At(50, 50), kRed);
    QWidget* list = Widget(Control(IDC_BMPLIST));
    for (std::uint32_t expected : {kGreen, kBlue}) {
      // Yellow is neither expected colour, so the centre must come from a new load and the corner
      // from a new black fill.
      PaintFrame(kYellow);
      QTest::keyClick(list, Qt::Key_Down);
      Settle();
      const FramePixels f = Frame();
      EXPECT_EQ(f.At(50, 50), expected);
      EXPECT_EQ(f.At(0, 0), kBlack);
    }
    EXPECT_EQ(Selected(IDC_BMPLIST), "3.bmp");
    EXPECT_TRUE(Texts().empty());
  });
}

TEST_F(PreviewTest, APictureWithoutAColourTableIsToldTwiceAndLeavesTheFrameBlack) {
  BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 4;
  recipe.bitCount = 24;
  Picture("true.bmp", dibtest::BuildBmp(recipe));
  RunProgram([this] {
    PaintFrame(kBlue);
    ClickEntry(IDC_BMPLIST, "true.bmp");
    // The order counts: the first box gives the cause, the second the load that failed because of
    // it.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Image contains more then 256 colours.\n", "Failed to load Image"}));
    for (const MessageBoxRequest& box : dialogs_.boxes) {
      EXPECT_EQ(box.caption, "PixDeck");
      EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
    const FramePixels f = Frame();
    EXPECT_TRUE(f.All(kBlack, 0, 0, f.cx, f.cy));
  });
}

struct FailureCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(const fs::path& file)> make;  // after the file was listed
  const char* message;
  UINT icon;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes, so it has to stay in the struct's namespace.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each entry acts on b.bmp, a 10 x 10 picture of 58 + 10 * 12 = 178 bytes. CutShort keeps 60 of
// them: whole headers and two bytes of pixels.
const FailureCase kFailures[] = {
    {"Deleted", [](const fs::path& f) { fs::remove(f); }, "Failed to load Image", MB_ICONEXCLAMATION},
    {"NotABitmap", [](const fs::path& f) { std::ofstream(f) << "hello, world"; }, "Failed to load Image",
     MB_ICONEXCLAMATION},
    {"CutShort", [](const fs::path& f) { fs::resize_file(f, 60); }, "Failed to load Image", MB_ICONEXCLAMATION},
    {"BecameAFolder",
     [](const fs::path& f) {
       // The name must be free first, since a folder, FIFO or link cannot be created over an
       // existing file.
       fs::remove(f);
       fs::create_directory(f);
     },
     "Failed to load Image", MB_ICONEXCLAMATION},
    {"Fifo",
     [](const fs::path& f) {
       // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would hang
       // the program rather than fail.
       fs::remove(f);
       ::mkfifo(f.c_str(), 0600);
     },
     "Failed to load Image", MB_ICONEXCLAMATION},
    {"LinkToADevice",
     [](const fs::path& f) {
       // The device never reaches an end of file, so a load that read up to the end would not
       // return.
       fs::remove(f);
       fs::create_symlink("/dev/zero", f);
     },
     "Failed to load Image", MB_ICONEXCLAMATION},
    // Reading the process's memory from address 0 fails with an input error.
    {"ReadError",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_symlink("/proc/self/mem", f);
     },
     "Internal application error.", MB_ICONSTOP},
};

class PreviewFailureTest : public PreviewTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewFailureTest, IsToldAndChangesNothingElse) {
  const FailureCase& c = GetParam();
  Picture("a.bmp", Solid(10, 10, kRed));
  Picture("b.bmp", Solid(10, 10, kGreen));
  RunProgram([this, &c] {
    // Done while the program runs, because the list must already hold b.bmp as an ordinary file.
    c.make(dir_ / "pics" / "b.bmp");
    PaintFrame(kBlue);
    ClickEntry(IDC_BMPLIST, "b.bmp");
    // An ASSERT, because the next lines index the first box.
    ASSERT_EQ(dialogs_.boxes.size(), 1u) << testing::PrintToString(Texts());
    EXPECT_EQ(dialogs_.boxes[0].text, c.message);
    EXPECT_EQ(dialogs_.boxes[0].type & MB_ICONMASK, c.icon);
    const FramePixels f = Frame();
    EXPECT_TRUE(f.All(kBlack, 0, 0, f.cx, f.cy));
    // A failed load does not list the folder again, so b.bmp stays even where it was deleted.
    EXPECT_EQ(Entries(IDC_BMPLIST), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(Selected(IDC_BMPLIST), "b.bmp");
    EXPECT_EQ(CurrentDirectory(), "P:\\");

    // The program goes on: the next file shows.
    ClickEntry(IDC_BMPLIST, "a.bmp");
    EXPECT_EQ(Frame().At(f.cx / 2, f.cy / 2), kRed);
    EXPECT_EQ(dialogs_.boxes.size(), 1u);
  });
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A large picture's pixels are the file's own pages, read only as the
// picture is drawn: another program that cuts the file short after it was
// read and before the draw leaves the frame without the picture.
struct DrawFailureCase {
  const char* name;
  LONG width;                  // 8-bit, 1000 rows
  std::uintmax_t keep;         // the file cut to this many bytes once mapped; 0: not cut
  // The boxes expected in order; empty when nothing is told.
  std::vector<std::string> messages;
};

void PrintTo(const DrawFailureCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uintmax_t kHeaders = 14 + 40 + 4;  // file and information headers, one colour

// The pixels take 1,200,000 bytes. Touching a mapped page wholly beyond the file's end faults,
// while the rest of the last page reads as zeros. The smallest cut must therefore exceed a page:
// 64 rows are 76,800 bytes, more than 64 KiB.
const DrawFailureCase kDrawFailures[] = {
    {"CutToItsHeaders", 1200, kHeaders, {"Failed to load Image"}},
    {"CutHalfwayThroughThePixels", 1200, kHeaders + 1200 * 500, {"Failed to load Image"}},
    // 64 rows are more than a page of the largest size.
    {"CutByItsLast64Rows", 1200, kHeaders + 1200 * (1000 - 64), {"Failed to load Image"}},
    // A picture no row of which can be drawn was never told, and still is not.
    {"NothingToDraw", 0, 0, {}},
};

class PreviewDrawFailureTest : public PreviewTest, public testing::WithParamInterface<DrawFailureCase> {};

TEST_P(PreviewDrawFailureTest, IsAFailedLoadOnlyWhenTheFileWasCut) {
  const DrawFailureCase& c = GetParam();
  Picture("a.bmp", Solid(10, 10, kRed));
  Picture("b.bmp", Solid(c.width, 1000, kGreen));
  const fs::path cut = dir_ / "pics" / "b.bmp";
  RunProgram([this, &c, &cut] {
    {
      std::optional<dibtest::CutWhenMapped> cutter;
      if (c.keep != 0) cutter.emplace(cut.string(), c.keep);
      ClickEntry(IDC_BMPLIST, "b.bmp");
      if (cutter) {
        EXPECT_TRUE(cutter->Triggered()) << "the file was mapped and cut";
      }
    }
    EXPECT_EQ(Texts(), c.messages);
    if (c.keep != 0) {
      EXPECT_EQ(fs::file_size(cut), c.keep) << "the file was cut";
      // As after any failed load: black, with no part of the picture.
      const FramePixels f = Frame();
      EXPECT_TRUE(f.All(kBlack, 0, 0, f.cx, f.cy)) << "the frame is black";
    }
    EXPECT_EQ(Selected(IDC_BMPLIST), "b.bmp");

    // The program goes on: the next file shows, and the cut one again once
    // it is whole.
    ClickEntry(IDC_BMPLIST, "a.bmp");
    const FramePixels f = Frame();
    EXPECT_EQ(f.At(f.cx / 2, f.cy / 2), kRed);
    Picture("b.bmp", Solid(1200, 1000, kGreen));
    ClickEntry(IDC_BMPLIST, "b.bmp");
    EXPECT_TRUE(Frame().All(kGreen, 0, 0, f.cx, f.cy));
    EXPECT_EQ(Texts(), c.messages);
  });
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewDrawFailureTest, testing::ValuesIn(kDrawFailures),
                         [](const testing::TestParamInfo<DrawFailureCase>& info) { return info.param.name; });

TEST_F(PreviewTest, MemoryRunningOutIsToldByTheFramework) {
  Picture("a.bmp", Solid(10, 10, kRed));
  RunProgram([this] {
    // The notification is sent straight to the form, so that the one
    // allocation that fails is the handler's, not one of the toolkit's.
    HWND list = Control(IDC_BMPLIST);
    // LB_SETCURSEL sends no notification to the parent, so nothing is loaded until the message
    // below.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    {
      // Lives for this one message only. Triggered confirms that the handler did reach the
      // allocation that was made to fail.
      dibtest::FailObjectAllocation fail(sizeof(CDIB));
      SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_BMPLIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      EXPECT_TRUE(fail.Triggered());
    }
    Settle();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Insufficient memory to perform operation."}));
    EXPECT_EQ(Selected(IDC_BMPLIST), "a.bmp");
  });
}

TEST_F(PreviewTest, ADoubleClickWithNothingSelectedFailsToLoad) {
  Picture("a.bmp", Solid(10, 10, kRed));
  RunProgram([this] {
    HWND list = Control(IDC_BMPLIST);
    // An index of -1 clears the selection. A real double-click would select a row first, so the
    // notification is sent by hand.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(Form(), WM_COMMAND, MAKELONG(IDC_BMPLIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    Settle();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed to load Image"}));
  });
}

TEST_F(PreviewTest, AFileAnotherProgramHoldsOpenForWritingStillShows) {
  Picture("held.bmp", Solid(10, 10, kGreen));
  const fs::path path = dir_ / "pics" / "held.bmp";
  // The child reports through this pipe once it has tried to open the file; without the wait the
  // program might load the picture before it is held.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_NE(holder, -1);
  if (holder == 0) {
    // Opened without O_TRUNC, so the picture stays whole.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    // A failed open is reported too, so the parent's read returns instead of waiting.
    const char ok = fd >= 0 ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) _exit(1);
    ::pause();
    // _exit leaves without running the exit handlers copied from the test process.
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  RunProgram([this] {
    ClickEntry(IDC_BMPLIST, "held.bmp");
    const FramePixels f = Frame();
    EXPECT_EQ(f.At(f.cx / 2, f.cy / 2), kGreen);
    EXPECT_TRUE(Texts().empty());
  });
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Every load lets go of the picture before: after many loads no more image
// blocks are held than after the first.
TEST_F(PreviewTest, AtMostOneImageIsHeldAfterManyLoads) {
  Picture("a.bmp", Solid(60, 60, kRed));
  Picture("b.bmp", Solid(30, 30, kGreen));
  BmpRecipe recipe;
  recipe.bitCount = 24;
  Picture("c.bmp", dibtest::BuildBmp(recipe));  // a failed palette lets go of both
  RunProgram([] {
    ClickEntry(IDC_BMPLIST, "a.bmp");
    const std::size_t afterFirst = dibtest::LiveArrayBlocks();
    for (int i = 0; i < 50; ++i) {
      DoubleClickEntry(IDC_BMPLIST, i % 3 == 0 ? "a.bmp" : (i % 3 == 1 ? "b.bmp" : "c.bmp"));
    }
    ClickEntry(IDC_BMPLIST, "a.bmp");
    EXPECT_EQ(dibtest::LiveArrayBlocks(), afterFirst);
  });
}

}  // namespace
