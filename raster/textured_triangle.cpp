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

#include <climits>
#include <cmath>
#include <cstdint>

#include "raster/triangle_order.h"

namespace {

// Truncation toward zero into int. Finite values beyond the int range (nearly degenerate
// triangles, extreme z) are clamped to it: the texture or destination then refuses them.
// Non-finite values (z = 0 at a vertex) become 0.
int TruncToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int CeilToInt(float value) { return TruncToInt(std::ceil(static_cast<double>(value))); }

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
    invZ[i] = ToFloat(1.0 / static_cast<double>(v[i].z));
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

void TriangleEdge::Step() {
  x = ToFloat(double{x} + xPerRow);
  ++row;
  --rowsLeft;
  invZ = ToFloat(double{invZ} + invZPerRow);
  uInvZ = ToFloat(double{uInvZ} + uInvZPerRow);
  vInvZ = ToFloat(double{vInvZ} + vInvZPerRow);
}

namespace {

// The running values of one span and where its pixels go.
struct Span {
  int start, end;  // columns start .. end - 1
  int bitmapRow;
  float invZ, uInvZ, vInvZ;  // at column start
  WORD alphaWord;
};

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

// Where both bitmaps offer their storage: texels read and pixels written in place, with the
// bounds GetPixels and PutPixels would apply (a read or write outside is refused).
void WalkSpanInStorage(const TriangleGradients& g, const Span& s, const SpanBitmaps& b) {
  const int destWidth = b.destinationWidth;
  if (s.bitmapRow < 0 || s.bitmapRow >= b.destinationHeight) return;  // every write refused
  BMM_Color_64* row =
      b.destinationPixels + static_cast<std::size_t>(s.bitmapRow) * static_cast<std::size_t>(destWidth);
  const int texWidth = b.textureWidth;
  const int texHeight = b.textureHeight;
  const BMM_Color_64* texPixels = b.texturePixels;
  WalkSpan(
      g, s, texWidth, texHeight,
      [&](int col, int texRow, BMM_Color_64* texel) {
        if (static_cast<unsigned>(col) < static_cast<unsigned>(texWidth) &&
            static_cast<unsigned>(texRow) < static_cast<unsigned>(texHeight))
          *texel = texPixels[static_cast<std::size_t>(texRow) * static_cast<std::size_t>(texWidth) +
                             static_cast<std::size_t>(col)];
      },
      [&](int column, const BMM_Color_64& texel) {
        if (static_cast<unsigned>(column) < static_cast<unsigned>(destWidth)) row[column] = texel;
      });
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
  Span s;
  s.start = CeilToInt(left.x);
  s.end = CeilToInt(right.x);
  if (s.end <= s.start) return;

  // Running values at the first sample column of the span.
  const float xPre = ToFloat(s.start - double{left.x});
  s.invZ = ToFloat(left.invZ + double{xPre} * g.invZPerX);
  s.uInvZ = ToFloat(left.uInvZ + double{xPre} * g.uInvZPerX);
  s.vInvZ = ToFloat(left.vInvZ + double{xPre} * g.vInvZPerX);
  s.bitmapRow = ClampToInt(std::int64_t{b.destinationHeight} - 1 - left.row);
  s.alphaWord = static_cast<WORD>(alpha & 0xFFFF);

  if (b.destinationPixels && b.texturePixels) {
    WalkSpanInStorage(g, s, b);
    return;
  }
  // Through the host's pixel calls, one texel and one pixel at a time.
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

void DrawTexturedTriangle(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha) {
  // Clockwise, zero-area and NaN-area triangles are never drawn (see triangle_order.h).
  if (!TriangleIsDrawn(vertices)) return;
  const auto [top, middle, bottom, middleOnRight] = SortTriangle(vertices);

  const TriangleGradients gradients(vertices);
  TriangleEdge topToBottom(gradients, vertices, top, bottom);
  TriangleEdge topToMiddle(gradients, vertices, top, middle);
  TriangleEdge middleToBottom(gradients, vertices, middle, bottom);
  const SpanBitmaps bitmaps(destination, texture);

  // Upper half: top->middle on the middle vertex's side.
  {
    const TriangleEdge& left = middleOnRight ? topToBottom : topToMiddle;
    const TriangleEdge& right = middleOnRight ? topToMiddle : topToBottom;
    for (int rows = topToMiddle.rowsLeft; rows > 0; --rows) {
      DrawTexturedSpan(bitmaps, gradients, left, right, alpha);
      topToMiddle.Step();
      topToBottom.Step();
    }
  }
  // Lower half: middle->bottom takes over on that side.
  {
    const TriangleEdge& left = middleOnRight ? topToBottom : middleToBottom;
    const TriangleEdge& right = middleOnRight ? middleToBottom : topToBottom;
    for (int rows = middleToBottom.rowsLeft; rows > 0; --rows) {
      DrawTexturedSpan(bitmaps, gradients, left, right, alpha);
      middleToBottom.Step();
      topToBottom.Step();
    }
  }
}
