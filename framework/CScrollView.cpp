/*
 * Records the size of a view's contents and passes it to the window, if one exists.
 */
#include "framework/CScrollView.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

CScrollView::CScrollView() : m_nMapMode(MM_TEXT), m_totalDev{0, 0} {}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal) {
  m_nMapMode = nMapMode;
  m_totalDev = sizeTotal;
  if (m_hWnd != nullptr) ::SetScrollExtent(m_hWnd, sizeTotal.cx, sizeTotal.cy);
}
