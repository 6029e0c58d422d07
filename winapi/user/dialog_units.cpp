// Dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down, all in device pixels.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

#include "winapi/user/window_record.h"

using namespace user_internal;

namespace user_internal {

namespace {

// Whether a face of this family is installed, found in the list the font
// database already holds. Asking the font matcher instead (what face a font
// of that family would get) loads a face and its fallbacks for a family that
// is then thrown away, which costs the start a good part of its font work.
bool FamilyInstalled(const QString& family) {
  for (const QString& installed : QFontDatabase::families()) {
    // A family offered by several foundries is listed once for each, as
    // "Family [Foundry]".
    const qsizetype foundry = installed.indexOf(QLatin1String(" ["));
    if (QStringView(installed).left(foundry < 0 ? installed.size() : foundry).compare(family, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

}  // namespace

QFont DialogFont(const char* fontName, WORD pointSize) {
  const QString family = FromUtf8(fontName ? fontName : "");
  QFont font(family);
  font.setPointSize(pointSize > 0 ? pointSize : 8);
  // Fonts of the old platform ("MS Sans Serif") are missing here: take the
  // system's sans-serif face at the same size instead of whatever the font
  // matcher happens to pick. It is asked for as the application's default
  // font asks for it, with no style hint of its own, so that both share one
  // list of fallback faces: another hint costs the start a second one.
  if (family.isEmpty() || !FamilyInstalled(family)) font.setFamily(QStringLiteral("Sans Serif"));
  return font;
}

SIZE ComputeBaseUnits(const char* fontName, WORD pointSize) {
  const QFontMetricsF metrics(DialogFont(fontName, pointSize));
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int total = static_cast<int>(std::lround(metrics.horizontalAdvance(alphabet)));
  SIZE units;
  units.cx = (total / 26 + 1) / 2;
  units.cy = static_cast<LONG>(std::lround(metrics.height()));
  return units;
}

// A scaled screen draws the font at its size times the scale, so its units
// are the scale-1 units times the scale, fractions kept: rounded to whole
// device pixels (10 where the font takes 10.5) they would fall short of the
// text, and labels made to fit it at scale 1 would be cut.
DialogUnits ComputeDialogUnits(const char* fontName, WORD pointSize, qreal ratio) {
  const SIZE base = ComputeBaseUnits(fontName, pointSize);
  return DialogUnits{base.cx * static_cast<double>(ratio), base.cy * static_cast<double>(ratio)};
}

int DialogUnits::ToX(int v) const { return static_cast<int>(std::lround(v * cx / 4)); }
int DialogUnits::ToY(int v) const { return static_cast<int>(std::lround(v * cy / 8)); }
SIZE DialogUnits::Rounded() const {
  return SIZE{static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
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

namespace {

// The dialog a window measures in: a control in the units of the dialog it
// sits in.
WindowRecord* MeasuringDialog(HWND hwnd) {
  WindowRecord* rec = Record(hwnd);
  while (rec && rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Form) rec = Record(rec->parent);
  return rec;
}

DialogUnits UnitsOf(HWND hwnd) {
  WindowRecord* rec = MeasuringDialog(hwnd);
  return rec ? DialogUnits{rec->dialog.unitX, rec->dialog.unitY} : DialogUnits{};
}

}  // namespace

SIZE GetDialogBaseUnits(HWND dialog) { return UnitsOf(dialog).Rounded(); }

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect) return FALSE;
  const DialogUnits units = UnitsOf(dialog);
  if (units.cx <= 0 || units.cy <= 0) return FALSE;
  rect->left = units.ToX(rect->left);
  rect->right = units.ToX(rect->right);
  rect->top = units.ToY(rect->top);
  rect->bottom = units.ToY(rect->bottom);
  return TRUE;
}
