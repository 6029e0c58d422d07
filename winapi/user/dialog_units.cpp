// Dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down, all in device pixels.
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace user_internal {

QFont DialogFont(const char* fontName, WORD pointSize) {
  const QString family = FromUtf8(fontName ? fontName : "");
  QFont font(family);
  font.setPointSize(pointSize > 0 ? pointSize : 8);
  // Fonts of the old platform ("MS Sans Serif") are missing here: take the
  // system's sans-serif face at the same size instead of whatever the font
  // matcher happens to pick.
  if (family.isEmpty() || QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) {
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
  }
  return font;
}

SIZE ComputeBaseUnits(const char* fontName, WORD pointSize, qreal ratio) {
  const QFontMetricsF metrics(DialogFont(fontName, pointSize));
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int total = static_cast<int>(std::lround(metrics.horizontalAdvance(alphabet) * ratio));
  SIZE units;
  units.cx = (total / 26 + 1) / 2;
  units.cy = static_cast<LONG>(std::lround(metrics.height() * ratio));
  return units;
}

int MulDivRound(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  const long long twice = 2 * product;
  // Halves round away from zero.
  const long long rounded = (twice >= 0) == (denominator > 0) ? (twice + denominator) / (2LL * denominator)
                                                               : (twice - denominator) / (2LL * denominator);
  return static_cast<int>(rounded);
}

}  // namespace user_internal

SIZE GetDialogBaseUnits(HWND dialog) {
  WindowRecord* rec = Record(dialog);
  // A control measures in the units of the dialog it sits in.
  while (rec && rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Form) rec = Record(rec->parent);
  if (!rec) return SIZE{0, 0};
  return rec->dialog.baseUnits;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect) return FALSE;
  const SIZE units = GetDialogBaseUnits(dialog);
  if (units.cx == 0 || units.cy == 0) return FALSE;
  rect->left = MulDivRound(rect->left, units.cx, 4);
  rect->right = MulDivRound(rect->right, units.cx, 4);
  rect->top = MulDivRound(rect->top, units.cy, 8);
  rect->bottom = MulDivRound(rect->bottom, units.cy, 8);
  return TRUE;
}
