// The template of a single-document program: one document, reused for every
// new or opened document, in one frame.
#pragma once

#include "framework/CDocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                     const CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  // The document (created the first time, with its frame): for a null path
  // titled anew and OnNewDocument, else OnOpenDocument and the path taken (a
  // file that fails leaves the document as it was and answers null). Then
  // the frame's initial update. A document, frame or view that cannot be
  // created brings "Failed to create empty document." and null.
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  // Field 1 of the template string, else "Untitled" (string 61443).
  void SetDefaultTitle(CDocument* pDocument) override;

  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* GetOpenDocument() const override { return m_pOnlyDoc; }

 protected:
  CDocument* m_pOnlyDoc;
};
