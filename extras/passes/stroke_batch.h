// Strokes collected over a pass and drawn together: the wireframe's many short strokes
// composited in bands of rows on threads instead of one host read and write per row of
// every stroke.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/passes/stroke.h"
#include "host/bitmap.h"

class StrokeBatch {
 public:
  explicit StrokeBatch(const StrokeStyle& style) : style_(style) {}

  // Adds a stroke from (x0, y0) to (x1, y1) in colour r, g, b (low 16 bits of each). Answers
  // false when the memory cannot be had: the stroke is not added, the earlier ones stay (the
  // caller can Draw them and then DrawStroke this one).
  bool Add(int x0, int y0, int x1, int y1, int r, int g, int b);

  // Draws every stroke added, in the order added, and empties the batch. The image ends
  // exactly as after DrawStroke(image, ..., style) for each stroke in that order, whatever
  // the thread count (threads: 0 = PassThreadCount()): each band of rows composites the strokes
  // that reach it in their order, and a pixel lies in one band. Width 1 without
  // anti-aliasing draws through DrawLine, one stroke after the other. The image is read and
  // written by the calling thread only, in whole rows of the bands the strokes reach. When
  // the working memory cannot be had the strokes are drawn one by one instead (same image).
  void Draw(Bitmap* image, int threads = 0);

  std::size_t size() const { return strokes_.size(); }

 private:
  struct Stroke {
    int x0, y0, x1, y1;
    std::uint16_t r, g, b;
  };
  StrokeStyle style_;
  std::vector<Stroke> strokes_;
};
