// What the program's command line asks for, read word by word by
// CWinApp::ParseCommandLine: nothing, one folder or file to start at, or an
// answer that needs no window (the usage, the version).
#pragma once

#include "framework/CString.h"
#include "winapi/types.h"

class CCommandLineInfo {
 public:
  enum ShellCommand {
    FileNew,      // no name: the start without arguments
    FileOpen,     // one name, in m_strFileName
    AppHelp,      // -h or --help
    AppVersion,   // --version
    AppBadUsage,  // anything else; m_strError says what
  };

  CCommandLineInfo();
  virtual ~CCommandLineInfo();

  // One word of the command line, as given. `bFlag` for an option (a word
  // that starts with "-", before any "--"); `bLast` for the last word.
  virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

  ShellCommand m_nShellCommand;
  CString m_strFileName;
  CString m_strError;
};
