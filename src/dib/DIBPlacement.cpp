#include "dib/DIBPlacement.h"

DIBPlacement PlaceDIB(int imageWidth, int imageHeight, int cx, int cy) {
  // In 64 bits: the height of a top-down picture of -2^31 rows has no 32-bit
  // magnitude.
  const long long w = imageWidth;
  const long long h = imageHeight < 0 ? -static_cast<long long>(imageHeight) : imageHeight;
  if (w > cx || h > cy) return DIBPlacement{0, 0, cx, cy};
  return DIBPlacement{static_cast<int>((cx - w) / 2), static_cast<int>((cy - h) / 2), cx, cy};
}
