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

// Pixels handled per round of a long span's passes: their buffers stay on the stack, in the
// first level of cache.
constexpr int kSpanChunk = 16;
// Spans shorter than this are walked in one pass: the three passes of a long span only pay
// once there are a few vectors' worth of pixels.
constexpr long long kLongSpan = 16;

// One span's destination row and texture as WalkSpanInStorage reaches them, and the store of
// one pixel: the texel at (texCol, texRow) when the texture holds it (else the one kept from
// before), its red, green and blue under the span's alpha, moved as 64 bits.
struct StoragePixels {
  StoragePixels(const SpanBitmaps& b, const Span& s)
      : row(b.destinationPixels +
            static_cast<std::size_t>(s.bitmapRow) * static_cast<std::size_t>(b.destinationWidth)),
        texels(b.texturePixels),
        destWidth(b.destinationWidth),
        texWidth(b.textureWidth),
        texHeight(b.textureHeight),
        alphaBits(std::bit_cast<std::uint64_t>(BMM_Color_64{0, 0, 0, s.alphaWord})) {}

  void Put(long long column, int texCol, int texRow) {
    if (static_cast<unsigned>(texCol) < static_cast<unsigned>(texWidth) &&
        static_cast<unsigned>(texRow) < static_cast<unsigned>(texHeight))
      texel = std::bit_cast<std::uint64_t>(
          texels[static_cast<std::size_t>(texRow) * static_cast<std::size_t>(texWidth) +
                 static_cast<std::size_t>(texCol)]);
    if (static_cast<unsigned long long>(column) < static_cast<unsigned long long>(destWidth))
      row[column] = std::bit_cast<BMM_Color_64>((texel & kColourBits) | alphaBits);
  }

  static_assert(sizeof(BMM_Color_64) == sizeof(std::uint64_t));
  static constexpr std::uint64_t kColourBits = std::bit_cast<std::uint64_t>(BMM_Color_64{0xFFFF, 0xFFFF, 0xFFFF, 0});
  BMM_Color_64* row;
  const BMM_Color_64* texels;
  int destWidth, texWidth, texHeight;
  std::uint64_t alphaBits;
  std::uint64_t texel = 0;  // black until the first texel of the span is read
};

// A short span in one pass, pixel after pixel as WalkSpan takes them. divisor(invZ) is the
// pixel's 1 / (1/z).
template <class Divisor>
void WalkShortSpan(const TriangleGradients& g, Span s, StoragePixels pixels, double texWidth, double texHeight,
                   Divisor divisor) {
  for (long long column = s.start; column < s.end; ++column) {
    const float d = divisor(s.invZ);
    pixels.Put(column, TexelIndex((texWidth * d) * s.uInvZ - 0.5, texWidth),
               TexelIndex((texHeight * d) * s.vInvZ - 0.5, texHeight));
    s.invZ += g.invZPerX;
    s.uInvZ += g.uInvZPerX;
    s.vInvZ += g.vInvZPerX;
  }
}

// A long span in chunks, each in three passes: the running values' chain of additions,
// serial as WalkSpan steps it, recorded in buffers; the division and texel addressing of
// every pixel, which depend on nothing but the recorded values and run in vector registers;
// then the reads and writes in column order, where a refused read keeps the texel before it.
void WalkLongSpan(const TriangleGradients& g, Span s, StoragePixels pixels, double texWidth, double texHeight) {
  float invZ[kSpanChunk], uInvZ[kSpanChunk], vInvZ[kSpanChunk];
  int texCols[kSpanChunk], texRows[kSpanChunk];
  for (long long first = s.start; first < s.end; first += kSpanChunk) {
    const int n = static_cast<int>(std::min<long long>(kSpanChunk, s.end - first));
    for (int i = 0; i < n; ++i) {
      invZ[i] = s.invZ;
      uInvZ[i] = s.uInvZ;
      vInvZ[i] = s.vInvZ;
      s.invZ += g.invZPerX;
      s.uInvZ += g.uInvZPerX;
      s.vInvZ += g.vInvZPerX;
    }
    AddressTexels(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
    for (int i = 0; i < n; ++i) pixels.Put(first + i, texCols[i], texRows[i]);
  }
}

// Where both bitmaps offer their storage: texels read and pixels written in place, with the
// bounds GetPixels and PutPixels would apply (a read or write outside is refused); the same
// arithmetic as WalkSpan, pixel for pixel.
void WalkSpanInStorage(const TriangleGradients& g, const Span& s, const SpanBitmaps& b) {
  if (s.bitmapRow < 0 || s.bitmapRow >= b.destinationHeight) return;  // every write refused
  StoragePixels pixels(b, s);
  const double texWidth = b.textureWidth, texHeight = b.textureHeight;
  // A flat layout (z = 1 at every corner) keeps 1/z the same along the span: adding a zero
  // step leaves any 1/z but a zero as it is, so one division serves every pixel.
  if (g.invZPerX == 0.0f && s.invZ != 0.0f) {
    const float d = s.invZ == 1.0f ? 1.0f : 1.0f / s.invZ;
    WalkShortSpan(g, s, pixels, texWidth, texHeight, [d](float) { return d; });
  } else if (static_cast<long long>(s.end) - s.start < kLongSpan) {
    WalkShortSpan(g, s, pixels, texWidth, texHeight, [](float invZ) { return 1.0f / invZ; });
  } else {
    WalkLongSpan(g, s, pixels, texWidth, texHeight);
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
  auto draw = [&](const TriangleEdge& left, const TriangleEdge& right) {
    const long long bitmapRow = height - 1 - left.row;
    if (bitmapRow >= rows.first && bitmapRow < rows.last) {
      DrawTexturedSpan(bitmaps, gradients, left, right, alpha);
      if (rows.onSpan) rows.onSpan(rows.context, bitmapRow, left, right);
    }
    return bitmapRow >= rows.first;
  };
  {
    const TriangleEdge& left = middleOnRight ? topToBottom : topToMiddle;
    const TriangleEdge& right = middleOnRight ? topToMiddle : topToBottom;
    for (int n = topToMiddle.rowsLeft; n > 0; --n) {
      if (!draw(left, right)) return;
      topToMiddle.Step();
      topToBottom.Step();
    }
  }
  {
    const TriangleEdge& left = middleOnRight ? topToBottom : middleToBottom;
    const TriangleEdge& right = middleOnRight ? middleToBottom : topToBottom;
    for (int n = middleToBottom.rowsLeft; n > 0; --n) {
      if (!draw(left, right)) return;
      middleToBottom.Step();
      topToBottom.Step();
    }
  }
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
