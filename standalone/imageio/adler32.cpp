// Adler-32 over blocks of 16-byte chunks. For a block of m chunks x[j][i] (chunk j, byte i)
// after sums a0, b0:
//   a = a0 + sum of all bytes
//   b = b0 + 16 m a0 + 16 * sum over j of (the bytes of chunks 0 .. j - 1)
//            + sum over i of (16 - i) * (the bytes at position i of every chunk)
// since byte i of chunk j is added into b once for each of the 16 (m - j) - i bytes from it
// to the end of the block. The three sums are kept in 32-bit lanes; a block is at most 5552
// bytes (zlib's NMAX), so no lane can overflow before the block is reduced modulo 65521.
#include "standalone/imageio/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standalone {
namespace {

constexpr std::uint32_t kModulus = 65521;  // the largest prime below 2^16
constexpr std::size_t kBlockChunks = 5552 / 16;

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const unsigned char* data, std::size_t size) {
  std::uint64_t a = adler & 0xffff;
  std::uint64_t b = adler >> 16;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (size >= 16) {
    const std::size_t chunks = std::min(size / 16, kBlockChunks);
    // Byte sums in lanes 0 and 2 (psadbw sums each half), the running total of the chunks
    // before each one, and the weighted sums in all four lanes.
    __m128i sums = zero, before = zero, weighted = zero;
    for (std::size_t j = 0; j < chunks; ++j) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * j));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weightsHigh));
    }
    alignas(16) std::uint32_t s[4], p[4], w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(p), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    const std::uint64_t bytes = 16 * chunks;
    b = (b + bytes * a + 16 * (std::uint64_t{p[0]} + p[2]) + std::uint64_t{w[0]} + w[1] + w[2] + w[3]) %
        kModulus;
    a = (a + std::uint64_t{s[0]} + s[2]) % kModulus;
    data += bytes;
    size -= bytes;
  }
#endif
  // What is left (everything without SSE2), a block at a time.
  while (size > 0) {
    const std::size_t block = std::min<std::size_t>(size, 16 * kBlockChunks);
    for (std::size_t i = 0; i < block; ++i) {
      a += data[i];
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
    data += block;
    size -= block;
  }
  return static_cast<std::uint32_t>(b << 16 | a);
}

}  // namespace standalone
