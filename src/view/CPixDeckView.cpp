#include "view/CPixDeckView.h"

#include "framework/CFrameWnd.h"
#include "framework/DDX.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CPixDeckView, CFormView)

// FIXME: the lists' and buttons' notifications (directory list double-click,
// directory field change, BMP list selection and double-click, Edit Image,
// Refresh) have no handlers yet.
BEGIN_MESSAGE_MAP(CPixDeckView, CFormView)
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
  // FIXME: the drives and the current directory's BMP files are not listed
  // yet, so both lists stay empty.
  UpdateData(FALSE);
}
