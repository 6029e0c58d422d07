// The open-file dialog's template. Template order is the keyboard order:
// the name field, the files, the folders and drives, OK, Cancel; each
// label stands on the left of what it names, where assistive tools look.
#include "winapi/user/open_dialog.h"

namespace user_internal {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// SS_LEFT is 0, so the low type bits stay clear and CreateStaticWidget makes a text label, not an
// icon or a black rectangle. With no WS_TABSTOP, Tab passes over it.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
// LBS_SORT is left out because only the file list adds it: the folder list must keep the order it
// is filled in, with [..] first and the drives last.
constexpr DWORD kList = kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

// Labels span x 7 to 61 and what they name starts at 64; the name label sits 2 units below its
// field's top to centre 8 units of text in 12. The array is static because the returned template
// only refers to it.
const DialogItemTemplate kItems[] = {
    {.windowClass = WC_STATIC, .text = "Folder:", .id = -1, .style = kLabel, .exStyle = 0, .x = 7, .y = 7, .cx = 54, .cy = 8},
    {.windowClass = WC_STATIC, .text = "", .id = kOpenFolderText, .style = kChild | SS_LEFT | SS_PATHELLIPSIS, .exStyle = 0, .x = 64, .y = 7, .cx = 210, .cy = 8},
    {.windowClass = WC_STATIC, .text = "File &name:", .id = -1, .style = kLabel, .exStyle = 0, .x = 7, .y = 22, .cx = 54, .cy = 8},
    {.windowClass = WC_EDIT, .text = "", .id = kOpenNameField, .style = kField, .exStyle = 0, .x = 64, .y = 20, .cx = 150, .cy = 12},
    {.windowClass = WC_STATIC, .text = "Fi&les:", .id = -1, .style = kLabel, .exStyle = 0, .x = 7, .y = 38, .cx = 54, .cy = 8},
    {.windowClass = WC_LISTBOX, .text = "", .id = kOpenFileList, .style = kList | LBS_SORT, .exStyle = 0, .x = 64, .y = 38, .cx = 150, .cy = 72},
    {.windowClass = WC_STATIC, .text = "&Folders:", .id = -1, .style = kLabel, .exStyle = 0, .x = 7, .y = 116, .cx = 54, .cy = 8},
    {.windowClass = WC_LISTBOX, .text = "", .id = kOpenFolderList, .style = kList, .exStyle = 0, .x = 64, .y = 116, .cx = 150, .cy = 56},
    {.windowClass = WC_STATIC, .text = "Files of type:", .id = -1, .style = kLabel, .exStyle = 0, .x = 7, .y = 178, .cx = 54, .cy = 8},
    {.windowClass = WC_STATIC, .text = "", .id = kOpenFilterText, .style = kChild | SS_LEFT, .exStyle = 0, .x = 64, .y = 178, .cx = 210, .cy = 8},
    {.windowClass = WC_BUTTON, .text = "OK", .id = IDOK, .style = kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, .exStyle = 0, .x = 224, .y = 19, .cx = 50, .cy = 14},
    {.windowClass = WC_BUTTON, .text = "Cancel", .id = IDCANCEL, .style = kChild | WS_TABSTOP | BS_PUSHBUTTON, .exStyle = 0, .x = 224, .y = 37, .cx = 50, .cy = 14},
};

}  // namespace

// Only the pointer `title` is stored, so the caller's string must outlive every use of the
// template.
DialogTemplate OpenDialogTemplate(const char* title) {
  // The size follows from the items plus a margin of 7: 224 + 50 + 7 = 281 across, 178 + 8 + 7 =
  // 193 down.
  return DialogTemplate{
      .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
      .exStyle = 0,
      .x = 0, .y = 0, .cx = 281, .cy = 193,
      .caption = title,
      .fontName = "MS Sans Serif",
      .pointSize = 8,
      .items = kItems,
  };
}

}  // namespace user_internal
