#include "editor/CPreferencesDlg.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "framework/AfxMessageBox.h"
#include "framework/DDX.h"
#include "res/resource.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/ini.h"
#include "winapi/kernel/profile.h"
#include "winapi/kernel/windows_directory.h"

namespace {

// Why the system profile took no location, as the user can act on it.
std::string WhyNotStored(int error) {
  switch (error) {
    case EILSEQ:
      return "the location holds a line break, which the file cannot keep";
    case EACCES:  // the file read-only, or its folder closed to the user
    case EPERM:
      return "access denied";
    case EROFS:
      return "the disk is read-only";
    case EINVAL:
      return "it is not a regular file";
    case EFBIG:
      return "the file is larger than " + std::to_string(pixdeck::ini::kMaxProfileBytes >> 20) + " MB";
    case EWOULDBLOCK:
      return "another program is writing it; try again in a moment";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    default:
      return std::strerror(error);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CPreferencesDlg, CDialog)
END_MESSAGE_MAP()

CPreferencesDlg::CPreferencesDlg(CWnd* pParent) : CDialog(IDD_PREFERENCES, pParent) {
  ::GetProfileStringA("PixDeck", "Editor", nullptr, m_szEditor, sizeof m_szEditor);
  m_strEditor = m_szEditor;
}

CPreferencesDlg::~CPreferencesDlg() = default;

void CPreferencesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EDITOR, m_strEditor);
}

void CPreferencesDlg::OnOK() {
  UpdateData(TRUE);
  // A location the profile did not take is kept nowhere: closing as after a
  // save would drop what the user typed without a word, and Edit Image would
  // go on with the old one. The dialog stays up with the text, to be stored
  // once the file is mended, or cancelled.
  errno = 0;
  if (!::WriteProfileStringA("PixDeck", "Editor", m_strEditor)) {
    const int error = errno;
    std::string where = HostToDrivePath(GetSystemProfilePath());
    if (where.empty()) where = GetSystemProfilePath();
    const std::string text =
        "The location of the viewer could not be saved in " + where + ": " + WhyNotStored(error) + ".";
    AfxMessageBox(text.c_str());
    return;
  }
  CDialog::OnOK();
}
