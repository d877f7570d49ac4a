// The deflate behind the PNG writer, on the rows the writer makes (16-bit RGBA, big-endian,
// every row SUB-filtered): zlib level 1 as the writer has used it, zlib with other settings
// that keep one valid stream (Z_RLE, memLevel, windowBits), and libdeflate levels 1 to 6;
// then the writer itself on the same pictures. Pictures: bench_images.h's two, and every PNG
// in the folder MAPLOOM_DEFLATE_IMAGES names (see deflate_inputs.h).
//
// Each codec runs on one thread (one raw deflate stream of all rows: the deflate's own time,
// without a checksum) and on all threads (PassThreadCount)
// over the writer's bands (about 2 MiB of rows each, boundaries set by the image size alone):
// zlib bands are primed with the window before them and end on a sync flush, so they join
// into one stream as the writer's do. libdeflate has neither a priming dictionary nor a sync
// flush: its banded figures compress independent bands that could not be joined without
// decoding them, and show only what it would cost if they could.
//
// Counters: "bytes" (the stream or the file), "vs_today" (bytes over the bytes of zlib as the
// writer has used it, in the same mode), "faults" (minor page faults a run: fresh memory). Times are wall clock; the CPU column is the whole
// process's. Adler32/path: the writer's checksum of one row by each way of summing (-1 zlib's,
// 0 plain, 1 SSE2, 2 AVX2). Filter with --benchmark_filter=, e.g. 'grid_.*/zlib' or 'Writer'.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/deflate_inputs.h"
#include "host/thread_count.h"
#include "standalone/imageio/adler32.h"
#include "standalone/imageio/image_file.h"

namespace {

using deflate_inputs::Input;

struct Codec {
  const char* name;
  bool libdeflate = false;
  int level = 1;
  int strategy = Z_FILTERED;  // the writer's (the same as the default at level 1)
  int memLevel = 8;
  int windowBits = 15;
};

const Codec kCodecs[] = {
    {"zlib1_today"},
    {"zlib1_rle", false, 1, Z_RLE},
    {"zlib1_mem9", false, 1, Z_FILTERED, 9},
    {"zlib1_mem7", false, 1, Z_FILTERED, 7},
    {"zlib1_mem6", false, 1, Z_FILTERED, 6},
    {"zlib1_mem5", false, 1, Z_FILTERED, 5},
    {"zlib1_window13", false, 1, Z_FILTERED, 8, 13},
    {"zlib1_window11", false, 1, Z_FILTERED, 8, 11},
    {"libdeflate1", true, 1},
    {"libdeflate2", true, 2},
    {"libdeflate3", true, 3},
    {"libdeflate4", true, 4},
    {"libdeflate5", true, 5},
    {"libdeflate6", true, 6},
};

// The writer's bands: about 2 MiB of rows each, never more bands than rows.
struct Bands {
  int count = 0;
  int rows = 0;
  int First(int band) const { return static_cast<int>(static_cast<long long>(rows) * band / count); }
};

Bands WriterBands(const Input& in) {
  const std::size_t perBand = std::max(std::size_t{2} << 20, in.RowBytes());
  const std::size_t total = in.rows.size();
  Bands bands;
  bands.rows = in.height;
  bands.count = static_cast<int>(std::min<std::size_t>((total + perBand - 1) / perBand, in.height));
  return bands;
}

// One stream of all rows on the calling thread: the deflate alone, raw, as the writer asks
// for it (the writer sums the Adler-32 itself, faster than zlib's own loop); its bytes count
// the zlib header and checksum.
std::size_t ZlibWhole(const Codec& codec, const Input& in, std::vector<unsigned char>* out) {
  z_stream z{};
  if (deflateInit2(&z, codec.level, Z_DEFLATED, -codec.windowBits, codec.memLevel, codec.strategy) != Z_OK)
    return 0;
  out->resize(deflateBound(&z, in.rows.size()));
  z.next_in = const_cast<Bytef*>(in.rows.data());
  z.avail_in = static_cast<uInt>(in.rows.size());
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  const int result = deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  return result == Z_STREAM_END ? size + 6 : 0;
}

std::size_t LibdeflateWhole(const Codec& codec, const Input& in, std::vector<unsigned char>* out) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(codec.level);
  out->resize(libdeflate_deflate_compress_bound(c, in.rows.size()));
  const std::size_t size = libdeflate_deflate_compress(c, in.rows.data(), in.rows.size(), out->data(), out->size());
  libdeflate_free_compressor(c);
  return size == 0 ? 0 : size + 6;
}

// One band as the writer's deflate makes it (zlib: primed, sync flush; libdeflate: alone).
struct BandCompressor {
  const Codec& codec;
  z_stream z{};
  libdeflate_compressor* ld = nullptr;
  explicit BandCompressor(const Codec& c) : codec(c) {
    if (codec.libdeflate)
      ld = libdeflate_alloc_compressor(codec.level);
    else
      deflateInit2(&z, codec.level, Z_DEFLATED, -codec.windowBits, codec.memLevel, codec.strategy);
  }
  ~BandCompressor() {
    if (ld)
      libdeflate_free_compressor(ld);
    else
      deflateEnd(&z);
  }
  std::size_t Compress(const Input& in, const Bands& bands, int band, std::vector<unsigned char>* out) {
    const std::size_t begin = std::size_t(bands.First(band)) * in.RowBytes();
    const std::size_t end = std::size_t(bands.First(band + 1)) * in.RowBytes();
    if (ld) {
      out->resize(libdeflate_deflate_compress_bound(ld, end - begin));
      return libdeflate_deflate_compress(ld, in.rows.data() + begin, end - begin, out->data(), out->size());
    }
    deflateReset(&z);
    const std::size_t window = std::min(begin, std::size_t{1} << codec.windowBits);
    if (window > 0) deflateSetDictionary(&z, in.rows.data() + begin - window, static_cast<uInt>(window));
    out->resize(deflateBound(&z, end - begin) + 64);
    z.next_in = const_cast<Bytef*>(in.rows.data() + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    const bool last = band + 1 == bands.count;
    deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    return out->size() - z.avail_out;
  }
};

// All bands on `threads` threads; the bytes of the joined stream (header and checksum too).
std::size_t Banded(const Codec& codec, const Input& in, int threads, std::vector<std::vector<unsigned char>>* outs) {
  const Bands bands = WriterBands(in);
  outs->resize(bands.count);
  std::vector<std::size_t> sizes(bands.count);
  std::atomic<int> next{0};
  const auto work = [&] {
    BandCompressor compressor(codec);
    for (int band; (band = next.fetch_add(1)) < bands.count;)
      sizes[band] = compressor.Compress(in, bands, band, &(*outs)[band]);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < std::min(threads, bands.count); ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  std::size_t total = 6;
  for (std::size_t size : sizes) total += size;
  return total;
}

std::size_t Compress(const Codec& codec, const Input& in, int threads, std::vector<unsigned char>* whole,
                     std::vector<std::vector<unsigned char>>* bands) {
  if (threads > 1) return Banded(codec, in, threads, bands);
  return codec.libdeflate ? LibdeflateWhole(codec, in, whole) : ZlibWhole(codec, in, whole);
}

// Minor page faults of the whole process so far (fresh memory touched).
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

std::vector<Input>& Inputs() {
  static std::vector<Input> inputs = deflate_inputs::LoadInputs();
  return inputs;
}

// Today's bytes per picture and mode, made once.
std::size_t TodayBytes(const Input& in, int threads) {
  static std::map<std::pair<std::string, bool>, std::size_t> known;
  const auto key = std::pair{in.name, threads > 1};
  if (!known.count(key)) {
    std::vector<unsigned char> whole;
    std::vector<std::vector<unsigned char>> bands;
    known[key] = Compress(kCodecs[0], in, threads, &whole, &bands);
  }
  return known[key];
}

void BM_Deflate(benchmark::State& state, const Input* in, const Codec* codec, int threads) {
  std::vector<unsigned char> whole;
  std::vector<std::vector<unsigned char>> bands;
  std::size_t size = Compress(*codec, *in, threads, &whole, &bands);  // buffers touched once
  const double faults = PageFaults();
  for (auto _ : state) size = Compress(*codec, *in, threads, &whole, &bands);
  state.counters["faults"] = (PageFaults() - faults) / static_cast<double>(state.iterations());
  if (size == 0) state.SkipWithError("compression failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->rows.size()));
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["vs_today"] = static_cast<double>(size) / static_cast<double>(TodayBytes(*in, threads));
}

// The whole PNG writer on the same picture: into a file in the temporary folder (made
// beside it and renamed over it after an fsync), or, for the encoder alone, into a file in
// memory opened by this process (written as it is, no disk).
void BM_Writer(benchmark::State& state, const Input* in, int threads, bool toDisk) {
  setenv("MAPLOOM_THREADS", std::to_string(threads).c_str(), 1);
  const int memory = toDisk ? -1 : memfd_create("maploom-deflate", 0);
  const std::string path =
      toDisk ? (std::filesystem::temp_directory_path() / ("maploom-deflate-" + std::to_string(getpid()) + ".png"))
                   .string()
             : "/proc/self/fd/" + std::to_string(memory);
  std::string error;
  const double faults = PageFaults();
  for (auto _ : state)
    if (!standalone::WriteImageFile(path, "png", in->pixels.data(), in->width, in->height, {}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  state.counters["faults"] = (PageFaults() - faults) / static_cast<double>(state.iterations());
  unsetenv("MAPLOOM_THREADS");
  std::error_code ignored;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in->rows.size()));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
  if (toDisk)
    std::filesystem::remove(path, ignored);
  else
    close(memory);
}

// The writer's Adler-32 of one row of the baked picture (32 KiB, in the cache) by each path,
// beside zlib's own adler32_z. Argument: the path (-1: zlib).
void BM_Adler32(benchmark::State& state) {
  const Input& in = Inputs()[1];
  const unsigned char* row = in.rows.data() + in.RowBytes() * (in.height / 2);
  const auto path = static_cast<standalone::Adler32Path>(state.range(0));
  std::uint32_t sum = 1;
  for (auto _ : state) {
    sum = state.range(0) < 0 ? static_cast<std::uint32_t>(adler32_z(sum, row, in.RowBytes()))
                             : standalone::Adler32By(path, sum, row, in.RowBytes());
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.RowBytes()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int all = PassThreadCount();
  for (const Input& in : Inputs())
    for (int threads : {1, all}) {
      const std::string mode = "/threads:" + std::to_string(threads);
      for (const Codec& codec : kCodecs)
        benchmark::RegisterBenchmark((in.name + "/" + codec.name + mode).c_str(), BM_Deflate, &in, &codec, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
      for (bool toDisk : {false, true})
        benchmark::RegisterBenchmark((in.name + (toDisk ? "/WriterToDisk" : "/Writer") + mode).c_str(), BM_Writer,
                                     &in, threads, toDisk)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    }
  auto* adler = benchmark::RegisterBenchmark("Adler32/path", BM_Adler32)->Arg(-1);
  for (standalone::Adler32Path path : standalone::Adler32Paths()) adler->Arg(static_cast<int>(path));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
