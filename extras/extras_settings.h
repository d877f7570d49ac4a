// The settings of the Extras page: what the plug-in adds beyond its written behaviour. Every
// default leaves the render exactly as written (no extra pass runs, every line is the plain
// Bresenham walk), so a fresh module draws what it always drew.
#pragma once

#include "extras/passes/face_fill_mode.h"

// Limits of the page's spinners (and of the command line's values).
constexpr int kMaxPadding = 64;
constexpr int kMinLineWidth = 1;
constexpr int kMaxLineWidth = 16;
constexpr int kMaxFillOpacity = 100;

struct ExtrasSettings {
  // Bake pass: a clockwise layout triangle is filled as if two corners were swapped.
  int bakeMirrored = 0;
  // Texture search: a multi/sub-object material gives each face the texture of sub-material
  // (material ID mod slot count) + 1, instead of projections chosen by face normal.
  int subMaterialsByMatId = 0;
  // Bake pass: the photos of the host's calibrated cameras projected into the layout in place
  // of the textures, whatever the material (when the host offers cameras with photos).
  int projectFromCameras = 0;
  // After the bake: pixels within this many pixels of a baked one take its colour (0-64).
  int padding = 0;
  // After the spline merges: pixels no face covered get the background again, alpha 0.
  int transparentBackground = 0;
  // Before the wireframe: every face filled with a colour at an opacity (0-100 %).
  FaceFillMode fill = FaceFillMode::Off;
  int fillOpacity = 50;
  // Wireframe and tick strokes: width in pixels (1-16), coverage-based anti-aliasing.
  int lineWidth = 1;
  int antialias = 0;
  // The wireframe in clip mode instead of wrap mode (clip wins over repeat).
  int clipLines = 0;
  // The wireframe in repeat mode instead of wrap mode: each pixel of a line at (x mod W,
  // y mod H), as the wide strokes and the SVG place it.
  int repeatLines = 0;
  // Bake pass: faces placed at pixel and texel centres (pixel i sampled at (i + 0.5) / W),
  // so that every column is reachable and a texture at the image's size comes back as it is.
  int alignTexels = 0;

  bool operator==(const ExtrasSettings&) const = default;

  // Whether the strokes are the plain walk of the line rasteriser.
  bool PlainStrokes() const { return lineWidth <= 1 && !antialias; }
};
