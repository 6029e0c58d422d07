// Message boxes and the open-file dialog: through the installed ShellDialogs
// (a replacement such as a recorder), else our own dialogs. The owner is
// disabled while either is up.
#include <QApplication>

#include <cstring>

#include "winapi/user/open_dialog.h"
#include "winapi/user/shell_dialogs.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

ShellDialogs* g_dialogs = nullptr;

// Disables the owner's top-level window for as long as a box is up.
class OwnerLock {
 public:
  explicit OwnerLock(HWND owner) : root_(RootOf(owner)) {
    if (root_ && IsWindowEnabled(root_)) {
      EnableWindow(root_, FALSE);
      locked_ = true;
    }
  }
  ~OwnerLock() {
    if (locked_ && IsWindow(root_)) {
      EnableWindow(root_, TRUE);
      SetForegroundWindow(root_);
    }
  }
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;
  HWND root() const { return root_; }

 private:
  HWND root_;
  bool locked_ = false;
};

}  // namespace

void SetShellDialogs(ShellDialogs* dialogs) { g_dialogs = dialogs; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error", type};
  OwnerLock lock(owner);
  if (g_dialogs) return g_dialogs->MessageBox(request);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return MessageBoxClosedAnswer(type);
  return DialogMessageBox(request, lock.root());
}

BOOL GetOpenFileNameA(OPENFILENAMEA* request) {
  if (!request || !request->lpstrFile || request->nMaxFile == 0) return FALSE;
  OpenFileRequest open;
  open.owner = request->hwndOwner;
  open.title = request->lpstrTitle ? request->lpstrTitle : "Open";
  if (request->lpstrFilter) {
    // The list ends at the first empty name: two terminators in a row.
    const char* p = request->lpstrFilter;
    while (*p) p += std::strlen(p) + 1;
    open.filter.assign(request->lpstrFilter, static_cast<std::size_t>(p - request->lpstrFilter));
  }
  open.initialFile.assign(request->lpstrFile, strnlen(request->lpstrFile, request->nMaxFile));
  open.flags = request->Flags;

  std::string drivePath;
  bool chosen = false;
  {
    OwnerLock lock(request->hwndOwner);
    if (g_dialogs) {
      chosen = g_dialogs->GetOpenFileName(open, drivePath);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      chosen = RunOpenDialog(open, lock.root(), drivePath);
    }
  }
  if (!chosen) return FALSE;
  // A path that does not fit is refused whole: a cut one would name another file.
  if (drivePath.size() + 1 > request->nMaxFile) return FALSE;
  std::copy(drivePath.begin(), drivePath.end(), request->lpstrFile);
  request->lpstrFile[drivePath.size()] = '\0';
  if (request->lpstrFileTitle && request->nMaxFileTitle > 0) {
    const std::size_t slash = drivePath.find_last_of("\\/:");
    const std::string title = slash == std::string::npos ? drivePath : drivePath.substr(slash + 1);
    CopyText(title, request->lpstrFileTitle, static_cast<int>(request->nMaxFileTitle));
  }
  return TRUE;
}
