// A view: the window that shows a document inside a frame. It takes commands
// before its document does.
#pragma once

#include "framework/CWnd.h"

class CDC;
class CDocument;
struct CCreateContext;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  // Runs each time the frame is set up for a document: at start-up and on
  // every new or opened document.
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC);
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

  // Creates the view's window and joins the document of pContext.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;

  // The view first, then its document.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CDocument* m_pDocument;

 protected:
  CView();

  // Joins the document of pContext (after the window exists).
  void AttachToDocument(CCreateContext* pContext);
  // Leaves the document and the frame's active view.
  void OnDestroy();
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

  friend class CDocument;
};
