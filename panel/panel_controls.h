// Control numbers of the panel's dialog template, the colour packing its swatches use, and
// the check-box state in both directions.
#pragma once

#include <cmath>

#include "host/geom.h"
#include "host/win.h"

enum PanelControl : int {
  kPickObjectButton = 1002,
  kSaveImageButton = 1003,
  kHelpButton = 1004,
  kUseMatIdBox = 1015,
  kDrawAllEdgesBox = 1016,
  kMarkOpenEdgesBox = 1017,
  kUseTickMarksBox = 1018,
  kTextureMapTrianglesBox = 1019,
  kOverlayWireframeBox = 1020,
  kSplineBlendingBox = 1021,
  kWidthEdit = 1028,
  kHeightEdit = 1030,
  kMatIdEdit = 1031,
  kBackgroundSwatch = 1039,
  kLineSwatch = 1040,
  kTickSwatch = 1041,
  kOpenEdgeSwatch = 1042,
  kWidthSpinner = 1048,
  kHeightSpinner = 1049,
  kMatIdSpinner = 1050,
  kChannelEdit = 1394,
  kChannelSpinner = 1395,
};

// One float channel as a swatch byte: the low 8 bits of trunc(v * 255 + 0.5). Values far
// outside 0..1 (never stored by the panel) give 0 rather than an out-of-range conversion.
inline unsigned ChannelByte(float v) {
  const float scaled = std::trunc(v * 255.0f + 0.5f);
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<unsigned>(static_cast<int>(scaled)) & 0xFFu;
}

// A settings colour as a packed swatch colour 0x00BBGGRR.
inline COLORREF PackColor(const Color& c) {
  return ChannelByte(c.r) | (ChannelByte(c.g) << 8) | (ChannelByte(c.b) << 16);
}

inline UINT CheckState(int on) { return on ? BST_CHECKED : BST_UNCHECKED; }

// Whether the check box is ticked: the panel's boxes are two-state, so only BST_CHECKED is.
inline bool Ticked(HWND window, int box) { return IsDlgButtonChecked(window, box) == BST_CHECKED; }
