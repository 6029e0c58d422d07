// The browser form: template 101 in the main frame's client area, with the
// directory field, the two lists, the preview frame and the two buttons.
#pragma once

#include "dib/CDIB.h"
#include "dib/CDIBPalette.h"
#include "framework/CDC.h"
#include "framework/CFormView.h"
#include "framework/CStatic.h"
#include "framework/CString.h"

class CPixDeckView : public CFormView {
  DECLARE_DYNCREATE(CPixDeckView)
 public:
  CPixDeckView();
  ~CPixDeckView() override;

  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;

  DECLARE_MESSAGE_MAP()

 protected:
  // Directory and file lists
  void OnDoubleClickDirList();
  void OnChangeDirectory();
  void OnRefresh();
  // Image preview
  void OnSelChangeBmpList();
  void OnDoubleClickBmpList();
  // Editor launch
  void OnEditImage();

  int LoadPreview(const char* pszFileName);
  void CalcImageViewRect();

 private:
  CStatic m_wndImageView;
  CString m_strBmpFile;
  CString m_strDirectory;
  CString m_strDirList;
  CDIB* m_pDIB;
  CDIBPalette* m_pPalette;
  CDC* m_pDC;
  RECT m_rcImageView;
  int m_cxImageView;
  int m_cyImageView;
  CString m_strShownFile;  // the full drive path of the picture in the frame, empty when none is
};
