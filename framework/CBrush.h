#pragma once

#include "framework/CGdiObject.h"

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // A solid brush of that colour; raises CMemoryException when none can be made.
  explicit CBrush(COLORREF colour);
  BOOL CreateSolidBrush(COLORREF colour);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};
