// The OBJ reader's one-scan forms of its commonest lines: "v x y z", "vt u v [w]" and
// "f a b c ..." with plain numbers and positive indices in any corner form. Each reads the
// line straight from the buffer and answers where the next line starts, or null as soon as
// anything is not of that form; the reader then reads the line the general way (which
// gives up on it, or reads the unusual form), so a line read here gives what the general
// way gives, value for value.
#pragma once

#include <assimp/fast_atof.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/geom.h"

namespace standalone::obj_fast {

// The text is followed by this many readable bytes: the digit runs below load 8 bytes at a
// time from any place in a line, the line scans 16.
constexpr std::size_t kReadAhead = 16;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The run of decimal digits that starts the 8 bytes at `at`, if shorter than 8 digits or
// exactly 8: answers its length (0 to 8) and sets *value to its number. All 8 bytes are
// read at once: a byte is a digit when it less '0' neither borrows nor, plus 0x46, reaches
// 0x80; the first byte that is not ends the run (a borrow only runs towards later bytes).
inline int LeadingDigits(const char* at, std::uint64_t* value) {
  std::uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);  // little-endian: the first character lowest
  const std::uint64_t digits = bytes - 0x3030303030303030ull;
  const std::uint64_t notDigit = (digits | (bytes + 0x4646464646464646ull)) & 0x8080808080808080ull;
  const int count = notDigit ? __builtin_ctzll(notDigit) >> 3 : 8;
  if (count == 0) {
    *value = 0;
    return 0;
  }
  // The run moved to the top bytes (zeros before it), then pairs, quads and halves joined.
  std::uint64_t v = digits << (8 * (8 - count));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFFull;
  *value = v;
  return count;
}
inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

inline const char* SkipBlanks(const char* at) {
  while (IsBlank(*at)) ++at;
  return at;
}

// Where the line ends at `at` ("\n" or "\r\n"): the start of the next line; else null.
inline const char* NextLine(const char* at) {
  if (*at == '\n') return at + 1;
  if (at[0] == '\r' && at[1] == '\n') return at + 2;
  return nullptr;
}

// Whether a token ends at `at`: a blank or the line's end follows it.
inline bool TokenEnds(const char* at) { return IsBlank(*at) || NextLine(at) != nullptr; }

// A number [+-]digits[.digits] of at most 18 integer digits and no exponent, converted as
// the general reader's parser converts it: the integer part as a float, plus the first 15
// fraction digits as an integer times the power of ten of their count, in double, rounded
// to float and added in float; the sign last. Answers the position after it, or null.
inline const char* PlainNumber(const char* at, float* value) {
  bool negative = false;
  if (*at == '-' || *at == '+') negative = *at++ == '-';
  std::uint64_t whole = 0;
  int wholeDigits = LeadingDigits(at, &whole);
  if (wholeDigits == 0) return nullptr;
  at += wholeDigits;
  for (; IsDigitChar(*at); ++at) {  // past 8 digits, one at a time
    if (++wholeDigits > 18) return nullptr;
    whole = whole * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  // Converted as signed (one instruction; the same value below 2^63, which 18 digits are).
  float f = static_cast<float>(static_cast<std::int64_t>(whole));
  if (*at == '.') {
    ++at;
    std::uint64_t fraction = 0;
    unsigned fractionDigits = static_cast<unsigned>(LeadingDigits(at, &fraction));
    if (fractionDigits == 0) return nullptr;
    at += fractionDigits;
    for (; IsDigitChar(*at); ++at) {
      if (fractionDigits == 15) continue;  // the parser reads 15 and skips the rest
      fraction = fraction * 10 + static_cast<std::uint64_t>(*at - '0');
      ++fractionDigits;
    }
    double part = static_cast<double>(static_cast<std::int64_t>(fraction));
    part *= Assimp::fast_atof_table[fractionDigits];
    f += static_cast<float>(part);
  }
  if (!TokenEnds(at)) return nullptr;  // an exponent, a comma, any other character
  *value = negative ? -f : f;
  return at;
}

// A positive 1-based index of at most 10 digits naming one of the `count` elements so far,
// 0-based in *index; the position after it, or null.
inline const char* PlainIndex(const char* at, std::size_t count, std::uint32_t* index) {
  std::uint64_t v = 0;
  int digits = LeadingDigits(at, &v);
  at += digits;
  for (; IsDigitChar(*at); ++at) {  // past 8 digits, one at a time
    if (++digits > 10) return nullptr;
    v = v * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  if (v == 0 || v > count) return nullptr;
  *index = static_cast<std::uint32_t>(v - 1);
  return at;
}

// Numbers separated by blanks from `at` (just after the key) into values[0 .. most - 1]: at
// least `least` of them, then the line's end. Answers the next line, or null; *read says
// how many were read.
inline const char* PlainNumbers(const char* at, float* values, int least, int most, int* read) {
  if (!IsBlank(*at)) return nullptr;
  int n = 0;
  for (;;) {
    at = SkipBlanks(at);
    if (const char* next = NextLine(at)) {
      *read = n;
      return n >= least ? next : nullptr;
    }
    if (n == most) return nullptr;
    at = PlainNumber(at, &values[n++]);
    if (!at) return nullptr;
  }
}

// 0x80 in each byte of v that is zero, exactly (no borrow crosses bytes).
inline std::uint64_t ZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// The first '\n' from `at` on, 16 or 8 bytes at a time (lines are short: a call of memchr
// costs more than the scan). There must be one, followed by 15 readable bytes.
inline const char* LineEnd(const char* at) {
#if defined(__SSE2__)
  const __m128i newlines = _mm_set1_epi8('\n');
  for (;;) {
    const unsigned nl = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), newlines)));
    if (nl) return at + __builtin_ctz(nl);
    at += 16;
  }
#endif
  for (;;) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    if (const std::uint64_t nl = ZeroBytes(bytes ^ 0x0A0A0A0A0A0A0A0Aull)) return at + (__builtin_ctzll(nl) >> 3);
    at += 8;
  }
}

// The words (runs of bytes other than blanks) of [at, stop), 8 bytes at a time: a word
// starts at a byte that is no blank after one that is (or at `at`). Reads up to 7 bytes past
// `stop`, which count as blanks.
inline std::size_t CountWords(const char* at, const char* stop) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t words = 0;
  std::uint64_t previousBlank = 0x80;  // before `at`: as if a blank
  while (at < stop) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    std::uint64_t blank = ZeroBytes(bytes ^ 0x2020202020202020ull) | ZeroBytes(bytes ^ 0x0909090909090909ull);
    const std::size_t left = static_cast<std::size_t>(stop - at);
    if (left < 8) blank |= kHigh << (8 * left);  // past the end: blanks
    const std::uint64_t starts = ~blank & kHigh & ((blank << 8) | previousBlank);
    // One bit a byte at most: the bytes' sum by one multiplication (no popcount instruction
    // is assumed).
    words += static_cast<std::size_t>(((starts >> 7) * 0x0101010101010101ull) >> 56);
    previousBlank = blank >> 56;
    at += 8;
  }
  return words;
}

// The bits set in a 16-bit mask, without assuming a popcount instruction.
inline unsigned BitsSet16(unsigned m) {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}

// The '\n' that ends the face line whose corners start at `at`, and in *words its corners:
// the words of [at, '\n') without a '\r' just before the '\n' (the line's end, as the face
// reading splits it), as CountWords counts them. 16 bytes at a time where the machine has
// them; reads up to 15 bytes past the '\n'.
inline const char* FaceLineEnd(const char* at, std::size_t* words) {
  const char* const first = at;
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' '), tabs = _mm_set1_epi8('\t'), newlines = _mm_set1_epi8('\n');
  std::size_t count = 0;
  unsigned previousBlank = 1;  // before `at`: as if a blank
  for (;;) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const unsigned blank = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), _mm_cmpeq_epi8(bytes, tabs))));
    const unsigned nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newlines)));
    const unsigned before = nl ? (nl & (0u - nl)) - 1 : 0xFFFFu;  // the bytes before the '\n'
    count += BitsSet16(~blank & ((blank << 1) | previousBlank) & before);
    if (nl) {
      at += __builtin_ctz(nl);
      break;
    }
    previousBlank = (blank >> 15) & 1;
    at += 16;
  }
#else
  at = LineEnd(at);
  std::size_t count = CountWords(first, at);
#endif
  // A '\r' just before the '\n' is the line's end: a word only when it is one alone.
  if (at > first && at[-1] == '\r' && (at - 1 == first || IsBlank(at[-2]))) --count;
  *words = count;
  return at;
}

// Where the corners of a run of faces go: `room` corners' file indices, `size` of them read.
struct CornerArrays {
  std::uint32_t* position = nullptr;
  std::uint32_t* uv = nullptr;
  std::size_t size = 0, room = 0;
};

// The face at `at` (just after "f"): corners v, v/vt, v/vt/vn or v//vn with plain indices
// into the elements so far, appended to `out` as the general way appends them (texture
// indices in order for the first corners; the rest of the corners then get none). Null,
// with nothing appended, when the line is not of that form, has fewer than three corners or
// more than `out` has room for.
inline const char* PlainFace(const char* at, std::size_t positions, std::size_t uvs, std::size_t normals,
                             CornerArrays& out, std::uint32_t noUV) {
  if (!IsBlank(*at)) return nullptr;
  std::size_t n = out.size, withUV = out.size;
  for (;;) {
    at = SkipBlanks(at);
    if (const char* next = NextLine(at)) {
      if (n - out.size < 3) return nullptr;
      for (; withUV < n; ++withUV) out.uv[withUV] = noUV;
      out.size = n;
      return next;
    }
    if (n == out.room) return nullptr;
    std::uint32_t v = 0, t = 0, normal = 0;
    at = PlainIndex(at, positions, &v);
    if (!at) return nullptr;
    if (*at == '/') {
      ++at;
      if (*at != '/') {
        at = PlainIndex(at, uvs, &t);
        if (!at) return nullptr;
        out.uv[withUV++] = t;
      }
      if (*at == '/') {
        at = PlainIndex(at + 1, normals, &normal);
        if (!at) return nullptr;
      }
    }
    if (!TokenEnds(at)) return nullptr;
    out.position[n++] = v;
  }
}

}  // namespace standalone::obj_fast
