// In-memory 16-bit RGBA bitmaps, the image-window model and file output.
#include "standalone/runtime/memory_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "host/thread_count.h"
#include "standalone/imageio/image_file.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/window.h"

BitmapManager* TheManager = &standalone::Bitmaps();

namespace standalone {
namespace {
int liveBitmaps = 0;

// A large image in 2 MiB pages where the system offers them on request: its first touch
// (the background fill) then takes one fault per 2 MiB instead of per 4 KiB, and releasing
// it at the end frees a few hundred pages instead of a hundred thousand. Only a hint: the
// pixels are the same either way.
void AskForHugePages(void* storage, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (bytes < 8 * kHugePage) return;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage);
  const std::uintptr_t first = (at + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (at + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
}  // namespace

MemoryBitmap* MemoryBitmap::Create(int width, int height) {
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  BMM_Color_64* pixels = nullptr;
  if (count > 0) {
    // An image larger than the machine's memory cannot be had, even where the kernel would
    // promise the pages (overcommit, swap): it would only fail later, on first touch.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0 &&
        count * sizeof(BMM_Color_64) > static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize))
      return nullptr;
    // calloc: large requests come as fresh zero pages, and failure answers null.
    pixels = static_cast<BMM_Color_64*>(std::calloc(count, sizeof(BMM_Color_64)));
    if (!pixels) return nullptr;
    AskForHugePages(pixels, count * sizeof(BMM_Color_64));
  }
  // A bitmap without storage reports 0 x 0, whichever of the two sizes was 0: a width of 0
  // with a height of 480 is no image of 480 rows.
  if (count == 0) width = height = 0;
  auto* bitmap = new (std::nothrow) MemoryBitmap(width, height, pixels);
  if (!bitmap) std::free(pixels);
  return bitmap;
}

MemoryBitmap::MemoryBitmap(int width, int height, BMM_Color_64* pixels)
    : width_(width), height_(height), pixels_(pixels) {
  ++liveBitmaps;
}

MemoryBitmap::~MemoryBitmap() {
  CurrentFrontEnd().ImageWindowChanged(this, ImageWindowEvent::Deleted);
  std::free(pixels_);
  --liveBitmaps;
}

int MemoryBitmap::LiveCount() { return liveBitmaps; }

int MemoryBitmap::GetPixels(int x, int y, int count, BMM_Color_64* buffer) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || count <= 0) return 0;
  if (count == 1) {  // the rasterisers' case: one texel at a time
    *buffer = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return 1;
  }
  int n = std::min(count, width_ - x);
  std::copy_n(pixels_ + static_cast<std::size_t>(y) * width_ + x, n, buffer);
  return n;
}

int MemoryBitmap::PutPixels(int x, int y, int count, const BMM_Color_64* pixels) {
  if (y < 0 || y >= height_ || count <= 0 || x >= width_) return 0;
  MayBeWritten();
  if (count == 1) {  // the rasterisers' case: one pixel at a time
    if (x < 0) return 0;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = *pixels;
    return 1;
  }
  // Pixels left of the image are ignored. Counted in 64 bits: -x of the most negative int
  // does not fit in an int.
  const std::int64_t skip = x < 0 ? -std::int64_t{x} : 0;
  if (skip >= count) return 0;
  const int first = static_cast<int>(x + skip);
  const int n = std::min(static_cast<int>(count - skip), width_ - first);
  std::copy_n(pixels + skip, n, pixels_ + static_cast<std::size_t>(y) * width_ + first);
  return n;
}

int MemoryBitmap::Fill(int r, int g, int b, int a) {
  const BMM_Color_64 c{static_cast<WORD>(r), static_cast<WORD>(g), static_cast<WORD>(b), static_cast<WORD>(a)};
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  // Storage fresh from calloc is 0 throughout: filling it with 0 would only fault its pages
  // in, a cost better paid where the pixels are drawn (or never, for pages only read).
  const bool zero = c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
  if (zero && freshZero_.load(std::memory_order_relaxed)) return 1;
  MayBeWritten();
  // A large image is filled on several threads (joined here): the first fill of a fresh
  // image also takes its page faults, which then spread over the cores too.
  constexpr std::size_t kPixelsPerThread = std::size_t{1} << 20;
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(PassThreadCount()), count / kPixelsPerThread);
  if (threads <= 1) {
    std::fill_n(pixels_, count, c);
    return 1;
  }
  auto part = [&](std::size_t k) { return count * k / threads; };
  std::vector<std::thread> helpers;
  std::size_t started = 1;
  try {
    helpers.reserve(threads - 1);
    for (; started < threads; ++started)
      helpers.emplace_back([=, this] { std::fill(pixels_ + part(started), pixels_ + part(started + 1), c); });
  } catch (...) {
    // Fewer helpers: the caller's thread fills what is left.
  }
  std::fill(pixels_, pixels_ + part(1), c);
  std::fill(pixels_ + part(started), pixels_ + count, c);
  for (auto& helper : helpers) helper.join();
  return 1;
}

int MemoryBitmap::Display(const char*, int, BOOL, BOOL, CropCallback*, Bitmap*) {
  if (!window_) {
    window_ = std::make_unique<HWND__>();
    window_->kind = HWND__::Kind::ImageWindow;
  }
  ++displayCount_;
  CurrentFrontEnd().ImageWindowChanged(this, ImageWindowEvent::Shown);
  return 1;
}

HWND MemoryBitmap::GetWindow() { return window_.get(); }

void MemoryBitmap::RefreshWindow(RECT*) {
  if (!window_) return;
  ++refreshCount_;
  CurrentFrontEnd().ImageWindowChanged(this, ImageWindowEvent::Refreshed);
}

int MemoryBitmap::UnDisplay() {
  CloseWindowByUser();
  return 1;
}

void MemoryBitmap::CloseWindowByUser() {
  if (!window_) return;
  window_.reset();
  CurrentFrontEnd().ImageWindowChanged(this, ImageWindowEvent::Closed);
}

int MemoryBitmap::OpenOutput(BitmapInfo* info) {
  if (!info) return 0;
  outputPath_ = info->Name();
  outputFormat_ = info->Device();
  if (outputFormat_.empty()) outputFormat_ = FormatFromExtension(outputPath_);
  outputOpen_ = !outputPath_.empty();
  if (!outputOpen_) ReportHostError("no output file was chosen");
  return outputOpen_ ? 1 : 0;
}

int MemoryBitmap::Write(BitmapInfo*, int) {
  if (!outputOpen_) return 0;
  CurrentFrontEnd().ImageWriting(pixels_, width_, height_);
  std::string error;
  WriteOptions options = Host().writeOptions;
  const StrokeRecorder& recorded = Host().strokeRecorder;
  if (Host().recordStrokes && recorded.width() == width_ && recorded.height() == height_)
    options.strokes = &recorded.strokes();
  if (!WriteImageFile(outputPath_, outputFormat_, pixels_, width_, height_, options, &error)) {
    ReportHostError(error);
    return 0;
  }
  ++writeCount_;
  return 1;
}

int MemoryBitmap::Close(BitmapInfo*, int) {
  outputOpen_ = false;
  return 1;
}

void MemoryBitmap::DeleteThis() { delete this; }

Bitmap* MemoryBitmapManager::Create(BitmapInfo* info) {
  ++creations_;
  if (!info) return nullptr;
  if (failNext_ > 0) {
    --failNext_;
    return nullptr;
  }
  Bitmap* bitmap = MemoryBitmap::Create(info->Width(), info->Height());
  if (bitmap) CurrentFrontEnd().BitmapCreated(bitmap->Width(), bitmap->Height());
  return bitmap;
}

BOOL MemoryBitmapManager::SelectFileOutput(BitmapInfo* info, HWND, const char* title, int) {
  if (!info) return FALSE;
  return CurrentFrontEnd().SelectOutputFile(*info, title ? title : "") ? TRUE : FALSE;
}

MemoryBitmapManager& Bitmaps() {
  static MemoryBitmapManager manager;
  return manager;
}

}  // namespace standalone
