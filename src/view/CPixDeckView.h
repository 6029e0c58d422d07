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

  // Starts at a name from outside (the command line), a full drive path: a
  // folder is listed as a double-click on it lists it; a file's folder is
  // listed and the file selected and previewed as a click on it does, and a
  // file that the list does not show is previewed all the same.
  void StartAt(LPCSTR lpszDrivePath, BOOL bFolder);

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
  // The two listings of a double-click on a folder: the drives, then the
  // folder's subdirectories; the directory field's change lists its files.
  // FALSE, with errno set and nothing changed, when the folder cannot be
  // listed.
  BOOL ListFolder(char* pszPattern);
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
