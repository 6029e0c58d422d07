#include "view/CPixDeckView.h"

#include <cstring>

#include "framework/CFrameWnd.h"
#include "framework/DDX.h"
#include "platform/DlgDir.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CPixDeckView, CFormView)

// FIXME: the BMP list's selection and double-click and Edit Image have no
// handlers yet.
BEGIN_MESSAGE_MAP(CPixDeckView, CFormView)
  // Directory and file lists
  ON_LBN_DBLCLK(IDC_DIRLIST, OnDoubleClickDirList)
  ON_EN_CHANGE(IDC_DIRECTORY, OnChangeDirectory)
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
  char szSpec[256];
  std::strcpy(szSpec, "*.");
  DlgDirListA(m_hWnd, szSpec, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES);
  UpdateData(FALSE);
}

void CPixDeckView::OnDoubleClickDirList() {
  // Room for "*." after a selection of 255 bytes.
  char szSelection[256 + 2];
  szSelection[0] = '\0';
  DlgDirSelectExA(m_hWnd, szSelection, 256, IDC_DIRLIST);
  std::strcat(szSelection, "*.");
  DlgDirListA(m_hWnd, szSelection, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES);
  DlgDirListA(m_hWnd, szSelection, IDC_DIRLIST, IDC_DIRECTORY, DDL_DIRECTORY);
}

void CPixDeckView::OnChangeDirectory() {
  // Room for "\*.bmp" after a text of 255 bytes.
  char szSpec[256 + 6];
  GetDlgItemTextA(m_hWnd, IDC_DIRECTORY, szSpec, 256);
  if (std::strlen(szSpec) > 3)
    std::strcat(szSpec, "\\*.bmp");
  else
    std::strcat(szSpec, "*.bmp");
  DlgDirListA(m_hWnd, szSpec, IDC_BMPLIST, 0, DDL_READONLY);
}

void CPixDeckView::OnRefresh() {
  char szSpec[256];
  std::strcpy(szSpec, "*.");
  DlgDirListA(m_hWnd, szSpec, IDC_DIRLIST, IDC_DIRECTORY, DDL_DRIVES);
  UpdateData(FALSE);
}
