// A static control: a label, an icon or a frame such as the black rectangle.
#pragma once

#include "framework/CWnd.h"

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic();
  ~CStatic() override;

  // The static's own form beside the window's general one, which stays
  // callable.
  using CWnd::Create;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
};
