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
  // A photo whose pixels lie in memory kept alive by `owner` (read-only): 8-bit r, g, b, a or
  // 64-bit pixels, width × height of them.
  static std::unique_ptr<PhotoBitmap> FromMemory(int width, int height, bool eightBit, const void* pixels,
                                                 std::shared_ptr<const void> owner);

  int Width() override { return width_; }
  int Height() override { return height_; }
  // As every host bitmap: the pixels of row y from x on, at most to the row's end; nothing
  // when (x, y) lies outside.
  int GetPixels(int x, int y, int count, BMM_Color_64* buffer) override;
  // A photo is not drawn into: writes store nothing.
  int PutPixels(int, int, int, const BMM_Color_64*) override { return 0; }
  int Fill(int, int, int, int) override { return 0; }
  // 16-bit photos in memory of their own only (an 8-bit one has no 64-bit pixels to point at,
  // and memory handed in is read-only).
  BMM_Color_64* GetStorage() override { return !owner_ && !eight_ ? wide_.data() : nullptr; }
  // 8-bit photos, wherever their pixels lie (they are never written).
  const unsigned char* GetStorage8() override { return eight_ ? narrowData_ : nullptr; }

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

  bool eightBit() const { return eight_; }
  // The pixels as stored, and their size in bytes.
  const void* data() const { return eight_ ? static_cast<const void*>(narrowData_) : static_cast<const void*>(wideData_); }
  std::size_t bytes() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * (eight_ ? 4 : sizeof(BMM_Color_64));
  }

 private:
  PhotoBitmap() = default;
  int width_ = 0, height_ = 0;
  bool eight_ = false;
  std::vector<BMM_Color_64> wide_;    // 16-bit photos of their own memory
  std::vector<std::uint8_t> narrow_;  // 8-bit photos of their own memory: r, g, b, a per pixel
  const BMM_Color_64* wideData_ = nullptr;    // the 16-bit pixels, wherever they are
  const std::uint8_t* narrowData_ = nullptr;  // the 8-bit pixels, wherever they are
  std::shared_ptr<const void> owner_;         // keeps memory handed in alive
};

}  // namespace standalone
