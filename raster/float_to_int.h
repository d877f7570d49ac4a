// The rasteriser's conversions of coordinates to whole rows, columns and texels: truncation
// toward zero and the ceiling where rows and spans start, clamped to the int range.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>

// Truncation toward zero into int. Finite values beyond the int range (nearly degenerate
// triangles, extreme z) are clamped to it: the texture or destination then refuses them.
// Non-finite values (z = 0 at a vertex) become 0.
inline int TruncToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// TruncToInt(ceil(value)), without a rounding of its own: a float of magnitude below 2^31
// truncates into int exactly, and the truncation is one short of the ceiling exactly when it
// lies below the value. It runs twice for every span.
inline int CeilToInt(float value) {
  if (!(std::fabs(value) <= FLT_MAX)) return 0;  // not finite
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  const int truncated = static_cast<int>(value);
  return truncated + (static_cast<float>(truncated) < value ? 1 : 0);
}
