// Helpers shared by the spline tests: random bitmaps and masks, owned bitmaps, comparisons.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "spline/gaussian_filter.h"
#include "standalone/runtime/memory_bitmap.h"

// Readable failures for pixels of either kind.
inline void PrintTo(const Pixel4& p, std::ostream* os) {
  *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
inline void PrintTo(const BMM_Color_64& p, std::ostream* os) {
  *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

namespace spline_test {

struct BitmapDeleter {
  void operator()(standalone::MemoryBitmap* b) const { b->DeleteThis(); }
};
using OwnedBitmap = std::unique_ptr<standalone::MemoryBitmap, BitmapDeleter>;

inline OwnedBitmap MakeBitmap(int w, int h) { return OwnedBitmap(standalone::MemoryBitmap::Create(w, h)); }

// Random colours in all four channels.
inline OwnedBitmap RandomBitmap(int w, int h, std::uint32_t seed) {
  OwnedBitmap b = MakeBitmap(w, h);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    auto next = [&] { return static_cast<WORD>(rng() & 0xffff); };
    b->pixels()[i] = {next(), next(), next(), next()};
  }
  return b;
}

// Overwrites alpha with a mask: a random mix of hard discs (0 / 0xffff) and noisy soft values,
// so that every level sees edges, full and empty areas and odd values.
inline void RandomMask(standalone::MemoryBitmap& b, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const int w = b.Width(), h = b.Height();
  const double cx = (rng() % 1000) / 1000.0 * w, cy = (rng() % 1000) / 1000.0 * h;
  const double r = (0.2 + (rng() % 1000) / 2000.0) * (w < h ? w : h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      WORD& a = b.pixels()[static_cast<std::size_t>(y) * w + x].a;
      const double dx = x - cx, dy = y - cy;
      const bool inside = dx * dx + dy * dy < r * r;
      const unsigned roll = rng() % 16;
      a = roll == 0 ? static_cast<WORD>(rng() & 0xffff) : (inside ? 0xffff : 0);
    }
}

inline std::vector<BMM_Color_64> Pixels(standalone::MemoryBitmap& b) {
  return {b.pixels(), b.pixels() + static_cast<std::size_t>(b.Width()) * b.Height()};
}

// Sets MAPLOOM_THREADS for its lifetime (null: unset), then puts back what was there.
class ThreadCountSetting {
 public:
  explicit ThreadCountSetting(const char* threads) {
    const char* saved = std::getenv("MAPLOOM_THREADS");
    had_ = saved != nullptr;
    if (had_) saved_ = saved;
    if (threads != nullptr)
      setenv("MAPLOOM_THREADS", threads, 1);
    else
      unsetenv("MAPLOOM_THREADS");
  }
  ~ThreadCountSetting() {
    if (had_)
      setenv("MAPLOOM_THREADS", saved_.c_str(), 1);
    else
      unsetenv("MAPLOOM_THREADS");
  }
  ThreadCountSetting(const ThreadCountSetting&) = delete;
  ThreadCountSetting& operator=(const ThreadCountSetting&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

}  // namespace spline_test
