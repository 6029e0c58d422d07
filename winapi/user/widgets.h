// Internal to winapi/user: the widgets that stand for windows that are not
// controls (top-level frames, plain child windows, dialogs and forms).
#pragma once

#include <QFrame>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "winapi/user/user.h"

// A widget's way back to its record. A record may die while its widget still
// waits for deferred deletion, and a new record may take the same address,
// so the link compares the serial as well.
class WindowLink {
 public:
  explicit WindowLink(HWND hwnd);
  HWND get() const;  // null once the record is gone

 private:
  HWND hwnd_;
  std::uint64_t serial_;
};

// The client area of a top-level window; its size changes tell the window
// WM_SIZE.
class ClientArea : public QWidget {
 public:
  ClientArea(HWND hwnd, QWidget* parent) : QWidget(parent), link_(hwnd) {}

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  WindowLink link_;
};

// A top-level window: menu bar on top, then the client area, inside a sunken
// frame when the window asked for a client edge. Laid out by hand so that the
// client rectangle is right before the window is first shown.
class TopLevelWindow : public QWidget {
 public:
  TopLevelWindow(HWND hwnd, bool clientEdge);
  QWidget* Client() const { return client_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  void SetMenuBar(QMenuBar* bar);
  void Relayout();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowLink link_;
  QFrame* frame_ = nullptr;
  QWidget* client_ = nullptr;
  QPointer<QMenuBar> menuBar_;
};

// A plain child window, a child form or a pop-up dialog.
class WindowWidget : public QWidget {
 public:
  WindowWidget(HWND hwnd, QWidget* parent) : QWidget(parent), link_(hwnd) {}

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  WindowLink link_;
};
