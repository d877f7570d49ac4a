// Adler-32 over blocks of W-byte chunks (W = 16 with SSE2, 32 with AVX2). For a block of m
// chunks x[j][i] (chunk j, byte i) after sums a0, b0:
//   a = a0 + sum of all bytes
//   b = b0 + W m a0 + W * sum over j of (the bytes of chunks 0 .. j - 1)
//            + sum over i of (W - i) * (the bytes at position i of every chunk)
// since byte i of chunk j is added into b once for each of the W (m - j) - i bytes from it
// to the end of the block. The three sums are kept in 32-bit lanes; a block is at most 5552
// bytes (zlib's NMAX), so no lane can overflow before the block is reduced modulo 65521.
#include "standalone/imageio/adler32.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace standalone {
namespace {

constexpr std::uint32_t kModulus = 65521;  // the largest prime below 2^16
constexpr std::size_t kBlockBytes = 5552;

struct Sums {
  std::uint64_t a, b;
};

// One byte at a time, a block at a time: the reference, and the tail of the others.
void SumPlain(Sums* s, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t block = std::min(size, kBlockBytes);
    for (std::size_t i = 0; i < block; ++i) {
      s->a += data[i];
      s->b += s->a;
    }
    s->a %= kModulus;
    s->b %= kModulus;
    data += block;
    size -= block;
  }
}

// Folds one block of `bytes` bytes into the sums, given its lane totals: `total` the sum of
// its bytes, `before` the sum over chunks of the bytes of the chunks before, `weighted` the
// position-weighted sum; `width` the chunk size.
void Fold(Sums* s, std::uint64_t bytes, std::uint64_t width, std::uint64_t total, std::uint64_t before,
          std::uint64_t weighted) {
  s->b = (s->b + bytes * s->a + width * before + weighted) % kModulus;
  s->a = (s->a + total) % kModulus;
}

#if defined(__SSE2__)
// Whole 16-byte chunks; answers the bytes summed.
std::size_t SumSse2(Sums* s, const unsigned char* data, std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  std::size_t done = 0;
  while (size - done >= 16) {
    const std::size_t chunks = std::min((size - done) / 16, kBlockBytes / 16);
    // Byte sums in lanes 0 and 2 (psadbw sums each half), the running total of the chunks
    // before each one, and the weighted sums in all four lanes.
    __m128i sums = zero, before = zero, weighted = zero;
    for (std::size_t j = 0; j < chunks; ++j) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done + 16 * j));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weightsHigh));
    }
    alignas(16) std::uint32_t t[4], p[4], w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(p), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    Fold(s, 16 * chunks, 16, std::uint64_t{t[0]} + t[2], std::uint64_t{p[0]} + p[2],
         std::uint64_t{w[0]} + w[1] + w[2] + w[3]);
    done += 16 * chunks;
  }
  return done;
}
#endif

#if defined(__x86_64__)
// Whole 32-byte chunks; answers the bytes summed. Byte times weight fits a 16-bit lane
// (vpmaddubsw adds two such products: at most 2 * 255 * 32).
__attribute__((target("avx2"))) std::size_t SumAvx2(Sums* s, const unsigned char* data, std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  std::size_t done = 0;
  while (size - done >= 32) {
    const std::size_t chunks = std::min((size - done) / 32, kBlockBytes / 32);
    // Byte sums in the four 64-bit lanes, the running total of the chunks before each one,
    // and the weighted sums in eight 32-bit lanes.
    __m256i sums = zero, before = zero, weighted = zero;
    for (std::size_t j = 0; j < chunks; ++j) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + done + 32 * j));
      before = _mm256_add_epi32(before, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(x, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
    }
    alignas(32) std::uint32_t t[8], p[8], w[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(t), sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), before);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
    std::uint64_t total = 0, prior = 0, weight = 0;
    for (int k = 0; k < 8; k += 2) {
      total += t[k];
      prior += p[k];
    }
    for (int k = 0; k < 8; ++k) weight += w[k];
    Fold(s, 32 * chunks, 32, total, prior, weight);
    done += 32 * chunks;
  }
  return done;
}
#endif

}  // namespace

std::vector<Adler32Path> Adler32Paths() {
  std::vector<Adler32Path> paths{Adler32Path::Plain};
#if defined(__SSE2__)
  paths.push_back(Adler32Path::Sse2);
#endif
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) paths.push_back(Adler32Path::Avx2);
#endif
  return paths;
}

std::uint32_t Adler32By(Adler32Path path, std::uint32_t adler, const unsigned char* data, std::size_t size) {
  Sums s{adler & 0xffff, adler >> 16};
  std::size_t done = 0;
#if defined(__SSE2__)
  if (path == Adler32Path::Sse2) done = SumSse2(&s, data, size);
#endif
#if defined(__x86_64__)
  if (path == Adler32Path::Avx2) done = SumAvx2(&s, data, size);
#endif
  SumPlain(&s, data + done, size - done);
  return static_cast<std::uint32_t>(s.b << 16 | s.a);
}

std::uint32_t Adler32(std::uint32_t adler, const unsigned char* data, std::size_t size) {
  static const Adler32Path fastest = Adler32Paths().back();
  return Adler32By(fastest, adler, data, size);
}

}  // namespace standalone
