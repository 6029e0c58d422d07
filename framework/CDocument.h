// A document: its title, its file's path, its modified flag, its template and
// the views that show it.
#pragma once

#include <vector>

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CDocTemplate;
class CException;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  // Also brings the titles of the frames that show the document up to date.
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // Takes the file's full drive path; the title becomes the file's name and,
  // with bAddToMRU, the path goes to the top of the recent-file list.
  virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);

  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  // Empties the contents, forgets the file's path, clears the modified flag.
  virtual BOOL OnNewDocument();
  // Opens the file for reading (others may read it, not write it), has
  // Serialize read it, and closes it. A failure is reported with the message
  // that fits its cause and leaves the document as it was: FALSE.
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  // Destroys the frames that show the document, empties it and, when it
  // deletes itself, deletes it.
  virtual void OnCloseDocument();
  virtual void DeleteContents();

  // Whether the frame may close; asks SaveModified.
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  // TRUE when the document may be closed; an unmodified one never asks.
  virtual BOOL SaveModified();

  // Reports a failure to open or save the file lpszPathName.
  virtual void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);

  BOOL m_bAutoDelete;  // deletes itself when its last view goes

 protected:
  CDocument();

  virtual void OnChangedViewList();

  // Close, Save and Save As.
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();

  DECLARE_MESSAGE_MAP()

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate;
  std::vector<CView*> m_viewList;
  BOOL m_bModified;

  friend class CDocTemplate;
};
