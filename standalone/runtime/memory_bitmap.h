// The standalone host's bitmap: 16-bit RGBA pixels in memory, an image-window model and
// file output through the image-file writers.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "host/bitmap.h"

namespace standalone {

class MemoryBitmap final : public Bitmap {
 public:
  // A bitmap of width x height pixels, all zero (transparent black); 0 x 0 when either size
  // is 0 (no storage); null when the pixel storage cannot be had.
  static MemoryBitmap* Create(int width, int height);
  ~MemoryBitmap() override;

  int Width() override { return width_; }
  int Height() override { return height_; }
  int GetPixels(int x, int y, int count, BMM_Color_64* buffer) override;
  int PutPixels(int x, int y, int count, const BMM_Color_64* pixels) override;
  int Fill(int r, int g, int b, int a) override;
  // The storage may be written through from here on: the pixels are no longer known to be 0.
  // Called by the drawing threads at once, hence the atomic flag.
  BMM_Color_64* GetStorage() override {
    MayBeWritten();
    return pixels_;
  }

  int Display(const char* title, int position, BOOL autonomous, BOOL apply, CropCallback* crop,
              Bitmap* cloneMyMap) override;
  HWND GetWindow() override;
  void RefreshWindow(RECT* rect = nullptr) override;
  int UnDisplay() override;

  int OpenOutput(BitmapInfo* info) override;
  int Write(BitmapInfo* info, int frame) override;
  int Close(BitmapInfo* info, int flag) override;

  void DeleteThis() override;

  // Direct access for the host's own code and tests.
  BMM_Color_64* pixels() {
    MayBeWritten();
    return pixels_;
  }
  const BMM_Color_64* pixels() const { return pixels_; }
  BMM_Color_64 At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // The image window as the user sees it.
  bool WindowShown() const { return window_ != nullptr; }
  void CloseWindowByUser();  // the user closes the window; the bitmap stays valid
  int refreshCount() const { return refreshCount_; }
  int displayCount() const { return displayCount_; }
  int writeCount() const { return writeCount_; }

  static int LiveCount();  // bitmaps created and not yet deleted, for leak checks in tests

 private:
  MemoryBitmap(int width, int height, BMM_Color_64* pixels);

  int width_;
  int height_;
  BMM_Color_64* pixels_;
  // Every pixel is still the 0 the storage came with: true from Create until a pixel may
  // have been written (a fill with another colour, PutPixels, the storage handed out). A
  // fill with 0 then has nothing to do, and leaves the pages untouched until they are drawn.
  std::atomic<bool> freshZero_{true};
  void MayBeWritten() {
    if (freshZero_.load(std::memory_order_relaxed)) freshZero_.store(false, std::memory_order_relaxed);
  }
  std::unique_ptr<HWND__> window_;
  int refreshCount_ = 0;
  int displayCount_ = 0;
  int writeCount_ = 0;
  bool outputOpen_ = false;
  std::string outputPath_;
  std::string outputFormat_;
};

class MemoryBitmapManager final : public BitmapManager {
 public:
  Bitmap* Create(BitmapInfo* info) override;
  BOOL SelectFileOutput(BitmapInfo* info, HWND owner, const char* title, int flag) override;

  // Test hook: the next `count` creations fail as if memory had run out.
  void FailNextCreations(int count) { failNext_ = count; }
  int creationCount() const { return creations_; }

 private:
  int failNext_ = 0;
  int creations_ = 0;
};

MemoryBitmapManager& Bitmaps();  // the one behind TheManager

}  // namespace standalone
