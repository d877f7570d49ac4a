// The spans of a textured triangle where the destination and the texture both offer their
// pixel storage: texels read and pixels written in place, with the bounds GetPixels and
// PutPixels would apply (a read or write outside is refused), the arithmetic of the plain
// span walk (textured_triangle.cpp) pixel for pixel. Included by that file only: the spans
// of a triangle run here inline, with what they share asked once per triangle.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/bitmap.h"
#include "raster/texel_addressing.h"
#include "raster/textured_triangle.h"

namespace raster_spans {

// The running values of one span and where its pixels go.
struct Span {
  int start, end;  // columns start .. end - 1
  int bitmapRow;
  float invZ, uInvZ, vInvZ;  // at column start
  WORD alphaWord;
};

// Pixels handled per round of a long span's passes: their buffers stay on the stack, in the
// first level of cache.
constexpr int kSpanChunk = 16;
// Spans shorter than this are walked in one pass: the three passes of a long span only pay
// once there are a few vectors' worth of pixels.
constexpr long long kLongSpan = 16;

// The texel column (or row) of x for one pixel at a time: trunc(x) when that is a texel
// coordinate the read may accept, 0 when x is not a finite number, and a value the read
// refuses (-1) when x is finite but beyond the int range. The read then checks the range
// itself, so TexelIndex's own check is not needed here.
inline int TexelCoordinate(double x) {
  if (std::fabs(x) < 2147483648.0) return static_cast<int>(x);
  return std::fabs(x) <= DBL_MAX ? -1 : 0;
}

// One span's destination row and the texture, and the store of one pixel: the texel at
// (texCol, texRow) when the texture holds it (else the one kept from before), its red,
// green and blue under the span's alpha, moved as 64 bits.
struct StoragePixels {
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

// A short span in one pass, pixel after pixel as the plain walk takes them. divisor(invZ) is
// the pixel's 1 / (1/z).
template <class Divisor>
void WalkShortSpan(const TriangleGradients& g, Span s, StoragePixels pixels, double texWidth, double texHeight,
                   Divisor divisor) {
  for (long long column = s.start; column < s.end; ++column) {
    const float d = divisor(s.invZ);
    pixels.Put(column, TexelCoordinate((texWidth * d) * s.uInvZ - 0.5),
               TexelCoordinate((texHeight * d) * s.vInvZ - 0.5));
    s.invZ += g.invZPerX;
    s.uInvZ += g.uInvZPerX;
    s.vInvZ += g.vInvZPerX;
  }
}

// A long span in chunks, each in three passes: the running values' chain of additions,
// serial as the plain walk steps it, recorded in buffers; the division and texel addressing
// of every pixel, which depend on nothing but the recorded values and run in vector
// registers; then the reads and writes in column order, where a refused read keeps the
// texel before it.
inline void WalkLongSpan(const TriangleGradients& g, Span s, StoragePixels pixels, double texWidth,
                         double texHeight) {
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

// The spans of one triangle in storage: what they share, asked once.
class StorageSpans {
 public:
  StorageSpans(const SpanBitmaps& b, const TriangleGradients& g, WORD alphaWord)
      : g_(g),
        destination_(b.destinationPixels),
        destWidth_(b.destinationWidth),
        destHeight_(b.destinationHeight),
        texels_(b.texturePixels),
        texWidth_(b.textureWidth),
        texHeight_(b.textureHeight),
        texWidthD_(b.textureWidth),
        texHeightD_(b.textureHeight),
        alphaBits_(std::bit_cast<std::uint64_t>(BMM_Color_64{0, 0, 0, alphaWord})),
        flat_(g.invZPerX == 0.0f) {}

  bool Available() const { return destination_ && texels_; }

  void Walk(const Span& s) const {
    if (s.bitmapRow < 0 || s.bitmapRow >= destHeight_) return;  // every write refused
    const StoragePixels pixels{
        destination_ + static_cast<std::size_t>(s.bitmapRow) * static_cast<std::size_t>(destWidth_),
        texels_, destWidth_, texWidth_, texHeight_, alphaBits_};
    // A flat layout (z = 1 at every corner) keeps 1/z the same along the span: adding a zero
    // step leaves any 1/z but a zero as it is, so one division serves every pixel.
    if (flat_ && s.invZ != 0.0f) {
      const float d = s.invZ == 1.0f ? 1.0f : 1.0f / s.invZ;
      WalkShortSpan(g_, s, pixels, texWidthD_, texHeightD_, [d](float) { return d; });
    } else if (static_cast<long long>(s.end) - s.start < kLongSpan) {
      WalkShortSpan(g_, s, pixels, texWidthD_, texHeightD_, [](float invZ) { return 1.0f / invZ; });
    } else {
      WalkLongSpan(g_, s, pixels, texWidthD_, texHeightD_);
    }
  }

 private:
  const TriangleGradients& g_;
  BMM_Color_64* destination_;
  int destWidth_, destHeight_;
  const BMM_Color_64* texels_;
  int texWidth_, texHeight_;
  double texWidthD_, texHeightD_;
  std::uint64_t alphaBits_;
  bool flat_;
};

}  // namespace raster_spans
