// The multiresolution spline: merges one bitmap into another under the other's alpha mask
// by blending their band-pass pyramids level by level.
#pragma once

#include "host/bitmap.h"

// Merges other into main in place, with other's alpha as the mask (0xffff: other's colours,
// 0: main's). Both bitmaps have main's size. Answers 1 on success; 0 after telling the user
// why, leaving main unchanged.
int SplineBlend(Bitmap* main, Bitmap* other);

// While one lives, the blends on its thread keep their working buffers (huge-page backed)
// for the next blend instead of releasing them, so that the merges of one bake allocate and
// fault in their memory once; it releases them when it ends. A blend that fails releases them
// at once. Scopes may nest: the outermost one holds the buffers.
class SplineBufferScope {
 public:
  SplineBufferScope();
  ~SplineBufferScope();
  SplineBufferScope(const SplineBufferScope&) = delete;
  SplineBufferScope& operator=(const SplineBufferScope&) = delete;

 private:
  void* buffers_ = nullptr;
};
