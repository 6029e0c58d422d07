#include "app/CPixDeckDoc.h"

IMPLEMENT_DYNCREATE(CPixDeckDoc, CDocument)

// FIXME: File > Preferences (ID_FILE_PREFERENCES) has no handler yet, so the
// framework shows the menu item disabled.
BEGIN_MESSAGE_MAP(CPixDeckDoc, CDocument)
END_MESSAGE_MAP()

CPixDeckDoc::CPixDeckDoc() = default;

CPixDeckDoc::~CPixDeckDoc() = default;

BOOL CPixDeckDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  return TRUE;
}

// The document has no content: nothing is read or written either way.
void CPixDeckDoc::Serialize(CArchive& ar) {}
