// The tests' own resource module: a form like the browser's, two pop-up
// dialogs, a menu, an accelerator table, a string and an icon.
#include <cstring>
#include <vector>

#include "user_test_support.h"
#include "winapi/user/resources.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes each label start a new group for the arrow keys.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
// LBS_NOTIFY makes the list report selections and double clicks to its parent, LBS_SORT keeps
// entries in order, and LBS_NOINTEGRALHEIGHT keeps the height given, even where the last row is
// cut.
constexpr DWORD kList = kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// Test form
const DialogItemTemplate kFormItems[] = {
    {.windowClass = WC_STATIC, .text = "&Directory:", .id = -1, .style = kLabel, .exStyle = 0, .x = 19, .y = 13, .cx = 31, .cy = 8},
    {.windowClass = WC_STATIC, .text = "D&ir/Drive List:", .id = -1, .style = kLabel, .exStyle = 0, .x = 5, .y = 31, .cx = 44, .cy = 8},
    {.windowClass = WC_STATIC, .text = "&BMP Files:", .id = -1, .style = kLabel, .exStyle = 0, .x = 195, .y = 15, .cx = 34, .cy = 8},
    {.windowClass = WC_LISTBOX, .text = "", .id = IDC_FORM_LIST, .style = kList, .exStyle = 0, .x = 233, .y = 15, .cx = 91, .cy = 75},
    {.windowClass = WC_STATIC, .text = "Image View:", .id = -1, .style = kLabel, .exStyle = 0, .x = 6, .y = 97, .cx = 40, .cy = 8},
    {.windowClass = WC_STATIC, .text = "", .id = IDC_FORM_FRAME, .style = kChild | SS_BLACKRECT, .exStyle = 0, .x = 51, .y = 97, .cx = 264, .cy = 119},
    {.windowClass = WC_LISTBOX, .text = "", .id = IDC_FORM_DIRLIST, .style = kList | WS_HSCROLL, .exStyle = 0, .x = 52, .y = 32, .cx = 137, .cy = 57},
    {.windowClass = WC_EDIT, .text = "", .id = IDC_FORM_FIELD, .style = kField, .exStyle = 0, .x = 52, .y = 13, .cx = 137, .cy = 12},
    {.windowClass = WC_BUTTON, .text = "&Edit Image", .id = IDC_FORM_BUTTON, .style = kButton, .exStyle = 0, .x = 3, .y = 111, .cx = 44, .cy = 14},
};

// Modal dialog with OK as its default button
const DialogItemTemplate kDialogItems[] = {
    {.windowClass = WC_STATIC, .text = "#128", .id = -1, .style = kChild | SS_ICON, .exStyle = 0, .x = 11, .y = 9, .cx = 18, .cy = 20},
    {.windowClass = WC_EDIT, .text = "start", .id = 10, .style = kField, .exStyle = 0, .x = 40, .y = 10, .cx = 100, .cy = 12},
    {.windowClass = WC_BUTTON, .text = "OK", .id = IDOK, .style = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, .exStyle = 0, .x = 40, .y = 30, .cx = 40, .cy = 14},
    {.windowClass = WC_BUTTON, .text = "Cancel", .id = IDCANCEL, .style = kButton, .exStyle = 0, .x = 90, .y = 30, .cx = 40, .cy = 14},
};

// Dialog whose default button is not OK
const DialogItemTemplate kDefault7Items[] = {
    {.windowClass = WC_EDIT, .text = "", .id = 10, .style = kField, .exStyle = 0, .x = 10, .y = 10, .cx = 100, .cy = 12},
    {.windowClass = WC_BUTTON, .text = "Go", .id = 7, .style = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, .exStyle = 0, .x = 10, .y = 30, .cx = 40, .cy = 14},
};

// A child dialog, to be placed inside another window. It lacks WS_VISIBLE, so the style alone does
// not show it. Positions and sizes here and in the items are dialog units, which scale with the
// font, not pixels.
const DialogTemplate kForm = {
    .style = WS_CHILD | DS_SETFONT, .exStyle = 0, .x = 0, .y = 0, .cx = 335, .cy = 222,
    .caption = "", .fontName = "MS Sans Serif", .pointSize = 8, .items = kFormItems,
};

const DialogTemplate kDialog = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .exStyle = 0,
    .x = 34, .y = 22, .cx = 160, .cy = 60,
    .caption = "Test Dialog", .fontName = "MS Sans Serif", .pointSize = 8, .items = kDialogItems,
};

// No item has the id IDOK; the default button is the one with id 7, so code that takes OK for the
// default finds nothing here.
const DialogTemplate kDefault7 = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .exStyle = 0,
    .x = 10, .y = 10, .cx = 120, .cy = 50,
    .caption = "Go", .fontName = "MS Sans Serif", .pointSize = 8, .items = kDefault7Items,
};

// File menu
const MenuItemTemplate kFileMenu[] = {
    {.text = "&Open...", .id = ID_TEST_OPEN, .popup = {}},
    {.text = "&Save", .id = ID_TEST_SAVE, .popup = {}},
    {.text = nullptr, .id = 0, .popup = {}},
};

// Help menu
const MenuItemTemplate kHelpMenu[] = {
    {.text = "&About...", .id = ID_TEST_ABOUT, .popup = {}},
};

// The entries of the bar carry id 0 and a popup; the command ids sit on the entries inside the
// popups.
const MenuItemTemplate kMenuBar[] = {
    {.text = "&File", .id = 0, .popup = kFileMenu},
    {.text = "&Help", .id = 0, .popup = kHelpMenu},
};
// The resource table below stores a pointer to the span, so the span must be a named object that
// lives as long as the table.
const std::span<const MenuItemTemplate> kMenu = kMenuBar;

// With FVIRTKEY the key is a virtual-key code and not a character. The code of a letter key is its
// capital, so 'C' stands for the key whether or not Caps Lock is on.
const AcceleratorTemplate kAccelerators[] = {
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'C', .cmd = ID_TEST_COPY},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'V', .cmd = ID_TEST_PASTE},
    {.fVirt = FVIRTKEY | FALT, .key = VK_BACK, .cmd = ID_TEST_UNDO_ALT},
    {.fVirt = FVIRTKEY, .key = VK_F6, .cmd = ID_TEST_NEXT},
};
const std::span<const AcceleratorTemplate> kAccelTable = kAccelerators;

// Each id is paired with the address of its template; the templates are constants at namespace
// scope, so the addresses stay valid for the whole run.
const ResourceEntry<DialogTemplate> kDialogs[] = {
    {IDD_TEST_FORM, &kForm},
    {IDD_TEST_DIALOG, &kDialog},
    {IDD_TEST_DIALOG_DEFAULT7, &kDefault7},
};
const ResourceEntry<std::span<const MenuItemTemplate>> kMenus[] = {
    {IDR_TEST_MENU, &kMenu},
};
// The accelerator table has the same id as the menu, 300. They do not clash, because each kind of
// resource has its own table.
const ResourceEntry<std::span<const AcceleratorTemplate>> kAccels[] = {
    {IDR_TEST_ACCEL, &kAccelTable},
};
// The text is UTF-8: 12 characters in 13 bytes, as the ö takes two. Tests that check lengths count
// the bytes.
const StringTemplate kStrings[] = {
    {IDS_TEST_HELLO, "Hello, w\xC3\xB6rld"},
};

// Writes the low byte first, the order icon files use: 0x1234 becomes 34 12. Bits above the lowest
// 16 are dropped.
void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
// The low half goes first, so 40 becomes 28 00 00 00 in hexadecimal.
void Put32(std::vector<unsigned char>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One 32-bit image of an .ico file: header (height doubled for the mask),
// colour rows bottom-up, then an all-opaque mask.
std::vector<unsigned char> IconImage(int edge, unsigned bgra, unsigned otherBgra) {
  // The header's first field is its own size, 40 bytes: three 4-byte fields, two 2-byte fields and
  // six zero fields of 4 bytes. The size has to agree with what is written here.
  std::vector<unsigned char> image;
  Put32(image, 40);
  Put32(image, static_cast<unsigned>(edge));
  Put32(image, static_cast<unsigned>(edge * 2));
  Put16(image, 1);
  Put16(image, 32);
  for (int i = 0; i < 6; ++i) Put32(image, 0);
  // A checkerboard whose top-left pixel has the first colour.
  for (int row = edge - 1; row >= 0; --row) {
    // Rows go out from the last to the first, yet the colour is chosen by the row's place from the
    // top: at (0, 0) the sum is 0, so the first colour wins. Low byte first, 0xFF0000FF comes out
    // as blue 255, green 0, red 0, alpha 255, an opaque blue.
    for (int x = 0; x < edge; ++x) Put32(image, (x + row) % 2 == 0 ? bgra : otherBgra);
  }
  // The mask has one bit per pixel, with rows padded to 4 bytes: an edge of 32 gives 4 bytes, and
  // so does 16, as 47 / 32 is 1. A zero bit means that the pixel is not masked out.
  const int maskRow = ((edge + 31) / 32) * 4;
  image.insert(image.end(), static_cast<std::size_t>(maskRow * edge), 0);
  return image;
}

// A 32 x 32 blue and white and a 16 x 16 red image.
const std::vector<unsigned char>& IconFile() {
  // Built on the first call and kept, so that the reference returned stays valid.
  static const std::vector<unsigned char> file = [] {
    const std::vector<unsigned char> large = IconImage(32, 0xFF0000FF, 0xFFFFFFFF);
    const std::vector<unsigned char> small = IconImage(16, 0xFFFF0000, 0xFFFF0000);
    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 2);
    // Image data starts after the 6-byte header and two 16-byte directory entries, at 38. The
    // large image has 40 + 4096 + 128 = 4264 bytes, so the small one starts at 4302.
    unsigned offset = 6 + 2 * 16;
    for (const auto* img : {&large, &small}) {
      const int edge = img == &large ? 32 : 16;
      out.push_back(static_cast<unsigned char>(edge));
      out.push_back(static_cast<unsigned char>(edge));
      out.push_back(0);
      out.push_back(0);
      Put16(out, 1);
      Put16(out, 32);
      Put32(out, static_cast<unsigned>(img->size()));
      Put32(out, offset);
      offset += static_cast<unsigned>(img->size());
    }
    // The images must follow in the order of their directory entries, since the offsets were added
    // up in that order.
    out.insert(out.end(), large.begin(), large.end());
    out.insert(out.end(), small.begin(), small.end());
    return out;
  }();
  return file;
}

}  // namespace

// Both objects are built on the first call and live until the program ends, so callers may keep
// the reference. The icon array comes first because the module is initialised from it.
const ResourceModule& ProgramResources() {
  static const IconResource icons[] = {{IDR_TEST_ICON, IconFile()}};
  static const ResourceModule module{
      .dialogs = kDialogs,
      .menus = kMenus,
      .accelerators = kAccels,
      .strings = kStrings,
      .icons = icons,
      .version = nullptr,
  };
  return module;
}
