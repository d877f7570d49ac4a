// Adler-32 (RFC 1950), the checksum that closes a zlib stream, at memory speed: zlib's own
// loop adds one byte at a time, which costs the parallel deflate about a twentieth of its
// time; this one sums 32 bytes per step with AVX2 where the processor has it, else 16 with
// SSE2 (every x86-64 has it), else one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standalone {

// The Adler-32 of `adler`'s data followed by data[0 .. size - 1]: the same value as
// zlib's adler32_z(adler, data, size).
// - adler: 1 for no data yet, otherwise a value this function or zlib returned.
// - data may be null only when size is 0.
std::uint32_t Adler32(std::uint32_t adler, const unsigned char* data, std::size_t size);

// The ways Adler32 can sum, for the tests that hold each to the plain loop.
enum class Adler32Path { Plain, Sse2, Avx2 };

// The paths this build and processor can run, Plain first; Adler32 takes the last.
std::vector<Adler32Path> Adler32Paths();

// Adler32 by one of Adler32Paths().
std::uint32_t Adler32By(Adler32Path path, std::uint32_t adler, const unsigned char* data, std::size_t size);

}  // namespace standalone
