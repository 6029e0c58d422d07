/*
 * Throws each exception as a new heap object, which stays allocated until its catcher calls
 * Delete.
 */
#include "framework/CException.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

BOOL CException::GetErrorMessage(char* buffer, UINT maxChars) const {
  // Leaves valid empty text even though the answer is FALSE.
  if (buffer != nullptr && maxChars > 0) buffer[0] = '\0';
  return FALSE;
}

void AfxThrowMemoryException() { throw new CMemoryException; }

void AfxThrowUserException() { throw new CUserException; }
