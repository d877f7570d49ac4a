// Texel addressing of many pixels at once (texel_addressing.h): one loop body, compiled for
// 128-bit vector registers (the build's own target) and for 256-bit ones (AVX2 without fused
// multiply-add), chosen once by what the processor offers.
#include "raster/texel_addressing.h"

namespace {

// The loop both forms compile; __restrict lets the compiler take the buffers as disjoint.
inline void AddressLoop(int n, const float* __restrict invZ, const float* __restrict uInvZ,
                        const float* __restrict vInvZ, double texWidth, double texHeight,
                        int* __restrict texCols, int* __restrict texRows) {
  for (int i = 0; i < n; ++i) {
    const float d = 1.0f / invZ[i];
    texCols[i] = TexelIndex((texWidth * d) * uInvZ[i] - 0.5, texWidth);
    texRows[i] = TexelIndex((texHeight * d) * vInvZ[i] - 0.5, texHeight);
  }
}

}  // namespace

void AddressTexelsNarrow(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                         double texHeight, int* texCols, int* texRows) {
  AddressLoop(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Only "avx2": "fma" stays off, so that no multiply and add are fused into one rounding.
__attribute__((target("avx2"))) void AddressTexelsWide(int n, const float* invZ, const float* uInvZ,
                                                       const float* vInvZ, double texWidth, double texHeight,
                                                       int* texCols, int* texRows) {
  AddressLoop(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
}

bool WideRegistersAvailable() {
  // Asked once; the processor model is read here rather than trusted to a constructor that
  // may not have run yet when the module is loaded.
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}
#else
void AddressTexelsWide(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                       double texHeight, int* texCols, int* texRows) {
  AddressLoop(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
}

bool WideRegistersAvailable() { return false; }
#endif

void AddressTexels(int n, const float* invZ, const float* uInvZ, const float* vInvZ, double texWidth,
                   double texHeight, int* texCols, int* texRows) {
  if (WideRegistersAvailable())
    AddressTexelsWide(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
  else
    AddressTexelsNarrow(n, invZ, uInvZ, vInvZ, texWidth, texHeight, texCols, texRows);
}
