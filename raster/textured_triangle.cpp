// Perspective-correct textured triangles, scan-converted row by row: the vertices are
// sorted top to bottom, the long edge top->bottom runs down one side and top->middle, then
// middle->bottom, down the other; each row's span steps 1/z, u/z and v/z linearly in x and
// divides by 1/z at every pixel (no linear runs).
//
// Coverage: the pixel (i, j) is drawn exactly when top y <= j < bottom y and, on row j,
// left x <= i < right x: left and upper edges inclusive, right and lower ones exclusive,
// sample points at integer coordinates. Rows start at ceil(y), columns at ceil(x), so two
// triangles sharing an edge draw each pixel along it once.
//
// Numbers: every named value and every running value is held as a float; each formula is
// evaluated in double from those floats and rounded once when stored. Integers come from
// truncation toward zero, or from ceil where rows and columns start.
#include "raster/textured_triangle.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "raster/float_to_int.h"
#include "raster/storage_spans.h"
#include "raster/texel_addressing.h"
#include "raster/triangle_order.h"

namespace {

int ClampToInt(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float ToFloat(double value) { return static_cast<float>(value); }

}  // namespace

TriangleGradients::TriangleGradients(const TexVertex* v) {
  const double x0 = v[0].x, x1 = v[1].x, x2 = v[2].x;
  const double y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  const float k = ToFloat(1.0 / ((x1 - x2) * (y0 - y2) - (x0 - x2) * (y1 - y2)));
  const float kNeg = -k;

  for (int i = 0; i < 3; ++i) {
    // z = 1 (every corner of a flat layout) needs no division: 1 / 1 is 1 exactly.
    invZ[i] = v[i].z == 1.0f ? 1.0f : ToFloat(1.0 / static_cast<double>(v[i].z));
    uInvZ[i] = ToFloat(static_cast<double>(v[i].u) * invZ[i]);
    vInvZ[i] = ToFloat(static_cast<double>(v[i].v) * invZ[i]);
  }

  // The plane of each quantity over (x, y), through its three stored vertex values.
  auto perX = [&](const float* q) {
    return ToFloat(k * ((double{q[1]} - q[2]) * (y0 - y2) - (double{q[0]} - q[2]) * (y1 - y2)));
  };
  auto perY = [&](const float* q) {
    return ToFloat(kNeg * ((double{q[1]} - q[2]) * (x0 - x2) - (double{q[0]} - q[2]) * (x1 - x2)));
  };
  invZPerX = perX(invZ);
  invZPerY = perY(invZ);
  uInvZPerX = perX(uInvZ);
  uInvZPerY = perY(uInvZ);
  vInvZPerX = perX(vInvZ);
  vInvZPerY = perY(vInvZ);
}

TriangleEdge::TriangleEdge(const TriangleGradients& g, const TexVertex* vertices, int top, int bottom) {
  const TexVertex& t = vertices[top];
  const TexVertex& b = vertices[bottom];
  row = CeilToInt(t.y);
  rowsLeft = ClampToInt(std::int64_t{CeilToInt(b.y)} - row);
  if (rowsLeft <= 0) {
    rowsLeft = 0;
    return;  // a flat edge: never drawn from nor stepped
  }

  // Step from the top vertex down to the first sample row, then across to the edge's x.
  const float yPre = ToFloat(row - double{t.y});
  const float r = ToFloat(1.0 / (double{b.y} - t.y));
  const float w = ToFloat(double{b.x} - t.x);
  x = ToFloat(t.x + (double{w} * yPre) * r);
  xPerRow = ToFloat(double{w} * r);
  const float xPre = ToFloat(double{x} - t.x);  // from the stored x, not the exact one

  invZ = ToFloat(g.invZ[top] + double{xPre} * g.invZPerX + double{yPre} * g.invZPerY);
  invZPerRow = ToFloat(double{xPerRow} * g.invZPerX + g.invZPerY);
  uInvZ = ToFloat(g.uInvZ[top] + double{xPre} * g.uInvZPerX + double{yPre} * g.uInvZPerY);
  uInvZPerRow = ToFloat(double{xPerRow} * g.uInvZPerX + g.uInvZPerY);
  vInvZ = ToFloat(g.vInvZ[top] + double{xPre} * g.vInvZPerX + double{yPre} * g.vInvZPerY);
  vInvZPerRow = ToFloat(double{xPerRow} * g.vInvZPerX + g.vInvZPerY);
}

namespace {

using raster_spans::Span;
using raster_spans::StorageSpans;

// The walk of one span, the same for both ways to the pixels: readTexel(column, row, &texel)
// leaves texel as it was when the read is refused, writePixel(column, texel) stores one
// destination pixel of the span's row.
template <class ReadTexel, class WritePixel>
void WalkSpan(const TriangleGradients& g, Span s, double texWidth, double texHeight, ReadTexel&& readTexel,
              WritePixel&& writePixel) {
  // Black until the first texel of this span is read, so that a refused first read never
  // shows a colour left over from another row.
  //
  // The division and the steps are done in float: for +, - and / the double result rounded
  // to float is the float result itself (double has more than twice float's precision plus
  // two bits, so the two roundings never differ), and float keeps the running values' chain
  // of additions short.
  BMM_Color_64 texel{0, 0, 0, 0};
  for (int column = s.start; column < s.end; ++column) {
    const float d = 1.0f / s.invZ;
    const int texCol = TruncToInt((texWidth * d) * s.uInvZ - 0.5);
    const int texRow = TruncToInt((texHeight * d) * s.vInvZ - 0.5);
    // A refused read leaves the buffer as it was: the previous texel of the span.
    readTexel(texCol, texRow, &texel);
    texel.a = s.alphaWord;  // the texel's own alpha never reaches the destination
    writePixel(column, texel);

    s.invZ += g.invZPerX;
    s.uInvZ += g.uInvZPerX;
    s.vInvZ += g.vInvZPerX;
  }
}

// The steps of one span that do not depend on its pixels: where it starts and ends, its
// running values at the first column and its bitmap row. False for an empty span.
bool StartSpan(const TriangleGradients& g, const TriangleEdge& left, const TriangleEdge& right,
               int destinationHeight, Span* s) {
  s->start = CeilToInt(left.x);
  s->end = CeilToInt(right.x);
  if (s->end <= s->start) return false;
  const float xPre = ToFloat(s->start - double{left.x});
  s->invZ = ToFloat(left.invZ + double{xPre} * g.invZPerX);
  s->uInvZ = ToFloat(left.uInvZ + double{xPre} * g.uInvZPerX);
  s->vInvZ = ToFloat(left.vInvZ + double{xPre} * g.vInvZPerX);
  s->bitmapRow = ClampToInt(std::int64_t{destinationHeight} - 1 - left.row);
  return true;
}

// Through the host's pixel calls, one texel and one pixel at a time.
void WalkSpanThroughCalls(const SpanBitmaps& b, const TriangleGradients& g, const Span& s) {
  const double texWidth = b.textureWidth;
  const double texHeight = b.textureHeight;
  const bool texHasStorage = texWidth > 0 && texHeight > 0;
  Bitmap* texture = b.texture;
  Bitmap* destination = b.destination;
  WalkSpan(
      g, s, texWidth, texHeight,
      [&](int texCol, int texRow, BMM_Color_64* texel) {
        if (texHasStorage) texture->GetPixels(texCol, texRow, 1, texel);
      },
      [&](int column, const BMM_Color_64& texel) { destination->PutPixels(column, s.bitmapRow, 1, &texel); });
}

// The spans of one triangle: what every span shares asked once, each span then started and
// walked in storage or through the calls.
class TriangleSpans {
 public:
  TriangleSpans(const SpanBitmaps& b, const TriangleGradients& g, int alpha)
      : bitmaps_(b), gradients_(g), alphaWord_(static_cast<WORD>(alpha & 0xFFFF)), storage_(b, g, alphaWord_) {}
  void Draw(const TriangleEdge& left, const TriangleEdge& right) const {
    Span s;
    if (!StartSpan(gradients_, left, right, bitmaps_.destinationHeight, &s)) return;
    s.alphaWord = alphaWord_;
    if (storage_.Available())
      storage_.Walk(s);
    else
      WalkSpanThroughCalls(bitmaps_, gradients_, s);
  }

 private:
  const SpanBitmaps& bitmaps_;
  const TriangleGradients& gradients_;
  WORD alphaWord_;
  StorageSpans storage_;
};

// The walk of a sorted triangle, row after row from the top: the upper half with top->middle
// on the middle vertex's side, then the lower half with middle->bottom in its place.
// row(left, right) draws one row and says whether the walk goes on.
template <typename Row>
void WalkHalves(TriangleEdge& topToBottom, TriangleEdge& topToMiddle, TriangleEdge& middleToBottom,
                bool middleOnRight, Row&& row) {
  for (TriangleEdge* side : {&topToMiddle, &middleToBottom}) {
    const TriangleEdge& left = middleOnRight ? topToBottom : *side;
    const TriangleEdge& right = middleOnRight ? *side : topToBottom;
    for (int n = side->rowsLeft; n > 0; --n) {
      if (!row(left, right)) return;
      side->Step();
      topToBottom.Step();
    }
  }
}

}  // namespace

SpanBitmaps::SpanBitmaps(Bitmap* destination_, Bitmap* texture_)
    : destination(destination_),
      texture(texture_),
      destinationPixels(destination_->GetStorage()),
      texturePixels(texture_->GetStorage()),
      destinationWidth(destination_->Width()),
      destinationHeight(destination_->Height()),
      textureWidth(texture_->Width()),
      textureHeight(texture_->Height()) {}

void DrawTexturedSpan(Bitmap* destination, const TriangleGradients& g, const TriangleEdge& left,
                      const TriangleEdge& right, Bitmap* texture, int alpha) {
  DrawTexturedSpan(SpanBitmaps(destination, texture), g, left, right, alpha);
}

void DrawTexturedSpan(const SpanBitmaps& b, const TriangleGradients& g, const TriangleEdge& left,
                      const TriangleEdge& right, int alpha) {
  TriangleSpans(b, g, alpha).Draw(left, right);
}

void DrawTexturedTriangleRows(const SpanBitmaps& bitmaps, const TexVertex* vertices, int alpha,
                              const TriangleRowRange& rows) {
  // The same refusal, sorting, sides and steps as DrawTexturedTriangle below.
  if (!TriangleIsDrawn(vertices)) return;
  const auto [top, middle, bottom, middleOnRight] = SortTriangle(vertices);

  const TriangleGradients gradients(vertices);
  TriangleEdge topToBottom(gradients, vertices, top, bottom);
  TriangleEdge topToMiddle(gradients, vertices, top, middle);
  TriangleEdge middleToBottom(gradients, vertices, middle, bottom);

  // Rows go up in y, so bitmap rows go down: once below rows.first, nothing more is drawn.
  const long long height = bitmaps.destinationHeight;
  const TriangleSpans spans(bitmaps, gradients, alpha);
  WalkHalves(topToBottom, topToMiddle, middleToBottom, middleOnRight,
             [&](const TriangleEdge& left, const TriangleEdge& right) {
               const long long bitmapRow = height - 1 - left.row;
               if (bitmapRow >= rows.first && bitmapRow < rows.last) {
                 spans.Draw(left, right);
                 if (rows.onSpan) rows.onSpan(rows.context, bitmapRow, left, right);
               }
               return bitmapRow >= rows.first;
             });
}

void DrawTexturedTriangle(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha) {
  // Clockwise, zero-area and NaN-area triangles are never drawn (see triangle_order.h).
  if (!TriangleIsDrawn(vertices)) return;
  const auto [top, middle, bottom, middleOnRight] = SortTriangle(vertices);

  const TriangleGradients gradients(vertices);
  TriangleEdge topToBottom(gradients, vertices, top, bottom);
  TriangleEdge topToMiddle(gradients, vertices, top, middle);
  TriangleEdge middleToBottom(gradients, vertices, middle, bottom);
  const SpanBitmaps bitmaps(destination, texture);
  const TriangleSpans spans(bitmaps, gradients, alpha);

  WalkHalves(topToBottom, topToMiddle, middleToBottom, middleOnRight,
             [&](const TriangleEdge& left, const TriangleEdge& right) {
               spans.Draw(left, right);
               return true;
             });
}
