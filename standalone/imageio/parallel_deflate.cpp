// Parallel deflate of row bands joined into one zlib stream (the technique of parallel gzip):
// worker threads take bands in turn and compress each with its own raw-deflate stream, the
// caller's thread hands the finished bands to the sink in order as soon as they are ready.
//
// Why the join is valid: a raw band that ends on a sync flush ends on a byte boundary with no
// final-block bit, so the next band's blocks can follow it directly; only the last band ends
// with the final block. A band's back references reach at most 32 KiB back, and it is primed
// with exactly those bytes of the preceding rows, so every distance stays inside what the
// inflater has already produced. The Adler-32 of the whole is combined from the bands' own.
#include "standalone/imageio/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "standalone/imageio/adler32.h"

namespace standalone {
namespace {

constexpr std::size_t kWindow = 32768;  // deflate's reach back, the priming dictionary's size

// Room for a band's deflate data, left uninitialised: it is sized for the worst case, but
// only the pages the data reaches are ever touched (and later handed back).
struct Buffer {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t capacity = 0;

  Buffer() = default;
  Buffer(Buffer&& other) noexcept
      : bytes(std::move(other.bytes)), capacity(std::exchange(other.capacity, 0)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    bytes = std::move(other.bytes);
    capacity = std::exchange(other.capacity, 0);
    return *this;
  }
  // Makes room for `newCapacity` bytes, keeping the first `kept`.
  void Grow(std::size_t newCapacity, std::size_t kept) {
    if (newCapacity <= capacity) return;
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(newCapacity);
    if (kept > 0) std::memcpy(grown.get(), bytes.get(), kept);
    bytes = std::move(grown);
    capacity = newCapacity;
  }
};

struct Band {
  int first = 0;
  int last = 0;
  Buffer out;  // the band's deflate data (the first `size` bytes)
  std::size_t size = 0;
  uLong adler = 1;
  bool done = false;
};

struct Plan {
  int rows = 0;
  std::size_t rowBytes = 0;
  int bands = 0;
  int FirstRow(int band) const { return static_cast<int>(static_cast<long long>(rows) * band / bands); }
};

// The band count: bands of about options.bandBytes, never more bands than rows. It does not
// depend on the thread count, so every thread count writes the same bytes.
int BandCount(int rows, std::size_t rowBytes, const DeflateOptions& options) {
  const std::size_t perBand = std::max(options.bandBytes, rowBytes);
  const std::size_t total = static_cast<std::size_t>(rows) * rowBytes;
  const std::size_t bySize = (total + perBand - 1) / perBand;
  return static_cast<int>(std::min<std::size_t>(bySize, static_cast<std::size_t>(rows)));
}

// What one thread keeps from band to band: its deflate stream (reset for each band, so its
// half a megabyte of state is allocated and faulted in once), the row being compressed and
// the rows that prime a band.
struct Scratch {
  z_stream z{};
  bool open = false;
  std::vector<unsigned char> row;
  std::vector<unsigned char> dictionary;
  ~Scratch() {
    if (open) deflateEnd(&z);
  }
};

// Compresses rows band->first .. band->last - 1 into band->out with its Adler-32; the last
// band of the stream ends with the final block, every other on a sync flush.
bool CompressBand(const Plan& plan, const DeflateRowSource& source, const DeflateOptions& options,
                  bool lastBand, int worker, Scratch* scratch, Band* band, std::string* problem) {
  z_stream& z = scratch->z;
  if (!scratch->open) {
    const int init = deflateInit2(&z, options.level, Z_DEFLATED, -15, options.memLevel, options.strategy);
    if (init != Z_OK) {
      *problem = init == Z_MEM_ERROR ? "out of memory" : "cannot start zlib";
      return false;
    }
    scratch->open = true;
  } else if (deflateReset(&z) != Z_OK) {
    *problem = "zlib failed";
    return false;
  }
  const std::size_t rowBytes = plan.rowBytes;

  // Prime with the 32 KiB before the band
  if (band->first > 0) {
    const int primeRows = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(band->first), (kWindow + rowBytes - 1) / rowBytes));
    scratch->dictionary.resize(static_cast<std::size_t>(primeRows) * rowBytes);
    for (int k = 0; k < primeRows; ++k)
      source(band->first - primeRows + k, scratch->dictionary.data() + k * rowBytes, worker);
    const std::size_t length = std::min(kWindow, scratch->dictionary.size());
    if (deflateSetDictionary(&z, scratch->dictionary.data() + scratch->dictionary.size() - length,
                             static_cast<uInt>(length)) != Z_OK) {
      *problem = "zlib refused the priming dictionary";
      return false;
    }
  }

  // Compress row after row
  const std::size_t input = static_cast<std::size_t>(band->last - band->first) * rowBytes;
  // A buffer of an earlier band is reused as it stands.
  Buffer& out = band->out;
  out.Grow(deflateBound(&z, static_cast<uLong>(input)) + 64, 0);
  std::size_t used = 0;
  scratch->row.resize(rowBytes);
  uLong adler = adler32(0, nullptr, 0);
  for (int y = band->first; y < band->last; ++y) {
    source(y, scratch->row.data(), worker);
    adler = Adler32(static_cast<std::uint32_t>(adler), scratch->row.data(), rowBytes);
    const int flush = y + 1 < band->last ? Z_NO_FLUSH : lastBand ? Z_FINISH : Z_SYNC_FLUSH;
    z.next_in = scratch->row.data();
    z.avail_in = static_cast<uInt>(rowBytes);
    for (;;) {
      if (used == out.capacity) out.Grow(out.capacity + out.capacity / 2 + 4096, used);
      const std::size_t room = std::min<std::size_t>(out.capacity - used, UINT_MAX);
      z.next_out = out.bytes.get() + used;
      z.avail_out = static_cast<uInt>(room);
      const int result = deflate(&z, flush);
      used += room - z.avail_out;
      if (result == Z_STREAM_ERROR) {
        *problem = "zlib failed";
        return false;
      }
      // Done with this row: all input taken, and for a flush all output given out.
      if (flush == Z_FINISH ? result == Z_STREAM_END
                            : z.avail_in == 0 && (flush == Z_NO_FLUSH || z.avail_out != 0))
        break;
    }
  }
  band->size = used;
  band->adler = adler;
  return true;
}

// The two bytes that open a zlib stream: deflate with a 32 KiB window, no dictionary, and
// the level hint zlib itself would write.
void ZlibHeader(int level, unsigned char header[2]) {
  const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned value = (0x78u << 8) | (hint << 6);
  value += 31 - value % 31;
  header[0] = static_cast<unsigned char>(value >> 8);
  header[1] = static_cast<unsigned char>(value & 0xff);
}

// Hands band `index` to the sink (the header before the first, the checksum after the
// last).
bool EmitBand(const Plan& plan, const DeflateOptions& options, int index, const Band* band, uLong* adler,
              const DeflateSink& sink) {
  if (index == 0) {
    unsigned char header[2];
    ZlibHeader(options.level, header);
    if (!sink(header, 2)) return false;
  }
  if (band->size > 0 && !sink(band->out.bytes.get(), band->size)) return false;
  *adler =
      adler32_combine(*adler, band->adler,
                      static_cast<z_off_t>(band->last - band->first) * static_cast<z_off_t>(plan.rowBytes));
  if (index + 1 == plan.bands) {
    const unsigned char trailer[4] = {
        static_cast<unsigned char>(*adler >> 24), static_cast<unsigned char>(*adler >> 16),
        static_cast<unsigned char>(*adler >> 8), static_cast<unsigned char>(*adler)};
    if (!sink(trailer, 4)) return false;
  }
  return true;
}

// All bands on the caller's thread, each handed out as soon as it is made.
bool DeflateOnCaller(const Plan& plan, const DeflateRowSource& source, const DeflateOptions& options,
                     const DeflateSink& sink, std::string* problem) {
  Scratch scratch;
  Band band;
  uLong adler = adler32(0, nullptr, 0);
  for (int index = 0; index < plan.bands; ++index) {
    band.first = plan.FirstRow(index);
    band.last = plan.FirstRow(index + 1);
    if (!CompressBand(plan, source, options, index + 1 == plan.bands, 0, &scratch, &band, problem))
      return false;
    if (!EmitBand(plan, options, index, &band, &adler, sink)) return false;
  }
  return true;
}

// What the workers and the caller share.
struct Shared {
  std::vector<Band> bands;
  std::atomic<int> next{0};       // the next band a worker takes
  std::atomic<bool> stop{false};  // no worker takes another band
  std::mutex mutex;
  std::condition_variable changed;  // a band is done or a worker failed
  bool failed = false;              // under mutex
  std::string problem;              // under mutex
  // Buffers of bands already handed on, for the workers to reuse; under mutex.
  std::vector<Buffer> spare;
};

void Work(const Plan& plan, const DeflateRowSource& source, const DeflateOptions& options, int worker,
          Shared* shared) {
  std::string problem;
  bool ok = true;
  try {
    Scratch scratch;
    while (!shared->stop.load()) {
      const int index = shared->next.fetch_add(1);
      if (index >= plan.bands) break;
      Band& band = shared->bands[static_cast<std::size_t>(index)];
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->spare.empty()) {
          band.out = std::move(shared->spare.back());
          shared->spare.pop_back();
        }
      }
      ok = CompressBand(plan, source, options, index + 1 == plan.bands, worker, &scratch, &band, &problem);
      if (!ok) break;
      std::lock_guard<std::mutex> lock(shared->mutex);
      band.done = true;
      shared->changed.notify_all();
    }
  } catch (const std::bad_alloc&) {
    ok = false;
    problem = "out of memory";
  } catch (...) {
    ok = false;
    problem = "unexpected error while compressing";
  }
  if (!ok) {
    shared->stop.store(true);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->failed) shared->problem = problem;
    shared->failed = true;
    shared->changed.notify_all();
  }
}

}  // namespace

bool ParallelDeflate(int rows, std::size_t rowBytes, const DeflateRowSource& source,
                     const DeflateOptions& options, const DeflateSink& sink, std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  Plan plan;
  plan.rows = rows;
  plan.rowBytes = rowBytes;
  plan.bands = BandCount(rows, rowBytes, options);
  if (options.threads <= 1 || plan.bands == 1) return DeflateOnCaller(plan, source, options, sink, problem);

  Shared shared;
  std::vector<std::thread> threads;
  try {
    shared.bands.resize(static_cast<std::size_t>(plan.bands));
    threads.reserve(static_cast<std::size_t>(options.threads));
  } catch (const std::bad_alloc&) {
    return DeflateOnCaller(plan, source, options, sink, problem);
  }
  for (int index = 0; index < plan.bands; ++index) {
    shared.bands[static_cast<std::size_t>(index)].first = plan.FirstRow(index);
    shared.bands[static_cast<std::size_t>(index)].last = plan.FirstRow(index + 1);
  }
  // The workers compress; the caller's thread only hands finished bands on, so the file is
  // written while the rest is still being compressed.
  for (int worker = 0; worker < options.threads; ++worker) {
    try {
      threads.emplace_back(Work, std::cref(plan), std::cref(source), std::cref(options), worker, &shared);
    } catch (...) {
      break;  // fewer workers; with none, the caller's thread does it all below
    }
  }
  if (threads.empty()) return DeflateOnCaller(plan, source, options, sink, problem);

  bool ok = true;
  uLong adler = adler32(0, nullptr, 0);
  for (int index = 0; index < plan.bands && ok; ++index) {
    Band& band = shared.bands[static_cast<std::size_t>(index)];
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.changed.wait(lock, [&] { return band.done || shared.failed; });
      if (shared.failed) {
        *problem = shared.problem;
        ok = false;
        break;
      }
    }
    ok = EmitBand(plan, options, index, &band, &adler, sink);
    std::lock_guard<std::mutex> lock(shared.mutex);
    try {
      shared.spare.push_back(std::move(band.out));
    } catch (const std::bad_alloc&) {
      band.out = Buffer();  // not kept: released
    }
  }
  shared.stop.store(true);
  for (auto& thread : threads) thread.join();
  return ok;
}

}  // namespace standalone
