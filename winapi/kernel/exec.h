// Program start. No shell ever reads the command line. A location that
// names its folder (a host path starting with "/", a drive path with its
// letter) names its program by the longest run of leading words, parted by
// blanks or tabs, that is an executable regular file; a bare name is its
// first word alone, found on PATH in PATH's order. Each later word is one
// argument of the program's own. A file to open goes apart from the line,
// so that it arrives as one argument whatever its name holds. The program
// runs detached: nothing waits for it or watches it.
#pragma once

#include "winapi/types.h"

// Results below 32 say why nothing was started.
constexpr UINT WINEXEC_OUT_OF_MEMORY = 0;
constexpr UINT WINEXEC_FILE_NOT_FOUND = 2;  // ERROR_FILE_NOT_FOUND: no such program (a folder included)
constexpr UINT WINEXEC_PATH_NOT_FOUND = 3;  // ERROR_PATH_NOT_FOUND: its folder does not exist
constexpr UINT WINEXEC_BAD_FORMAT = 11;     // ERROR_BAD_FORMAT: a file that cannot run (data, no execute right)

// Starts the program of `cmdLine`; returns a value above 31 when it started,
// else one of the values above. The show command is the window manager's to
// decide on this system and is not passed on.
UINT WinExec(LPCSTR cmdLine, UINT showCmd);
// The same for the command line made of `location`, one blank and
// `filePath`, told apart: the program and its arguments come from the
// location alone, never from words of the file's path, and the file follows
// them as one argument, as the host path it names when it is a drive path.
UINT WinExecOnFile(LPCSTR location, LPCSTR filePath, UINT showCmd);
