// The texel a pixel of a textured span reads, from its texture coordinate: the step of the
// span walk that depends on nothing but the pixel's own running values, so that it can run
// over many pixels at once in vector registers.
#pragma once

#include <cfloat>
#include <cmath>

// The texel column (or row) of x = (size / (1/z)) (u/z) - 0.5 on a texture `size` texels
// across, as the span walk reads it: trunc(x), taken as 0 when x is not a finite number; -1
// when that lies outside 0 .. size - 1 (the read is refused, as for any index outside).
// Compares and selects only, no branches, so that the compiler can put it in vector registers.
inline int TexelIndex(double x, double size) {
  const double finite = std::fabs(x) <= DBL_MAX ? x : 0.0;
  // trunc(x) lies in 0 .. size - 1 exactly when -1 < x < size, on a texture of size >= 1.
  const double inside = finite > -1.0 && finite < size && size >= 1.0 ? finite : -1.0;
  return static_cast<int>(inside);
}

// For i = 0 .. n - 1, with d = 1 / invZ[i] in float:
//   texCols[i] = TexelIndex((texWidth d) uInvZ[i] - 0.5, texWidth)
//   texRows[i] = TexelIndex((texHeight d) vInvZ[i] - 0.5, texHeight)
// each product and difference in double from the floats, as the span walk computes them.
// Runs in 256-bit registers where the processor has them, else in 128-bit ones; the results
// are the same (no fused multiply-add is used: every operation rounds as written).
void AddressTexels(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                   double texHeight, int* texCols, int* texRows);

// The two forms AddressTexels chooses from, for tests. AddressTexelsWide only where
// WideRegistersAvailable() answers true.
void AddressTexelsNarrow(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                         double texHeight, int* texCols, int* texRows);
void AddressTexelsWide(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                       double texHeight, int* texCols, int* texRows);
bool WideRegistersAvailable();
