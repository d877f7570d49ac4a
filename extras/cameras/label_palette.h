// One colour per camera for the label image: hues spread by the golden angle so that cameras
// with neighbouring numbers differ clearly, full saturation, alternating brightness.
#pragma once

#include <array>

std::array<unsigned char, 3> LabelColour(int camera);
