// A line sink: what a host may offer to receive the wireframe and tick strokes of a render as
// vector data, for output formats that keep lines as lines. The plug-in reports every stroke
// it would draw, with the end pixels it hands to its line rasteriser; the host decides whether
// it takes the stroke (the plug-in then leaves it out of the bitmap) or lets it be drawn.
#pragma once

#include "host/win.h"

// Which pass a stroke comes from.
enum class StrokeKind : int { Edge = 0, OpenEdge = 1, Tick = 2 };

struct LineStroke {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // end pixels: column, row; row 0 at the top
  int r = 0, g = 0, b = 0;             // 16-bit colour channels
  int width = 1;                       // pixels
  BOOL antialias = FALSE;
  BOOL wrap = FALSE;  // nonzero: pixels leaving the image re-enter on the opposite side
  StrokeKind kind = StrokeKind::Edge;
};

class ILineSink {
 public:
  // A render starts drawing into an image of width x height: strokes reported before are
  // no longer part of the picture.
  virtual void BeginImage(int width, int height) = 0;
  // One stroke, in drawing order. Answers nonzero when the host takes it: the plug-in then
  // does not draw it into the bitmap.
  virtual BOOL TakeStroke(const LineStroke& stroke) = 0;

 protected:
  virtual ~ILineSink() = default;
};
