// State and helpers that the framework's window classes share among
// themselves; programs never include this.
#pragma once

#include <new>

#include "framework/CException.h"
#include "winapi/user/user.h"

class CWnd;

// What escaped a handler.
enum class AfxFailure { none, memory, user, other };

AfxFailure AfxClassifyException(CException* e);

// Runs f and catches whatever escapes it; the exception object is deleted.
template <typename F>
AfxFailure AfxRunGuarded(F&& f) {
  try {
    f();
    return AfxFailure::none;
  } catch (CException* e) {
    AfxFailure kind = AfxClassifyException(e);
    e->Delete();
    return kind;
  } catch (const std::bad_alloc&) {
    return AfxFailure::memory;
  } catch (...) {
    return AfxFailure::other;
  }
}

// Tells the user: "Insufficient memory to perform operation." for memory,
// nothing for a cancelled action, else "Command failed." for a menu or
// accelerator command (bCommand) and "Internal application error." for
// anything else. Never throws.
void AfxReportFailure(AfxFailure kind, bool bCommand);

// The window class of framework windows, with the icon of resource
// nIconId (0: none); registered on first use in each run.
LPCSTR AfxRegisterFrameworkClass(int nIconId);

// The pre-translate hook: offers a key message to the framework windows from
// the key's window up to its top-level window.
BOOL AfxPreTranslateHook(MSG* pMsg);

// hWnd is hAncestor or a child window below it, without crossing a
// top-level window (whose parent is its owner).
bool AfxIsInside(HWND hWnd, HWND hAncestor);

// The modal dialogs that run, innermost last: the owner of a new box.
void AfxPushModal(CWnd* pWnd);
void AfxPopModal(CWnd* pWnd);
void AfxResetModalStack();
