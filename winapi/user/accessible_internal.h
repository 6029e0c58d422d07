// Internal to winapi/user: what the accessibility files share.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <vector>

#include "winapi/user/user.h"
#include "winapi/user/widgets.h"

namespace user_internal {

// A rectangle of a widget's own (logical) coordinates on the screen, in
// device pixels.
QRect DeviceRect(const QWidget* widget, const QRect& local);
// The controls of a window, child windows that only hold them flattened.
std::vector<HWND> ControlsOf(HWND window);
// The text static that labels a control, and the control a label labels.
HWND LabelOf(HWND control);
HWND LabelledBy(HWND label);
QAccessibleInterface* InterfaceOf(HWND hwnd);

// What every interface of ours is, so that one of Qt's own that was made
// too early can be told apart and replaced.
class OwnAccessible {
 public:
  virtual ~OwnAccessible() = default;
};

// A control as a direct child of its window, named by its label, placed in
// device pixels; a leaf unless a subclass has children.
class ControlAccessible : public QAccessibleWidget, public OwnAccessible {
 public:
  ControlAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role);

  QAccessibleInterface* parent() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QRect rect() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

 protected:
  HWND Hwnd() const { return link_.get(); }

 private:
  QString OwnText() const;

  WindowLink link_;
};

QAccessibleInterface* NewListAccessible(QWidget* widget, HWND hwnd);
QAccessibleInterface* NewEditAccessible(QWidget* widget, HWND hwnd);
// A menu bar or pop-up menu.
QAccessibleInterface* NewMenuAccessible(QWidget* widget);

}  // namespace user_internal
