// The directory-list services that fill the browser form's lists and its
// directory field: a listing changes the current drive and directory to the
// one its path pattern names, fills a list box and writes the current directory into
// a field; a selection fetches an entry in a form that names it again.
#pragma once

#include "winapi/types.h"
#include "winapi/user/user.h"

constexpr UINT DDL_READWRITE = 0x0000;  // files that may be written
constexpr UINT DDL_READONLY = 0x0001;   // read-only files too
constexpr UINT DDL_HIDDEN = 0x0002;     // hidden files and folders too (names starting with ".")
constexpr UINT DDL_DIRECTORY = 0x0010;  // the subdirectories, as [name], and the parent as [..]
constexpr UINT DDL_DRIVES = 0x4000;     // the drives, as [-x-]

// `pathPattern` is a path pattern: an optional drive and directory part and a mask
// ("C:\home\ann\*.bmp", "[sub]\*." after a selection, "*.bmp"). The drive and
// directory part becomes the current one and the area is rewritten to hold
// the mask alone. The list `listId` is then emptied and filled: drives and
// subdirectories as the flags ask, or else the files that match the mask (a
// listing of drives or folders holds no plain files). A `pathFieldId` other
// than 0 gets the current drive and directory, "C:\" at a root, which raises
// the field's change notification. A pattern whose drive or directory part
// names nothing that exists, or a folder that cannot be read, changes
// nothing at all: FALSE, with errno saying why.
int DlgDirListA(HWND dialog, LPSTR pathPattern, int listId, int pathFieldId, UINT fileType);

// Copies the selected entry of list `listId` into `buffer` (at most
// count - 1 bytes, never half a character): a file as shown, "[name]" as
// "name\", "[-x-]" as "x:". What the entry is comes with it from the
// listing, so a folder named "-c-" is a folder. TRUE for a drive or a
// directory, FALSE for a file or when nothing is selected, which leaves the
// buffer untouched.
BOOL DlgDirSelectExA(HWND dialog, LPSTR buffer, int count, int listId);
