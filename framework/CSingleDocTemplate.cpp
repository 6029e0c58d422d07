/*
 * Serves each new or opened document with one reused document object. OpenDocumentFile settles the
 * document first, then its frame, then the contents, and runs the initial update last, so a
 * failure on the way returns null before that update. AddDocument and RemoveDocument keep the
 * pointer that decides between reuse and creation.
 */
#include "framework/CSingleDocTemplate.h"

#include "framework/AfxMessageBox.h"
#include "framework/CDocument.h"
#include "framework/CFrameWnd.h"
#include "framework/CView.h"
#include "framework/CWinApp.h"
#include "framework/FrameworkIds.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(nullptr) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (CDocument* pDoc = m_pOnlyDoc) {
    m_pOnlyDoc = nullptr;
    CDocTemplate::RemoveDocument(pDoc);
    delete pDoc;
  }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  // A missing or empty name field falls back to the string resource, then to the literal, so the
  // title is never empty.
  if (!GetDocString(title, docName) || title.IsEmpty()) {
    title = AfxLoadString(AFX_IDS_UNTITLED);
    if (title.IsEmpty()) title = "Untitled";
  }
  pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* pDoc = m_pOnlyDoc;
  CFrameWnd* pFrame = nullptr;
  BOOL bCreated = FALSE;
  if (pDoc != nullptr) {
    // A refusal here leaves the current document and its frame untouched.
    if (!pDoc->SaveModified()) return nullptr;
    // A document without views has no frame to reuse and gets a new one below.
    if (!pDoc->GetViews().empty()) pFrame = pDoc->GetViews().front()->GetParentFrame();
  } else {
    pDoc = CreateNewDocument();
    if (pDoc == nullptr) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      return nullptr;
    }
    bCreated = TRUE;
  }

  BOOL bFrameCreated = FALSE;
  if (pFrame == nullptr) {
    // A frame whose view fails takes the view down with it; the document
    // must not delete itself then, the template still holds it.
    BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE;
    pFrame = CreateNewFrame(pDoc, nullptr);
    pDoc->m_bAutoDelete = bAutoDelete;
    if (pFrame == nullptr) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      if (bCreated) delete pDoc;
      return nullptr;
    }
    bFrameCreated = TRUE;
  }

  if (lpszPathName == nullptr) {
    SetDefaultTitle(pDoc);
    if (!pDoc->OnNewDocument()) {
      if (bFrameCreated) pFrame->DestroyWindow();  // takes a new document along
      return nullptr;
    }
  } else {
    if (!pDoc->OnOpenDocument(lpszPathName)) {
      if (bFrameCreated) pFrame->DestroyWindow();
      return nullptr;
    }
    // The path is taken only after the file has opened, so a failed open does not rename the
    // document.
    pDoc->SetPathName(lpszPathName);
  }

  CWinApp* pApp = AfxGetApp();
  // This must precede the initial update, where the frame compares itself with m_pMainWnd to
  // decide whether to use the application's show state.
  if (bFrameCreated && pApp != nullptr && pApp->m_pMainWnd == nullptr) pApp->m_pMainWnd = pFrame;
  InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
  return pDoc;
}
