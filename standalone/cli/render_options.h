// What `maploom render` was asked for. Every setting is optional: unset ones keep the
// panel's own state (the defaults of a freshly loaded module).
#pragma once

#include <optional>
#include <string>

#include "host/win.h"

namespace standalone {

struct RenderOptions {
  std::string scenePath;
  std::string outputPath;
  std::string nodeName;    // empty: the only geometric node
  std::string modulePath;  // empty: MAPLOOM.dlu beside the executable

  std::optional<int> width, height, channel, matId;
  std::optional<bool> useMatId, drawAllEdges, markOpenEdges, tickMarks, textureMapTriangles,
      overlayWireframe, splineBlending;
  std::optional<COLORREF> background, lineColor, tickColor, openEdgeColor;

  bool yes = false;    // answer the spline time warning with OK
  bool quiet = false;  // no progress, even on a terminal
  int pngLevel = 1;
};

// Parses "#RRGGBB", "RRGGBB" or "r,g,b" (0-255 each) into a packed 0x00BBGGRR colour.
std::optional<COLORREF> ParseColor(const std::string& text);

}  // namespace standalone
