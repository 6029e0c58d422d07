// Dialog templates: the About box, the browser form and the Preferences
// dialog. Positions and sizes are dialog units of each template's font.
#include "res/resource.h"
#include "res/tables.h"
#include "winapi/user/user.h"

namespace {

// The base of every control style here. A control without WS_VISIBLE would stay hidden even when
// its dialog is shown.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// SS_LEFT wraps long text and honours the newlines in the About box paragraphs. WS_GROUP starts a
// new group at each label, so the arrow keys do not move across it. With no WS_TABSTOP, Tab passes
// labels by.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
// LBS_NOTIFY is what makes a list report selection changes and double-clicks to its parent.
// LBS_NOINTEGRALHEIGHT keeps the exact height given in the template, even if the last row is cut,
// instead of shrinking the box to whole rows.
constexpr DWORD kList = kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT;
// Without ES_AUTOHSCROLL an edit control takes no more text than fits its width, which would cut
// off long paths.
constexpr DWORD kField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// For ordinary buttons only: the OK items build on kChild instead, because they need
// BS_DEFPUSHBUTTON, the button type that Enter presses.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// DS_SETFONT announces that the template names its own font, and that font sets the size of a
// dialog unit: a quarter of its average character width across, an eighth of its height down. With
// no WS_THICKFRAME the user cannot resize the window, so the fixed item positions hold.
constexpr DWORD kPopupDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// About box
const DialogItemTemplate kAboutBoxItems[] = {
    {.windowClass = WC_STATIC, .text = "#128", .id = IDC_STATIC, .style = kChild | SS_ICON, .exStyle = 0, .x = 11, .y = 9, .cx = 18, .cy = 20},
    {.windowClass = WC_STATIC, .text = "PixDeck Version 1.0", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 40, .y = 10, .cx = 119, .cy = 8},
    {.windowClass = WC_STATIC, .text = "Copyright \u00A9 1995 The PixDeck Authors", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 40, .y = 25, .cx = 170, .cy = 8},
    {.windowClass = WC_BUTTON, .text = "OK", .id = IDOK, .style = kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, .exStyle = 0, .x = 176, .y = 6, .cx = 32, .cy = 14},
    {.windowClass = WC_STATIC, .text = "PixDeck is free software. You may use it, copy\nit and give it to others free of charge. It\ncomes with no warranty of any kind; you use it\nentirely at your own risk.", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 25, .y = 49, .cx = 190, .cy = 35},
    {.windowClass = WC_STATIC, .text = "It was written to leaf through folders full of\nbitmaps quickly, one picture after the other,\nwithout opening each one in a paint program.", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 25, .y = 90, .cx = 199, .cy = 43},
    {.windowClass = WC_STATIC, .text = "Suggestions for improvements are welcome;\nplease send them to:\n\nOnline service: 70000,1001\nE-mail: pixdeck@example.com", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 25, .y = 134, .cx = 205, .cy = 44},
};

// Browser form; template order is also the keyboard order
const DialogItemTemplate kBrowserFormItems[] = {
    {.windowClass = WC_STATIC, .text = "&Directory:", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 19, .y = 13, .cx = 31, .cy = 8},
    {.windowClass = WC_STATIC, .text = "D&ir/Drive List:", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 5, .y = 31, .cx = 44, .cy = 8},
    {.windowClass = WC_STATIC, .text = "&BMP Files:", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 195, .y = 15, .cx = 34, .cy = 8},
    {.windowClass = WC_LISTBOX, .text = "", .id = IDC_BMPLIST, .style = kList, .exStyle = 0, .x = 233, .y = 15, .cx = 91, .cy = 75},
    {.windowClass = WC_STATIC, .text = "Image View:", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 6, .y = 97, .cx = 40, .cy = 8},
    {.windowClass = WC_STATIC, .text = "", .id = IDC_IMAGEVIEW, .style = kChild | SS_BLACKRECT, .exStyle = 0, .x = 51, .y = 97, .cx = 264, .cy = 119},
    {.windowClass = WC_LISTBOX, .text = "", .id = IDC_DIRLIST, .style = kList | WS_HSCROLL, .exStyle = 0, .x = 52, .y = 32, .cx = 137, .cy = 57},
    {.windowClass = WC_EDIT, .text = "", .id = IDC_DIRECTORY, .style = kField, .exStyle = 0, .x = 52, .y = 13, .cx = 137, .cy = 12},
    {.windowClass = WC_BUTTON, .text = "&Edit Image", .id = IDC_EDITIMAGE, .style = kButton, .exStyle = 0, .x = 3, .y = 111, .cx = 44, .cy = 14},
    {.windowClass = WC_BUTTON, .text = "&Refresh", .id = IDC_REFRESH, .style = kButton, .exStyle = 0, .x = 8, .y = 43, .cx = 39, .cy = 12},
};

// Preferences; OK comes first, so it holds the focus when the dialog opens
const DialogItemTemplate kPreferencesItems[] = {
    {.windowClass = WC_BUTTON, .text = "OK", .id = IDOK, .style = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, .exStyle = 0, .x = 81, .y = 46, .cx = 50, .cy = 14},
    {.windowClass = WC_BUTTON, .text = "Cancel", .id = IDCANCEL, .style = kButton, .exStyle = 0, .x = 143, .y = 46, .cx = 50, .cy = 14},
    {.windowClass = WC_STATIC, .text = "Location of Bitmap Viewer:", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 14, .y = 21, .cx = 85, .cy = 8},
    {.windowClass = WC_EDIT, .text = "", .id = IDC_EDITOR, .style = kField, .exStyle = 0, .x = 102, .y = 20, .cx = 166, .cy = 12},
    {.windowClass = WC_STATIC, .text = "Example: c:\\windows\\pbrush.exe", .id = IDC_STATIC, .style = kLabel, .exStyle = 0, .x = 14, .y = 3, .cx = 113, .cy = 8},
};

}  // namespace

// The size must enclose the items: the furthest right edge is 25 + 205 = 230 of 247 and the lowest
// is 134 + 44 = 178 of 197.
const DialogTemplate kAboutBoxTemplate = {
    .style = kPopupDialog,
    .exStyle = 0,
    .x = 34, .y = 22, .cx = 247, .cy = 197,
    .caption = "About PixDeck",
    .fontName = "MS Sans Serif",
    .pointSize = 8,
    .items = kAboutBoxItems,
};

// A child window without caption or border, since it sits inside another window. WS_VISIBLE is
// absent, so creating it does not show it. If the font's base units are 6 by 13 pixels, 335 x 222
// units come to about 503 x 361 pixels; changing the font rescales every control with it.
const DialogTemplate kBrowserFormTemplate = {
    .style = WS_CHILD | DS_SETFONT,
    .exStyle = 0,
    .x = 0, .y = 0, .cx = 335, .cy = 222,
    .caption = "",
    .fontName = "MS Sans Serif",
    .pointSize = 8,
    .items = kBrowserFormItems,
};

// Its OK button carries IDOK, which ends in CPreferencesDlg::OnOK, and IDC_EDITOR is the field
// that class exchanges. The field ends at 102 + 166 = 268 of 278 units; its label ends at 14 + 85
// = 99, so a longer label text needs the field moved.
const DialogTemplate kPreferencesTemplate = {
    .style = kPopupDialog | WS_VISIBLE,
    .exStyle = 0,
    .x = 0, .y = 0, .cx = 278, .cy = 68,
    .caption = "Preferences",
    .fontName = "MS Sans Serif",
    .pointSize = 8,
    .items = kPreferencesItems,
};
