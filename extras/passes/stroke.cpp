// Wide and anti-aliased strokes drawn straight onto the image, one row piece at a time:
// read, composite "over" at each covered pixel, write back. The capsule and its coverage are
// StrokeShape's. Width 1 without anti-aliasing is the Bresenham walk.
#include "extras/passes/stroke.h"

#include "extras/passes/stroke_shape.h"
#include "raster/line.h"

void DrawStroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b,
                const StrokeStyle& style) {
  if (std::clamp(style.width, 1, kMaxStrokeWidth) == 1 && !style.antialias) {
    DrawLine(x0, y0, x1, y1, r, g, b, image, style.wrap ? 1 : 0);
    return;
  }
  const int imageWidth = image->Width(), imageHeight = image->Height();
  if (imageWidth <= 0 || imageHeight <= 0) return;
  const std::uint32_t sr = static_cast<std::uint32_t>(r) & 0xFFFF,
                      sg = static_cast<std::uint32_t>(g) & 0xFFFF,
                      sb = static_cast<std::uint32_t>(b) & 0xFFFF;
  const extras::StrokeShape shape(x0, y0, x1, y1, style, imageWidth, imageHeight);

  // One buffer per thread, not per call: the pixel type zeroes itself on construction.
  thread_local BMM_Color_64 pixels[extras::kPieceLength];
  for (std::int64_t j = shape.rowFirst(); j <= shape.rowLast(); ++j) {
    shape.ForEachPiece(j, [&](int row, int column, int n, const std::uint32_t* alpha) {
      // Only the covered part of the piece is read and written.
      int first = 0, end = n;
      while (first < end && alpha[first] == 0) ++first;
      while (end > first && alpha[end - 1] == 0) --end;
      if (first == end) return;
      image->GetPixels(column + first, row, end - first, pixels);
      for (int k = first; k < end; ++k) extras::Over(&pixels[k - first], sr, sg, sb, alpha[k]);
      image->PutPixels(column + first, row, end - first, pixels);
    });
  }
}
