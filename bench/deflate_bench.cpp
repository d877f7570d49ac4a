// The deflate behind the PNG writer: zlib at level 1 (what the writer uses) against
// libdeflate at levels 1 to 6, on one thread, on the rows the writer makes (16-bit RGBA,
// big-endian, every row SUB-filtered) of the two pictures of image_write_bench at 4096 x
// 4096. The compressed size is reported beside each time (counter "bytes").
//
// Only on one thread: the writer deflates bands of rows on several threads and joins them
// into one zlib stream, each band ending on a sync flush; libdeflate compresses whole
// buffers into streams that end on a final block and has no sync flush or priming
// dictionary, so its bands could not be joined without decoding them.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <vector>

#include "bench/bench_images.h"

namespace {

constexpr int kSide = 4096;

// Rows as the writer deflates them: a filter byte (1, SUB) and the row's samples, each byte
// less the byte one pixel (8 bytes) before it.
const std::vector<unsigned char>& FilteredRows(bool noisy) {
  static std::vector<unsigned char> rows[2];
  std::vector<unsigned char>& out = rows[noisy];
  if (!out.empty()) return out;
  const std::vector<BMM_Color_64>& pixels = bench_images::Image(noisy, kSide);
  const std::size_t rowBytes = 1 + std::size_t{kSide} * 8;
  out.resize(rowBytes * kSide);
  std::vector<unsigned char> raw(std::size_t{kSide} * 8);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const BMM_Color_64& c = pixels[static_cast<std::size_t>(y) * kSide + x];
      const WORD samples[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k) {
        raw[8 * x + 2 * k] = static_cast<unsigned char>(samples[k] >> 8);
        raw[8 * x + 2 * k + 1] = static_cast<unsigned char>(samples[k] & 0xFF);
      }
    }
    unsigned char* row = out.data() + rowBytes * y;
    row[0] = 1;
    for (std::size_t i = 0; i < raw.size(); ++i)
      row[1 + i] = static_cast<unsigned char>(raw[i] - (i >= 8 ? raw[i - 8] : 0));
  }
  return out;
}

// Argument: picture (0 wireframe, 1 baked texture).
void BM_ZlibLevel1(benchmark::State& state) {
  const std::vector<unsigned char>& rows = FilteredRows(state.range(0) != 0);
  std::vector<unsigned char> out(compressBound(rows.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    if (compress2(out.data(), &size, rows.data(), rows.size(), 1) != Z_OK) state.SkipWithError("zlib failed");
  }
  state.counters["bytes"] = static_cast<double>(size);
}

// Arguments: picture, libdeflate level.
void BM_Libdeflate(benchmark::State& state) {
  const std::vector<unsigned char>& rows = FilteredRows(state.range(0) != 0);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(static_cast<int>(state.range(1)));
  std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  std::size_t size = 0;
  for (auto _ : state) {
    size = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    if (size == 0) state.SkipWithError("libdeflate failed");
  }
  libdeflate_free_compressor(compressor);
  state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_ZlibLevel1)->ArgNames({"picture"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libdeflate)
    ->ArgNames({"picture", "level"})
    ->ArgsProduct({{0, 1}, {1, 2, 3, 6}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
