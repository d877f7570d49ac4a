// One straight line of single pixels by an integer Bresenham walk, in wrap mode (pixels
// that leave the image re-enter on the opposite side, moving the walk itself), clip mode
// (pixels outside the image are dropped) or repeat mode (each pixel of the unmoved walk at
// x mod width, y mod height, as a tiled image shows the line).
#pragma once

#include "host/bitmap.h"

// Draws from (x0, y0) to (x1, y1) (column, row; row 0 at the top) in colour r, g, b (low 16
// bits of each) with alpha 0xFFFF. wrap kLineRepeat: repeat mode; any other nonzero value:
// wrap mode; 0: clip mode.
// The error is advanced before each pixel, so exact diagonals land one row along y and a
// zero-length line lands on (x0, y0 - 1).
constexpr int kLineRepeat = 2;
void DrawLine(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap);
