// Dialog data exchange between a window's controls and members.
#pragma once

#include "framework/CDataExchange.h"
#include "framework/CString.h"

class CWnd;

// Attaches rControl to control nIDC (subclassing it) the first time; once
// attached, nothing happens.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Toward the control: sets the control's text, only when it differs from
// the member. Back: reads the control's text.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Toward the list box: selects the first entry, searching the whole list,
// that begins with the member. Back: the selected entry's text, empty when
// none is selected.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
