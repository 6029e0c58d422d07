// The framework's exceptions. They are thrown as pointers to heap objects, as
// the framework does; the catcher deletes them with Delete().
#pragma once

#include "framework/CObject.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  // Releases the exception object.
  void Delete() { delete this; }
  // A message for the user, or FALSE when the exception has none.
  virtual BOOL GetErrorMessage(char* buffer, UINT maxChars) const;
};

// Memory ran out.
class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
};

// The user cancelled an action; reported with no message.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowUserException();
