/*
 * Makes solid brushes; an object that already holds a handle keeps it and answers FALSE.
 */
#include "framework/CBrush.h"

#include "framework/CException.h"

IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

CBrush::CBrush(COLORREF colour) {
  if (!CreateSolidBrush(colour)) AfxThrowMemoryException();
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
  if (m_hObject != nullptr) return FALSE;
  return Attach(::CreateSolidBrush(colour));
}
