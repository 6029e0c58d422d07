// Graphics services: device contexts over 32-bit pixel surfaces, the DIB
// draw call, logical palettes, solid brushes and rectangle fills.
//
// The display is true-colour: a pixel is 0x00RRGGBB in a 32-bit word (the
// byte order blue, green, red, unused in memory on a little-endian machine).
#pragma once

#include "winapi/types.h"

// What the drawing calls note for a surface's owner that wants to know:
// the bounds of the pixels that may differ from the ground colour, and of
// the pixels written since the owner last took `changed` (and emptied it).
// A fill in the ground colour writes only what lies inside `inked`; the
// owner shows again only what lies inside `changed`. Empty rectangles have
// right <= left or bottom <= top.
struct SurfaceMarks {
  RECT inked{0, 0, 0, 0};
  RECT changed{0, 0, 0, 0};
  std::uint32_t ground = 0;  // 0x00RRGGBB of every pixel outside `inked`
};

// Memory that a device context draws into. The surface is not owned by the
// device context; its owner keeps it alive while the context exists, and
// its marks too, where it keeps any.
struct PixelSurface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels, from one row to the next
  SurfaceMarks* marks = nullptr;
};

// A device context over a surface; origin at the surface's top-left pixel.
HDC CreateSurfaceDC(const PixelSurface& surface);
BOOL DeleteDC(HDC dc);
// The surface behind a device context, or an empty one for a null handle.
// Its pixels may then be written by hand: the marks take the whole surface
// as inked and changed.
PixelSurface GetDCSurface(HDC dc);

// StretchDIBits usage and raster operation.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Copies the source rectangle of a DIB (header and colour table in `info`,
// pixel bytes in `bits`) into the destination rectangle of `dc`, scaling each
// axis by its own factor. A negative destination or source extent mirrors
// that axis. The source x counts from the picture's left edge; the source y
// counts from the picture's bottom row for a bottom-up DIB (positive
// biHeight) and from its top row for a top-down DIB (negative biHeight), so
// (0, 0, width, |biHeight|) is always the whole picture. Either way the
// picture is shown upright.
// `cbBits` is the size of the pixel buffer: nothing past it is read, since a
// DIB's header can claim more rows than its buffer holds.
// Renders DIB_RGB_COLORS with SRCCOPY (anything else draws nothing):
// uncompressed 1, 2, 4, 8, 16, 24 and 32 bits per pixel, RLE8, RLE4
// (bottom-up only), and BI_BITFIELDS masks for 16 and 32 bits (taken from
// the first three colour-table words when the header's colour count is at
// least 3 and they are not all zero; otherwise 5-5-5 or 8-8-8). A masked
// channel value v with full value m becomes round(v * 255 / m). An index at
// or past the colour table's count is black.
// Shrinking averages the source pixels under each destination pixel by the
// area each covers, rounded to nearest (halves up), so shrinking by whole
// factors gives exact block averages; growing takes the source pixel under
// the destination pixel's centre. Pixels the buffer lacks, that a run-length
// code skips, or that lie outside the picture do not count: a destination
// pixel averages those that are there and keeps its value when none are.
// Returns the number of source scan lines drawn (the source rectangle's
// height clipped to the picture), 0 when nothing was drawn.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop, std::size_t cbBits);
// The most that StretchDIBits allocates to draw a pixel buffer of `cbBits`
// bytes into a frame of up to 4096 pixels a side, however large the header
// says the picture is: the bands' buffers within their budget and the plans.
std::uint64_t StretchDIBitsWorkingMemory(std::size_t cbBits);
// Why this thread's last StretchDIBits call drew nothing, in words for a log
// ("" after one that drew).
const char* StretchDIBitsFailure();

// Logical palettes. A palette is real data: its entries, selection into a
// device context, and realization that reports how many entries it mapped.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
// Selects `palette` into `dc` and returns the previous palette (null when the
// context had none, or on failure).
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the selected palette's entries; returns their count, 0 when none is selected.
UINT RealizePalette(HDC dc);
// The entries of a palette; returns how many were copied.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

HBRUSH CreateSolidBrush(COLORREF colour);
// Fills the rectangle (right and bottom excluded), clipped to the surface.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Deletes a palette or brush; fails for a null handle. A palette still
// selected into a device context is deselected there first, so that no
// context is left pointing at a deleted object.
BOOL DeleteObject(HGDIOBJ object);
