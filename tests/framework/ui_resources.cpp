// The framework tests' own resource module: a small form, a dialog, the
// frame's menu, accelerator table and template string, and the framework's
// texts in the tests' own words (the quoted ones as the framework's users
// meet them).
#include "ui_support.h"
#include "winapi/user/resources.h"

namespace {

// Common base of the control styles below; each control adds its own class-specific bits to it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// ES_AUTOHSCROLL lets the text grow beyond the visible width of the box. The form and the dialog
// share this style.
constexpr DWORD kField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// LBS_NOTIFY is what makes a list box report selection changes to its parent. LBS_SORT orders the
// strings, so an item's index need not match the order of insertion. LBS_NOINTEGRALHEIGHT keeps
// the height given in the template instead of trimming it to whole rows.
constexpr DWORD kList = kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// Test form
const DialogItemTemplate kFormItems[] = {
    {.windowClass = WC_EDIT, .text = "", .id = IDC_TESTFIELD, .style = kField, .exStyle = 0, .x = 10, .y = 10, .cx = 120, .cy = 12},
    {.windowClass = WC_LISTBOX, .text = "", .id = IDC_TESTLIST, .style = kList, .exStyle = 0, .x = 10, .y = 30, .cx = 120, .cy = 50},
    {.windowClass = WC_STATIC, .text = "", .id = IDC_TESTFRAME, .style = kChild | SS_BLACKRECT, .exStyle = 0, .x = 140, .y = 10, .cx = 50, .cy = 50},
    {.windowClass = WC_BUTTON, .text = "&Throw", .id = IDC_TESTBUTTON, .style = kButton, .exStyle = 0, .x = 140, .y = 70, .cx = 50, .cy = 14},
};

// WS_CHILD without a caption, because a form view lives inside its frame window. The controls must
// fit the 200 by 100 area: the frame control ends at 140 + 50 = 190 across and the button at 70 +
// 14 = 84 down.
const DialogTemplate kForm = {
    .style = WS_CHILD | DS_SETFONT, .exStyle = 0, .x = 0, .y = 0, .cx = 200, .cy = 100,
    .caption = "", .fontName = "MS Sans Serif", .pointSize = 8, .items = kFormItems,
};

// Test dialog
const DialogItemTemplate kDialogItems[] = {
    {.windowClass = WC_EDIT, .text = "", .id = IDC_DIALOGFIELD, .style = kField, .exStyle = 0, .x = 10, .y = 10, .cx = 100, .cy = 12},
    {.windowClass = WC_BUTTON, .text = "OK", .id = IDOK, .style = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, .exStyle = 0, .x = 10, .y = 30, .cx = 40, .cy = 14},
    {.windowClass = WC_BUTTON, .text = "Cancel", .id = IDCANCEL, .style = kButton, .exStyle = 0, .x = 60, .y = 30, .cx = 40, .cy = 14},
};

// A popup with its own caption, unlike the form. Its buttons use the standard IDOK and IDCANCEL
// ids, which the dialog base class handles, so the test dialog needs no message map of its own to
// close.
const DialogTemplate kDialog = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .exStyle = 0,
    .x = 20, .y = 10, .cx = 120, .cy = 50,
    .caption = "Test Dialog", .fontName = "MS Sans Serif", .pointSize = 8, .items = kDialogItems,
};

// Entries hold pointers to the templates, so these must have static lifetime. The ids must match
// the ones that the view and dialog classes pass to their base constructors.
const ResourceEntry<DialogTemplate> kDialogs[] = {
    {IDD_TESTFORM, &kForm},
    {IDD_TESTDIALOG, &kDialog},
};

// Menu 128
const MenuItemTemplate kTestMenu[] = {
    {.text = "&View", .id = ID_TEST_VIEW, .popup = {}},
    {.text = "&Document", .id = ID_TEST_DOC, .popup = {}},
    {.text = "&Frame", .id = ID_TEST_FRAME, .popup = {}},
    {.text = "&Application", .id = ID_TEST_APP, .popup = {}},
    {.text = nullptr, .id = 0, .popup = {}},
    {.text = "A&ll", .id = ID_TEST_ALL, .popup = {}},
    {.text = "D&oc and frame", .id = ID_TEST_DOC_FRAME, .popup = {}},
    {.text = "F&rame and app", .id = ID_TEST_FRAME_APP, .popup = {}},
    {.text = "&Nobody", .id = ID_TEST_NOBODY, .popup = {}},
    {.text = nullptr, .id = 0, .popup = {}},
    {.text = "&Save", .id = ID_FILE_SAVE, .popup = {}},
    {.text = "&Copy", .id = ID_EDIT_COPY, .popup = {}},
    {.text = "E&xit", .id = ID_APP_EXIT, .popup = {}},
};

// The bar's one item has id 0 because it opens a popup and sends no command. In the popup, id 0
// together with a null text marks a separator.
const MenuItemTemplate kMenuBar[] = {
    {.text = "&Test", .id = 0, .popup = kTestMenu},
};

// The span is a named object because the table entry stores its address; a temporary would not
// last.
const std::span<const MenuItemTemplate> kMenuBarSpan = kMenuBar;
// The menu, the accelerator table and the template string share IDR_TESTFRAME, since a document
// template loads its frame resources through a single id. Changing it in one table means changing
// it in all three.
const ResourceEntry<std::span<const MenuItemTemplate>> kMenus[] = {
    {IDR_TESTFRAME, &kMenuBarSpan},
};

// Accelerator table 128
const AcceleratorTemplate kAccelerators[] = {
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'K', .cmd = ID_TEST_VIEW},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'J', .cmd = ID_TEST_APP},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'T', .cmd = ID_TEST_THROW},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'C', .cmd = ID_EDIT_COPY},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'S', .cmd = ID_FILE_SAVE},
};

// Named for the same reason as the menu span: the entry below keeps a pointer to it.
const std::span<const AcceleratorTemplate> kAcceleratorSpan = kAccelerators;
// ID_TEST_THROW has a key but no menu item, so Ctrl+T is its only route through these two
// resources.
const ResourceEntry<std::span<const AcceleratorTemplate>> kAcceleratorTables[] = {
    {IDR_TESTFRAME, &kAcceleratorSpan},
};

// Strings
const StringTemplate kStrings[] = {
    {IDR_TESTFRAME, "FwTest\n\n\ne\n\n\n\nt\n\n"},
    {AFX_IDS_APP_TITLE, "FwTest"},
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_INTERNAL_FAILURE, "Internal application error."},
    {AFX_IDP_COMMAND_FAILURE, "Command failed."},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "Insufficient memory to perform operation."},
    {AFX_IDP_FILE_NOT_FOUND, "Not found: %1."},
    {AFX_IDP_FILE_ACCESS_DENIED, "No access to %1."},
    {AFX_IDP_FILE_SHARING, "Unable to read from %1, it is opened by someone else."},
    {AFX_IDP_FILE_GENERIC, "Read error in %1."},
};

// The members refer to the arrays above and copy no templates. This module has no icons and no
// version block.
const ResourceModule kModule = {
    .dialogs = kDialogs,
    .menus = kMenus,
    .accelerators = kAcceleratorTables,
    .strings = kStrings,
    .icons = {},
    .version = nullptr,
};

}  // namespace

// Defined outside the unnamed namespace so that other translation units can link to it; the tables
// themselves stay private to this one.
const ResourceModule& ProgramResources() { return kModule; }
