/*
 * Sorts exceptions that escaped a handler into kinds, reports them in a box, and keeps the stack
 * of running modal dialogs. The two halves meet in AfxMessageBox, which asks AfxGetModalOwner for
 * the window to put the box over. That search dereferences the stacked pointers, so a CWnd must be
 * popped before it is destroyed.
 */
#include "framework/AfxInternal.h"

#include <algorithm>
#include <vector>

#include "framework/AfxMessageBox.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/FrameworkIds.h"

namespace {

std::vector<CWnd*>& ModalStack() {
  static std::vector<CWnd*> stack;
  return stack;
}

}  // namespace

AfxFailure AfxClassifyException(CException* e) {
  if (e == nullptr) return AfxFailure::other;
  if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return AfxFailure::memory;
  if (e->IsKindOf(RUNTIME_CLASS(CUserException))) return AfxFailure::user;
  return AfxFailure::other;
}

void AfxReportFailure(AfxFailure kind, bool bCommand) {
  // The report runs inside the window system's dispatch too: whatever the
  // box itself raises stays here.
  try {
    switch (kind) {
      case AfxFailure::none:
      case AfxFailure::user:
        return;
      case AfxFailure::memory:
        AfxMessageBox(AFX_IDP_FAILED_MEMORY_ALLOC, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        return;
      case AfxFailure::other:
        AfxMessageBox(bCommand ? AFX_IDP_COMMAND_FAILURE : AFX_IDP_INTERNAL_FAILURE, MB_ICONSTOP);
        return;
    }
  } catch (...) {
  }
}

bool AfxIsInside(HWND hWnd, HWND hAncestor) {
  for (; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    // Tested before the style, so a top-level hAncestor still matches.
    if (hWnd == hAncestor) return true;
    if ((::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) == 0) return false;
  }
  return false;
}

void AfxPushModal(CWnd* pWnd) { ModalStack().push_back(pWnd); }

void AfxPopModal(CWnd* pWnd) {
  auto& stack = ModalStack();
  // Searched from the top: of a window pushed twice the inner entry goes, and one not stacked
  // changes nothing.
  auto it = std::find(stack.rbegin(), stack.rend(), pWnd);
  // base() points one past a reverse iterator's element, hence the step first: for the last of
  // three entries it gives index 2.
  if (it != stack.rend()) stack.erase(std::next(it).base());
}

void AfxResetModalStack() { ModalStack().clear(); }

HWND AfxGetModalOwner() {
  const auto& stack = ModalStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // A dialog whose window is not yet made or already gone is passed over for the next outer one.
    if ((*it)->m_hWnd != nullptr && ::IsWindow((*it)->m_hWnd)) return (*it)->m_hWnd;
  }
  CWnd* pMain = AfxGetMainWnd();
  return pMain != nullptr ? pMain->m_hWnd : nullptr;
}
