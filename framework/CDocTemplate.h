// A document template: the resource id and the run-time classes of a
// document, its frame and its view; it creates them together.
#pragma once

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  // The fields of the template string (string nIDResource, fields separated
  // by newlines), by position.
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };

  ~CDocTemplate() override;

  // FALSE (and an empty string) for a field that the string does not have.
  virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

  // A document from the document class, joined to this template; null when
  // it cannot be created.
  virtual CDocument* CreateNewDocument();
  // A frame from the frame class, loaded from the resource id, with a view
  // of the view class showing pDoc; null when any of it fails.
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

  // A new document for a null path, else the document of that file; null on
  // failure.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;

  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  // The documents of this template, for a template of one document at most.
  virtual CDocument* GetOpenDocument() const = 0;
  virtual void CloseAllDocuments(BOOL bEndSession);

  UINT GetResourceId() const { return m_nIDResource; }

 protected:
  CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
               const CRuntimeClass* pViewClass);

  UINT m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};
