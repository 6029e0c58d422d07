// The document. It holds no data: the browser's state is the view's and the
// process's current directory, so it is never modified and never saved.
#pragma once

#include "framework/CDocument.h"

class CPixDeckDoc : public CDocument {
  DECLARE_DYNCREATE(CPixDeckDoc)
 public:
  CPixDeckDoc();
  ~CPixDeckDoc() override;

  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;

 protected:
  // File > Preferences: the editor's location, in a modal dialog.
  void OnPreferences();

  DECLARE_MESSAGE_MAP()
};
