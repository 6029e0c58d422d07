// Message boxes and the open-file dialog: through the installed ShellDialogs
// (a replacement such as a recorder), else our own message box and Qt's file
// dialog. The owner is disabled while
// either is up.
#include <QFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QWindow>

#include <cstring>

#include "winapi/kernel/drives.h"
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

// A box without a Qt parent (so that disabling the owner leaves it alone),
// kept above the owner by the window system.
void StayAbove(QWidget* box, HWND owner) {
  WindowRecord* rec = Record(owner);
  if (!rec || !rec->widget) return;
  box->winId();
  if (box->windowHandle() && rec->widget->windowHandle()) {
    box->windowHandle()->setTransientParent(rec->widget->windowHandle());
  }
}

// "Name\0pattern\0...\0\0" as Qt's "Name (patterns);;...". "*.*" means
// every file, with or without a dot in its name.
QString QtFilter(const std::string& filter) {
  QStringList filters;
  std::size_t pos = 0;
  while (pos < filter.size()) {
    const std::size_t nameEnd = filter.find('\0', pos);
    if (nameEnd == std::string::npos || nameEnd == pos) break;
    const std::string name = filter.substr(pos, nameEnd - pos);
    const std::size_t patternEnd = filter.find('\0', nameEnd + 1);
    const std::string pattern =
        filter.substr(nameEnd + 1, patternEnd == std::string::npos ? std::string::npos : patternEnd - nameEnd - 1);
    QStringList patterns;
    for (const QString& p : FromUtf8(pattern).split(';', Qt::SkipEmptyParts)) {
      patterns << (p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed());
    }
    filters << FromUtf8(name) + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
    if (patternEnd == std::string::npos) break;
    pos = patternEnd + 1;
  }
  return filters.join(QStringLiteral(";;"));
}

// Icons and type names from what the file system says of an entry (folder,
// file, its name's suffix), never from its contents: reading a FIFO, a
// device or a file of /proc to guess its type can block the program for
// ever.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
  }

  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QStringLiteral("Drive");
    if (info.isDir()) return QStringLiteral("Folder");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
  }
};

// Qt's file dialog keeps its history and layout in a settings file of its
// own in the user's configuration folder. The program keeps nothing there
// but its two profiles, so Qt's user settings are sent where no file can be
// made: the dialog starts fresh each time and leaves nothing behind.
void KeepQtSettingsOffDisk() {
  static bool done = false;
  if (done) return;
  done = true;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool RealOpenFile(const OpenFileRequest& request, HWND root, std::string& drivePath) {
  KeepQtSettingsOffDisk();
  NameOnlyIconProvider icons;
  // Qt's own dialog: a desktop portal would hand back paths of its own
  // making, which no drive covers.
  QFileDialog dialog(nullptr, FromUtf8(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
  dialog.setIconProvider(&icons);
  dialog.setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QString filter = QtFilter(request.filter);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  // The filter's own name already shows its pattern ("All Files (*.*)"); Qt
  // would repeat the pattern it matches with after it.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!request.initialFile.empty()) {
    const HostPathResult host = DriveToHostPath(request.initialFile);
    if (!host.hostPath.empty()) dialog.selectFile(FromUtf8(host.hostPath));
  }
  StayAbove(&dialog, root);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  drivePath = HostToDrivePath(ToUtf8(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath()));
  // FIXME: a file outside every drive is refused without a word to the user.
  return !drivePath.empty();
}

}  // namespace

void SetShellDialogs(ShellDialogs* dialogs) { g_dialogs = dialogs; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error", type};
  OwnerLock lock(owner);
  if (g_dialogs) return g_dialogs->MessageBox(request);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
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
      chosen = RealOpenFile(open, lock.root(), drivePath);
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
