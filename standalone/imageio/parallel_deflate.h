// One zlib stream (RFC 1950) of many rows, compressed on several threads: the rows are cut
// into bands, each band is deflated on its own (raw deflate, primed with the 32 KiB that
// precede it, so the ratio barely changes), every band but the last ends on a sync flush
// (a byte boundary, no final block), and the bands are joined in order between one zlib
// header and one Adler-32 combined from the bands' own checksums. Any inflater reads the
// result as a single ordinary stream.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace standalone {

struct DeflateOptions {
  int level = 1;     // zlib level 0..9
  int strategy = 0;  // zlib strategy (Z_DEFAULT_STRATEGY, Z_FILTERED, ...)
  int memLevel = 8;  // zlib memLevel 1..9: the hash table has 2^(memLevel + 7) entries
  int threads = 1;   // 1: everything on the caller's thread
  // Uncompressed bytes per band (at least one row), unless more bands are needed to keep
  // every thread busy.
  std::size_t bandBytes = std::size_t{2} << 20;
};

// Makes the rowBytes bytes of row y into `out`. Called on any thread, for any row, possibly
// more than once for the same row (the rows before a band are made again to prime it);
// `worker` (below options.threads) tells which thread calls, for per-thread scratch.
using DeflateRowSource = std::function<void(int y, unsigned char* out, int worker)>;
// Takes the next piece of the stream; called on the caller's thread only, in stream order.
// Answers false to stop (the stream is then abandoned).
using DeflateSink = std::function<bool(const unsigned char* data, std::size_t size)>;

// Compresses rows 0 .. rows - 1, rowBytes each, into one zlib stream handed to `sink` in
// order. Every thread it starts is joined before it returns.
// - rows and rowBytes at least 1; options.level 0..9.
// - Answers false when the sink stopped, or with *problem set ("out of memory", a zlib
//   message) when compressing failed; nothing more reaches the sink after a failure.
bool ParallelDeflate(int rows, std::size_t rowBytes, const DeflateRowSource& source,
                     const DeflateOptions& options, const DeflateSink& sink, std::string* problem);

}  // namespace standalone
