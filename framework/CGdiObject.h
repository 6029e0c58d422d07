// The framework's wrapper of a graphics-object handle. It owns the attached
// handle and deletes the platform object with itself.
#pragma once

#include "framework/CObject.h"
#include "winapi/gdi/gdi.h"

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  // Takes ownership of a handle; FALSE and nothing stored for a null one.
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  HGDIOBJ m_hObject = nullptr;
};
