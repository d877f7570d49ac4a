// Clearing the pixels no pass covered back to the background colour with alpha 0, in runs.
#include <vector>

#include "extras/passes/padding.h"

void ClearUncoveredPixels(Bitmap* image, const CoverageMask& covered, int r, int g, int b) {
  const int width = image->Width(), height = image->Height();
  // The mask bytes are indexed with the image's own width below, so a mask of any other size
  // leaves the image untouched.
  if (covered.width != width || covered.height != height || width <= 0 || height <= 0) return;
  const BMM_Color_64 clear{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                           static_cast<WORD>(b & 0xFFFF), 0};
  std::vector<BMM_Color_64> run;
  try {
    // One row of the clear colour is the longest run possible, so this single buffer serves every
    // write.
    run.assign(static_cast<std::size_t>(width), clear);
  } catch (...) {
    run.clear();  // one pixel at a time instead
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        covered.covered.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width;) {
      if (row[x]) {
        ++x;
        continue;
      }
      // A run ends before the next covered pixel or at the row's end: for mask bytes 1 0 0 1, x =
      // 1 gives end = 3, one write of two pixels.
      int end = x + 1;
      while (end < width && !row[end]) ++end;
      if (run.empty()) {
        for (int i = x; i < end; ++i) image->PutPixels(i, y, 1, &clear);
      } else {
        image->PutPixels(x, y, end - x, run.data());
      }
      x = end;
    }
  }
}
