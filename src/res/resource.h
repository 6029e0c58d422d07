// The program's resource, control and command ids. The framework's standard
// command ids (ID_FILE_NEW, ID_APP_EXIT, ...) come from framework/FrameworkIds.h.
#pragma once

// Dialog templates
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_BROWSER_FORM = 101;
constexpr int IDD_PREFERENCES = 132;

// Menu, accelerator table, icon and document template string of the main frame
constexpr int IDR_MAINFRAME = 128;

// Browser form controls
constexpr int IDC_BMPLIST = 1005;
constexpr int IDC_DIRLIST = 1006;
constexpr int IDC_IMAGEVIEW = 1007;
constexpr int IDC_DIRECTORY = 1009;
constexpr int IDC_EDITIMAGE = 1011;
constexpr int IDC_REFRESH = 1015;

// Preferences dialog controls
constexpr int IDC_EDITOR = 1013;

// Commands of the program's own
constexpr unsigned ID_FILE_PREFERENCES = 32771;

// Controls the program never addresses
constexpr int IDC_STATIC = -1;
