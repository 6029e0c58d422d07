#include "app/CPixDeckDoc.h"

#include "editor/CPreferencesDlg.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CPixDeckDoc, CDocument)

BEGIN_MESSAGE_MAP(CPixDeckDoc, CDocument)
  // File menu
  ON_COMMAND(ID_FILE_PREFERENCES, OnPreferences)
END_MESSAGE_MAP()

CPixDeckDoc::CPixDeckDoc() = default;

CPixDeckDoc::~CPixDeckDoc() = default;

BOOL CPixDeckDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  return TRUE;
}

// The document has no content: nothing is read or written either way.
void CPixDeckDoc::Serialize(CArchive& ar) {}

// The dialog belongs to no window of its own: it runs over the main window
// and is gone when the command returns.
void CPixDeckDoc::OnPreferences() {
  CPreferencesDlg dlg(nullptr);
  dlg.DoModal();
}
