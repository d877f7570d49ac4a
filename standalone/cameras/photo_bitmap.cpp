// Photos in 8 or 16 bits per channel behind the host's 16-bit bitmap interface.
#include "standalone/cameras/photo_bitmap.h"

#include <algorithm>
#include <new>

namespace standalone {

// The pixels end up in either wide_ or narrow_, and the matching data pointer is set to them, so
// GetPixels and data() work the same for owned and handed-in memory.
std::unique_ptr<PhotoBitmap> PhotoBitmap::FromImage(ImageData&& image) {
  std::unique_ptr<PhotoBitmap> photo(new (std::nothrow) PhotoBitmap);
  if (!photo) return nullptr;
  photo->width_ = image.width;
  photo->height_ = image.height;
  // An 8-bit value v widens to v * 257, so 255 becomes 65535. A single channel such as 1000
  // (remainder 229) keeps the whole image in 16 bits.
  const bool eight = std::all_of(image.pixels.begin(), image.pixels.end(), [](const BMM_Color_64& p) {
    return p.r % 257 == 0 && p.g % 257 == 0 && p.b % 257 == 0 && p.a % 257 == 0;
  });
  // all_of is true for no pixels, so an empty image is sent down the 16-bit path explicitly.
  if (!eight || image.pixels.empty()) {
    photo->wide_ = std::move(image.pixels);
    photo->wideData_ = photo->wide_.data();
    return photo;
  }
  photo->eight_ = true;
  try {
    photo->narrow_.resize(image.pixels.size() * 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::uint8_t* out = photo->narrow_.data();
  for (const BMM_Color_64& p : image.pixels) {
    *out++ = static_cast<std::uint8_t>(p.r / 257);
    *out++ = static_cast<std::uint8_t>(p.g / 257);
    *out++ = static_cast<std::uint8_t>(p.b / 257);
    *out++ = static_cast<std::uint8_t>(p.a / 257);
  }
  // Swapping with an empty vector frees the 16-bit buffer now; clear() would keep its capacity.
  std::vector<BMM_Color_64>().swap(image.pixels);
  photo->narrowData_ = photo->narrow_.data();
  return photo;
}

// Nothing is copied or checked: the caller guarantees width × height pixels of 4 or 8 bytes.
// Holding owner keeps them alive, and a non-null one makes GetStorage answer null.
std::unique_ptr<PhotoBitmap> PhotoBitmap::FromMemory(int width, int height, bool eightBit, const void* pixels,
                                                     std::shared_ptr<const void> owner) {
  std::unique_ptr<PhotoBitmap> photo(new (std::nothrow) PhotoBitmap);
  if (!photo) return nullptr;
  photo->width_ = width;
  photo->height_ = height;
  photo->eight_ = eightBit;
  if (eightBit)
    photo->narrowData_ = static_cast<const std::uint8_t*>(pixels);
  else
    photo->wideData_ = static_cast<const BMM_Color_64*>(pixels);
  photo->owner_ = std::move(owner);
  return photo;
}

int PhotoBitmap::GetPixels(int x, int y, int count, BMM_Color_64* buffer) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || count <= 0) return 0;
  // With width 3, x = 2 and count 5, n is 1: a read never runs into the next row.
  const int n = std::min(count, width_ - x);
  // Widened before multiplying, so a large photo's index cannot overflow int.
  const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  if (!eight_) {
    std::copy_n(wideData_ + at, n, buffer);
    return n;
  }
  const std::uint8_t* in = narrowData_ + at * 4;
  for (int i = 0; i < n; ++i, in += 4)
    buffer[i] = {static_cast<WORD>(in[0] * 257), static_cast<WORD>(in[1] * 257), static_cast<WORD>(in[2] * 257),
                 static_cast<WORD>(in[3] * 257)};
  return n;
}

}  // namespace standalone
