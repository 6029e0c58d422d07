#include "view/CPixDeckView.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "dib/DIBPlacement.h"
#include "framework/AfxMessageBox.h"
#include "framework/CBrush.h"
#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "framework/CFrameWnd.h"
#include "framework/DDX.h"
#include "platform/DlgDir.h"
#include "res/resource.h"
#include "view/PreviewMessages.h"
#include "winapi/kernel/drives.h"
#include "winapi/kernel/exec.h"
#include "winapi/kernel/profile.h"

IMPLEMENT_DYNCREATE(CPixDeckView, CFormView)

namespace {

// A selection of the directory list: the longest name the host allows (255
// bytes), a separator and a terminator.
constexpr int kSelectionArea = 255 + 2;

}  // namespace

BEGIN_MESSAGE_MAP(CPixDeckView, CFormView)
  // Directory and file lists
  ON_LBN_DBLCLK(IDC_DIRLIST, OnDoubleClickDirList)
  ON_EN_CHANGE(IDC_DIRECTORY, OnChangeDirectory)
  // Image preview
  ON_LBN_DBLCLK(IDC_BMPLIST, OnDoubleClickBmpList)
  ON_LBN_SELCHANGE(IDC_BMPLIST, OnSelChangeBmpList)
  // Buttons
  ON_BN_CLICKED(IDC_EDITIMAGE, OnEditImage)
  ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
END_MESSAGE_MAP()

CPixDeckView::CPixDeckView()
    : CFormView(IDD_BROWSER_FORM),
      m_pDIB(nullptr),
      m_pPalette(nullptr),
      m_pDC(nullptr),
      m_rcImageView{0, 0, 0, 0},
      m_cxImageView(0),
      m_cyImageView(0) {
  m_strBmpFile = "";
  m_strDirectory = "";
  m_strDirList = "";
}

CPixDeckView::~CPixDeckView() {
  delete m_pPalette;
  delete m_pDIB;
}

void CPixDeckView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMAGEVIEW, m_wndImageView);
  DDX_LBString(pDX, IDC_BMPLIST, m_strBmpFile);
  DDX_Text(pDX, IDC_DIRECTORY, m_strDirectory);
  DDX_LBString(pDX, IDC_DIRLIST, m_strDirList);
}

void CPixDeckView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout(TRUE);
  ResizeParentToFit(TRUE);
  // The drives into the directory list; the field's change lists the BMP
  // files of the current directory before the call returns.
  char pattern[256];
  std::strcpy(pattern, "*.");
  DlgDirListA(m_hWnd, pattern, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES);
  UpdateData(FALSE);
}

void CPixDeckView::OnDoubleClickDirList() {
  // A folder's name may take the host's 255 bytes, and its entry comes back
  // with a separator after it: an area of 256 would cut that separator off
  // and leave a mask that names no folder. Room for "*." after it.
  char szSelection[kSelectionArea + 2];
  szSelection[0] = '\0';
  DlgDirSelectExA(m_hWnd, szSelection, kSelectionArea, IDC_DIRLIST);
  std::string folder = GetFullDrivePath(szSelection);
  if (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
  std::strcat(szSelection, "*.");
  if (ListFolder(szSelection)) return;
  // The entry stays where it was, and so does everything else: without a
  // word the double-click would look ignored, or the folder empty.
  const int error = errno;
  CString message;
  AfxFormatString1(message, AfxFileErrorMessage(CFileException::OsErrorToException(error)), folder.c_str());
  AfxMessageBox(message);
}

BOOL CPixDeckView::ListFolder(char* pszPattern) {
  if (!DlgDirListA(m_hWnd, pszPattern, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES)) return FALSE;
  DlgDirListA(m_hWnd, pszPattern, IDC_DIRLIST, IDC_DIRECTORY, DDL_DIRECTORY);
  return TRUE;
}

void CPixDeckView::StartAt(LPCSTR lpszDrivePath, BOOL bFolder) {
  std::string path = lpszDrivePath;
  std::string name;
  if (!bFolder) {
    const std::size_t cut = path.find_last_of('\\');
    name = path.substr(cut + 1);
    path.resize(cut + 1);
  }
  if (!path.ends_with('\\')) path += '\\';
  // The folder's pattern goes whole, however long the path.
  std::string pattern = path + "*.";
  ListFolder(pattern.data());
  if (bFolder) return;
  // A folder that could not be listed after all (gone since it was looked
  // up) is not current: a bare name would open a file of another folder.
  std::string folder = path;
  if (folder.size() > 3) folder.pop_back();
  if (GetCurrentDirectoryPath() != folder) {
    AfxMessageBox(kFailedToLoadImage);
    return;
  }

  // The list's entry of exactly this name (the search ignores case, and a
  // folder may hold names that differ by case alone).
  CWnd* pList = GetDlgItem(IDC_BMPLIST);
  const LRESULT first =
      pList->SendMessage(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  for (LRESULT row = first; row != LB_ERR;) {
    std::string text(static_cast<std::size_t>(pList->SendMessage(LB_GETTEXTLEN, row)), '\0');
    pList->SendMessage(LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    if (text == name) {
      pList->SendMessage(LB_SETCURSEL, row);
      OnSelChangeBmpList();
      return;
    }
    row = pList->SendMessage(LB_FINDSTRING, row, reinterpret_cast<LPARAM>(name.c_str()));
    if (row == first) break;
  }
  // Not a name the list shows: previewed as a click would preview it.
  m_wndImageView.GetClientRect(&m_rcImageView);
  CBrush brush(RGB(0, 0, 0));
  CDC* pDC = m_wndImageView.GetDC();
  pDC->FillRect(&m_rcImageView, &brush);
  m_wndImageView.ReleaseDC(pDC);
  if (!LoadPreview(name.c_str())) AfxMessageBox(kFailedToLoadImage);
}

void CPixDeckView::OnChangeDirectory() {
  // The field's whole text, however long: a path cut to 255 bytes would
  // list another folder, one whose name begins as the real one's does, or
  // none, and leave the BMP list showing files of a folder not current.
  CString field;
  GetDlgItemText(IDC_DIRECTORY, field);
  std::string pattern = field.str();
  if (pattern.size() > 3)
    pattern += "\\*.bmp";
  else
    pattern += "*.bmp";
  DlgDirListA(m_hWnd, pattern.data(), IDC_BMPLIST, 0, DDL_READONLY);
}

void CPixDeckView::OnRefresh() {
  char pattern[256];
  std::strcpy(pattern, "*.");
  DlgDirListA(m_hWnd, pattern, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES);
  UpdateData(FALSE);
}

void CPixDeckView::OnSelChangeBmpList() {
  m_wndImageView.GetClientRect(&m_rcImageView);
  CBrush brush(RGB(0, 0, 0));
  CDC* pDC = m_wndImageView.GetDC();
  pDC->FillRect(&m_rcImageView, &brush);
  m_wndImageView.ReleaseDC(pDC);

  char szFileName[256];
  szFileName[0] = '\0';
  DlgDirSelectExA(m_hWnd, szFileName, 256, IDC_BMPLIST);
  if (!LoadPreview(szFileName)) AfxMessageBox(kFailedToLoadImage);
}

void CPixDeckView::OnDoubleClickBmpList() {
  char szFileName[256];
  szFileName[0] = '\0';
  DlgDirSelectExA(m_hWnd, szFileName, 256, IDC_BMPLIST);
  if (!LoadPreview(szFileName)) AfxMessageBox(kFailedToLoadImage);
}

int CPixDeckView::LoadPreview(const char* pszFileName) {
  // The previous picture goes before the next is read: one image at a time.
  m_strShownFile.Empty();
  delete m_pDIB;
  delete m_pPalette;
  m_pDIB = nullptr;
  m_pPalette = nullptr;
  m_pDIB = new CDIB;
  m_pPalette = new CDIBPalette;

  // The file object closes the file on every way out, an error raised while
  // reading included.
  CFile file;
  if (!file.Open(pszFileName, CFile::modeRead | CFile::shareDenyNone)) return 0;
  if (!m_pDIB->Load(&file)) {
    file.Close();
    return 0;
  }
  if (!m_pPalette->Create(m_pDIB)) {
    AfxMessageBox(kTooManyColours);
    delete m_pPalette;
    delete m_pDIB;
    m_pPalette = nullptr;
    m_pDIB = nullptr;
    file.Close();
    return 0;
  }
  file.Close();

  m_pDC = m_wndImageView.GetDC();
  CalcImageViewRect();
  m_pDC->SelectPalette(m_pPalette, TRUE);
  m_pDC->RealizePalette();
  const DIBPlacement place = PlaceDIB(m_pDIB->GetWidth(), m_pDIB->GetHeight(), m_cxImageView, m_cyImageView);
  const int lines = m_pDIB->Draw(m_pDC, place.x, place.y, place.width, place.height);
  // A large picture's pixels are the file's own pages: when another program
  // cut the file short before or during the draw, the frame holds zeros in
  // place of part of the picture, which must not pass for a picture shown.
  // The frame ends black, as after any other failed load. Any other failed
  // draw keeps the frame as it is, without a word.
  const bool cut = lines == 0 && m_pDIB->IsCutShort();
  if (cut) {
    CBrush brush(RGB(0, 0, 0));
    m_pDC->FillRect(&m_rcImageView, &brush);
  }
  m_wndImageView.ReleaseDC(m_pDC);
  m_pDC = nullptr;
  if (cut) return 0;
  // Kept whole, as the drive path it was opened by, for Edit Image once the
  // list has moved on.
  m_strShownFile = CString(::GetFullDrivePath(pszFileName));
  return 1;
}

void CPixDeckView::OnEditImage() {
  char szCommand[256];
  char szFileName[256];
  GetProfileStringA("PixDeck", "Editor", nullptr, szCommand, 256);
  szFileName[0] = '\0';
  DlgDirSelectExA(m_hWnd, szFileName, 256, IDC_BMPLIST);

  // The file is the one the preview opened: the list's name in the current
  // directory. The directory field is empty after start-up and Refresh, and
  // may hold a half-typed path, so a path built from it would name the
  // drive's root, or another folder, and hand the editor another picture.
  // The join goes whole, however long: a path cut to an area would name
  // another file, or none.
  CString strFilePath;
  if (szFileName[0] != '\0') {
    strFilePath = CString(GetCurrentDirectoryPath());
    if (!strFilePath.str().ends_with('\\')) strFilePath += "\\";
    strFilePath += szFileName;
  } else {
    // A new listing (Refresh, another folder) leaves the list without a
    // selection while the picture stays in the frame: that picture is the
    // one the user sees and means.
    strFilePath = m_strShownFile;
  }
  if (strFilePath.IsEmpty()) {
    AfxMessageBox("There is no picture to edit.\nPick a file in the BMP Files list first.");
    return;
  }

  const char* const kInvalidViewer =
      "You have specified an invalid image viewer in the Preferences!\nPlease "
      "provide the correct location to "
      "your viewer.";
  if (std::strspn(szCommand, " \t") == std::strlen(szCommand)) {
    AfxMessageBox(kInvalidViewer);
    return;
  }
  // The editor's command line is the location, one blank and the path; the
  // two go to the program start apart, so that nothing in the path (a blank, a
  // folder named like the editor) can change which program runs or what
  // it is given.
  if (WinExecOnFile(szCommand, strFilePath, SW_SHOW) <= 31) AfxMessageBox(kInvalidViewer);
}

void CPixDeckView::CalcImageViewRect() {
  m_wndImageView.GetClientRect(&m_rcImageView);
  m_cxImageView = m_rcImageView.right;
  m_cyImageView = m_rcImageView.bottom;
}
