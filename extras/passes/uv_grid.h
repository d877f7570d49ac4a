// The grid the face-problem tests snap layout coordinates to, so that they are exact integer
// tests: 2^20 steps per unit of u or v, coordinates clamped to ±2048 units (2^31 steps).
// maploom check snaps to the same grid, so its zero-area faces are the check fill's.
#pragma once

#include <cmath>
#include <cstdint>

constexpr double kGridScale = 1048576.0;         // 2^20 grid steps per unit of u or v
constexpr std::int64_t kGridLimit = 2147483648;  // 2^31 steps: +-2048 units

// A coordinate on the grid: the nearest step, clamped to the limit (NaN to the lower one).
inline std::int64_t Snap(float value) {
  const double scaled = static_cast<double>(value) * kGridScale;
  if (!(scaled > -static_cast<double>(kGridLimit))) return -kGridLimit;  // NaN too
  if (scaled > static_cast<double>(kGridLimit)) return kGridLimit;
  return std::llround(scaled);
}
