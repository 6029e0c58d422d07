// A view whose window is a child form made from a dialog template: the form's
// controls report to the view, and the view scrolls when its window is
// smaller than the form.
#pragma once

#include "framework/CScrollView.h"

class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 public:
  // The form from dialog template nIDTemplate as child window nID; the
  // scroll sizes are the form's size in device pixels.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;

  // The data exchange toward the controls, then the view's ordinary
  // initial update.
  void OnInitialUpdate() override;

  // In each dimension where the view's client area is larger than the form,
  // the parent frame is made smaller so that the client area equals the
  // form; with bShrinkOnly nothing is ever made larger.
  void ResizeParentToFit(BOOL bShrinkOnly = TRUE);

 protected:
  explicit CFormView(UINT nIDTemplate);

  UINT m_nIDHelp;  // the dialog template id
};
