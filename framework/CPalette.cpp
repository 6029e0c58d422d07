#include "framework/CPalette.h"

IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette) {
  // A wrapper holds one palette; a second would have no owner.
  if (m_hObject != nullptr) return FALSE;
  return Attach(::CreatePalette(logPalette));
}
