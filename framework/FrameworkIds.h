// The framework's standard command, pane, string and message ids. Programs
// bind menus, accelerators and string tables to these numbers.
#pragma once

#include "winapi/types.h"

// File commands
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
// Recent-file commands: one per place of the list, 16 at most
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_FILE_MRU_FILE16 = 57631;

// Edit commands
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;

// Application commands
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

// Pane commands
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;

// The child id of a frame's first (and here only) view
constexpr UINT AFX_IDW_PANE_FIRST = 59648;

// Strings
constexpr UINT AFX_IDS_APP_TITLE = 57344;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDS_OPENFILE = 61440;
constexpr UINT AFX_IDS_ALLFILTER = 61442;
constexpr UINT AFX_IDS_UNTITLED = 61443;

// Messages the framework shows
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 61697;
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 61700;
constexpr UINT AFX_IDP_INTERNAL_FAILURE = 61704;
constexpr UINT AFX_IDP_COMMAND_FAILURE = 61705;
constexpr UINT AFX_IDP_FAILED_MEMORY_ALLOC = 61706;

// File-error messages (%1 is the file's path), chosen by the cause
constexpr UINT AFX_IDP_FILE_NOT_FOUND = 61729;      // no such file, or a bad path
constexpr UINT AFX_IDP_FILE_ACCESS_DENIED = 61730;  // no permission
constexpr UINT AFX_IDP_FILE_SHARING = 61731;        // opened by someone else
constexpr UINT AFX_IDP_FILE_GENERIC = 61733;        // any other read error
