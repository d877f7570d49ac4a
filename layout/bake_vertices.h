// Where the bake pass puts one face: the image position of each corner from the layout
// channel, its depth, and its texture coordinates from the source's channel and crop
// rectangle.
#pragma once

#include "host/geom.h"
#include "layout/texture_source.h"
#include "raster/textured_triangle.h"

// Fills the three records of one face for an output image of width x height:
// - x = W u of the layout corner, lowered to W - 1 (not W) and raised to 0; y = H v,
//   lowered to H (not H - 1) and raised to 0; products from the integer size and the float
//   component, stored as floats.
// - z = the layout corner's w when the three w of the face are all finite and non-zero;
//   otherwise z = 1 at all three corners. Layouts from ordinary model files carry w = 0,
//   and a flat layout needs no perspective correction, so it is baked as one.
// - u = T.u limited to [0, 1], times cropWidth, plus cropU, limited to [0, 1] again;
//   v = (1 - T.v) limited the same way, times cropHeight, plus cropV, limited again: the
//   texture's v axis is turned over so that v counts from the texture's top row. A texture
//   coordinate that is not a number is held at 0.
// Answers false when a layout u or v of the face is not finite: the face is not drawn.
bool PlaceBakeFace(const Point3 layout[3], const Point3 texture[3], const TextureSource& source,
                   int width, int height, TexVertex out[3]);
