#include "framework/CDocument.h"

#include <algorithm>
#include <new>
#include <string>

#include "framework/AfxMessageBox.h"
#include "framework/CArchive.h"
#include "framework/CDocTemplate.h"
#include "framework/CFile.h"
#include "framework/CFileException.h"
#include "framework/CFrameWnd.h"
#include "framework/CView.h"
#include "framework/CWinApp.h"
#include "framework/FrameworkIds.h"
#include "winapi/kernel/drives.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  // File menu
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

namespace {

CString FullDrivePath(LPCSTR lpszPathName) {
  std::string full = ::GetFullDrivePath(lpszPathName ? lpszPathName : "");
  return full.empty() ? CString(lpszPathName) : CString(full);
}

}  // namespace

CDocument::CDocument() : m_bAutoDelete(TRUE), m_pDocTemplate(nullptr), m_bModified(FALSE) {}

CDocument::~CDocument() {
  // Views that outlive their document must not reach it any more.
  for (CView* pView : m_viewList) pView->m_pDocument = nullptr;
  m_viewList.clear();
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  for (CView* pView : m_viewList) {
    if (CFrameWnd* pFrame = pView->GetParentFrame()) pFrame->OnUpdateFrameTitle(TRUE);
  }
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  m_strPathName = FullDrivePath(lpszPathName);
  const std::string& path = m_strPathName.str();
  std::size_t slash = path.find_last_of("\\/:");
  SetTitle(CString(slash == std::string::npos ? path : path.substr(slash + 1)));
  if (bAddToMRU) {
    if (CWinApp* pApp = AfxGetApp()) pApp->AddToRecentFileList(m_strPathName);
  }
}

void CDocument::AddView(CView* pView) {
  if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  if (pView->m_pDocument != nullptr && pView->m_pDocument != this) pView->m_pDocument->RemoveView(pView);
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  if (m_bAutoDelete && m_viewList.empty()) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  const std::vector<CView*> views = m_viewList;
  for (CView* pView : views) {
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CString display = FullDrivePath(lpszPathName);
  CFileException error;
  // The file object takes the drive path and translates it itself: handing
  // it a host path would have it read that path as a drive path once more,
  // which names another file, or none, on any drive not mapped to "/".
  CFile file;
  if (!file.Open(display, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    ReportSaveLoadException(display, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  // Nothing of the document changes until the file is open: a file that
  // cannot be opened leaves the document as it was.
  DeleteContents();
  try {
    CArchive archive(&file, CArchive::load);
    Serialize(archive);
    archive.Close();
    file.Close();
  } catch (CException* e) {
    DeleteContents();
    ReportSaveLoadException(display, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    e->Delete();
    return FALSE;
  } catch (const std::bad_alloc&) {
    DeleteContents();
    AfxMessageBox(AFX_IDP_FAILED_MEMORY_ALLOC, MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
  if (e != nullptr && e->IsKindOf(RUNTIME_CLASS(CUserException))) return;  // the user cancelled
  if (e != nullptr && e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
    AfxMessageBox(AFX_IDP_FAILED_MEMORY_ALLOC, MB_ICONEXCLAMATION);
    return;
  }
  if (e != nullptr && e->IsKindOf(RUNTIME_CLASS(CFileException))) {
    CString text;
    AfxFormatString1(text, AfxFileErrorMessage(static_cast<CFileException*>(e)->m_cause), lpszPathName);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return;
  }
  AfxMessageBox(nIDPDefault, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument() {
  // The frames go first; the document must not delete itself when its last
  // view goes, since it still has work to do here.
  BOOL bAutoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* pView = m_viewList.front();
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame != nullptr)
      pFrame->DestroyWindow();
    else if (pView->m_hWnd != nullptr)
      pView->DestroyWindow();
    // A view without a window, or one that outlived its window, leaves the
    // list here so that the loop ends.
    if (!m_viewList.empty() && m_viewList.front() == pView) RemoveView(pView);
  }
  m_bAutoDelete = bAutoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

void CDocument::DeleteContents() {}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) { return SaveModified(); }

BOOL CDocument::SaveModified() {
  // FIXME: a modified document is closed without an offer to save: the
  // framework has no saving (see OnFileSave), and no program of it modifies
  // its document.
  return TRUE;
}

void CDocument::OnFileClose() {
  // Nothing: closing the one document of a single-document program would
  // close its main window, which Exit does.
}

void CDocument::OnFileSave() {
  // Nothing at all. The standard save would write the document's (empty)
  // contents over the file it was opened from, destroying that file; a
  // document here has no contents and no file format of its own to save.
}

void CDocument::OnFileSaveAs() {
  // Nothing, for the same reason as OnFileSave: no dialog, no file written.
}
