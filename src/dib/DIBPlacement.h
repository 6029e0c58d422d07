// Where the preview frame puts a picture: at its own size with its top-left
// corner centred when it fits the frame's client area, otherwise stretched
// over the whole of it, each axis by its own factor. The rectangle handed to
// the draw call is the whole client area in both cases: the draw call paints
// a picture that fits at its own size and stretches one that does not.
#pragma once

struct DIBPlacement {
  int x;
  int y;
  int width;
  int height;
};

// `imageWidth` and `imageHeight` as the header gives them; a top-down picture
// (negative height) is placed by its real height, as it is drawn.
DIBPlacement PlaceDIB(int imageWidth, int imageHeight, int cx, int cy);
