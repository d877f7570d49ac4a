// A photo as the host keeps it for a render: read-only to the plug-in, handed out as 16-bit
// RGBA like every host bitmap, and stored in 8 bits per channel when the decoded image holds
// only 8-bit values (each a multiple of 257, as 8-bit files decode), which halves the memory
// of the usual photos; 16 bits otherwise. Nothing is lost either way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/bitmap.h"
#include "standalone/imageio/image_file.h"

namespace standalone {

class PhotoBitmap final : public Bitmap {
 public:
  // Takes the decoded image (its pixels are moved, not copied, when they stay 16-bit). Null
  // when memory for the 8-bit copy cannot be had.
  static std::unique_ptr<PhotoBitmap> FromImage(ImageData&& image);

  int Width() override { return width_; }
  int Height() override { return height_; }
  // As every host bitmap: the pixels of row y from x on, at most to the row's end; nothing
  // when (x, y) lies outside.
  int GetPixels(int x, int y, int count, BMM_Color_64* buffer) override;
  // A photo is not drawn into: writes store nothing.
  int PutPixels(int, int, int, const BMM_Color_64*) override { return 0; }
  int Fill(int, int, int, int) override { return 0; }
  // 16-bit photos only (an 8-bit one has no 64-bit pixels to point at).
  BMM_Color_64* GetStorage() override { return narrow_.empty() ? wide_.data() : nullptr; }

  // A photo is not shown or saved by the plug-in.
  int Display(const char*, int, BOOL, BOOL, CropCallback*, Bitmap*) override { return 0; }
  HWND GetWindow() override { return nullptr; }
  void RefreshWindow(RECT*) override {}
  int UnDisplay() override { return 0; }
  int OpenOutput(BitmapInfo*) override { return 0; }
  int Write(BitmapInfo*, int) override { return 0; }
  int Close(BitmapInfo*, int) override { return 0; }
  // Owned by its camera, which releases it with the camera set.
  void DeleteThis() override {}

  bool eightBit() const { return !narrow_.empty(); }
  std::size_t bytes() const { return narrow_.size() + wide_.size() * sizeof(BMM_Color_64); }

 private:
  PhotoBitmap() = default;
  int width_ = 0, height_ = 0;
  std::vector<BMM_Color_64> wide_;    // 16-bit photos
  std::vector<std::uint8_t> narrow_;  // 8-bit photos: r, g, b, a per pixel
};

}  // namespace standalone
