// The images of an .ico file, read without Qt's image plug-ins: a window's
// icon is read at every start, and the plug-in machinery costs that start
// far more than the few hundred bytes of a small icon.
#pragma once

#include <QImage>

#include <cstddef>
#include <span>

namespace user_internal {

// How many images the file's directory lists; 0 when it is no icon file.
int IconImageCount(std::span<const unsigned char> ico);

// Image `index` of the file as ARGB32: the colour image with the mask's
// transparent pixels (or, for 32 bits per pixel with any alpha in them, the
// pixels' own alpha). A null image when the entry is not an uncompressed
// 1-, 4-, 8-, 24- or 32-bit bitmap that its bytes hold whole (a PNG entry,
// say): the caller then reads the file another way.
QImage ReadIconImage(std::span<const unsigned char> ico, int index);

}  // namespace user_internal
