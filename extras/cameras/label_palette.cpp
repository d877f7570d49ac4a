// Label colours: hue = camera * 137.5 degrees, value 1 or 0.7 on alternate cameras.
#include "extras/cameras/label_palette.h"

#include <cmath>

// Converts a hue, saturation and value to 8-bit red, green and blue. The hue is measured in sixths
// of the circle: its whole part picks which channels take the highest, lowest and in-between
// value, and its fraction f sets the in-between one. Camera 0 has hue 0 and value 1, which gives
// 255, 38, 38.
std::array<unsigned char, 3> LabelColour(int camera) {
  const double hue = std::fmod(camera * 137.50776405, 360.0) / 60.0;
  const double value = camera % 2 == 0 ? 1.0 : 0.7, saturation = 0.85;
  const int sector = static_cast<int>(hue) % 6;
  const double f = hue - std::floor(hue);
  const double p = value * (1 - saturation), q = value * (1 - saturation * f),
               t = value * (1 - saturation * (1 - f));
  double rgb[3];
  switch (sector) {
    case 0:
      rgb[0] = value, rgb[1] = t, rgb[2] = p;
      break;
    case 1:
      rgb[0] = q, rgb[1] = value, rgb[2] = p;
      break;
    case 2:
      rgb[0] = p, rgb[1] = value, rgb[2] = t;
      break;
    case 3:
      rgb[0] = p, rgb[1] = q, rgb[2] = value;
      break;
    case 4:
      rgb[0] = t, rgb[1] = p, rgb[2] = value;
      break;
    default:
      rgb[0] = value, rgb[1] = p, rgb[2] = q;
      break;
  }
  std::array<unsigned char, 3> out;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<unsigned char>(std::lround(rgb[i] * 255));
  return out;
}
