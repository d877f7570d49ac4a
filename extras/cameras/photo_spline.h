// The merge of many photos into the layout image with one multiresolution spline: every
// photo's band-pass pyramid is blended into one pyramid of the result under the smoothed mask
// of the texels it won, and that pyramid is collapsed once.
#pragma once

#include <cstdint>
#include <functional>

class BandWorkers;

// Paints camera c's layer. On entry (restore false) the layer holds the mosaic's colours with
// alpha 0 everywhere; the painter sets alpha 0xffff on the texels c won and writes c's own
// colour (levelled) wherever c sees a texel. With restore true it puts the mosaic's colours
// and alpha 0 back on every texel it changed. Painting, it sets changedRows[y] to 1 for every
// row y it changes (changedRows has one entry per row). It may use the workers.
using PaintLayer = std::function<void(int camera, std::uint16_t* rgba, bool restore, char* changedRows,
                                      BandWorkers& workers)>;

// Merges the photos of `cameras` cameras into out.
// - labels: width x height camera numbers, -1 for texels no camera won; row 0 at the top.
// - mosaic: width x height r, g, b, a (16 bit): each won texel's colour from its camera (the
//   alpha is not read). Every painted layer must agree with it on the texels its camera won.
// - out: width x height r, g, b, a; only won texels are written, with alpha 0xffff.
// With L_c(k) camera c's band at level k, t_c(k) the reduced mask of its texels and M the
// mosaic, the blended band is L_M(k) + sum over c of t_c(k) (L_c(k) - L_M(k)) / 0xffff, at
// level 0 simply L of the texel's own camera; the levels are the written spline's
// (SplineTopLevel), its reduction and expansion. Where all layers agree the result is the
// mosaic exactly. Answers false when memory runs out (out untouched).
bool MergePhotoLayers(int width, int height, int cameras, const std::int32_t* labels,
                      const std::uint16_t* mosaic, const PaintLayer& paint, BandWorkers& workers,
                      std::uint16_t* out);
