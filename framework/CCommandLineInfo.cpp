#include "framework/CCommandLineInfo.h"

#include <string>

CCommandLineInfo::CCommandLineInfo() : m_nShellCommand(FileNew) {}

CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
  // The first wrong word is the one to tell; a help or version request
  // stands unless a wrong word follows it.
  if (m_nShellCommand == AppBadUsage) return;
  const std::string param = pszParam ? pszParam : "";
  if (bFlag) {
    if (param == "-h" || param == "--help") {
      m_nShellCommand = AppHelp;
    } else if (param == "--version") {
      if (m_nShellCommand != AppHelp) m_nShellCommand = AppVersion;
    } else {
      m_nShellCommand = AppBadUsage;
      m_strError = CString("unknown option '" + param + "'");
    }
    return;
  }
  if (!m_strFileName.IsEmpty() || m_nShellCommand == FileOpen) {
    m_nShellCommand = AppBadUsage;
    m_strError = "one folder or file at most";
    return;
  }
  m_strFileName = CString(param);
  if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
}
