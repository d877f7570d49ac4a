// A photo in the projection's own form: r, g, b and one usable flag per pixel, copied from the
// host's 16-bit pixels or borrowed from its 8-bit ones.
#include <atomic>
#include <new>

#include "extras/cameras/projection_scene.h"
#include "spline/row_bands.h"

// Assign scans the colours to choose a storage width, sizes that one buffer, then fills it band by
// band; Borrow only keeps pointers. Pixels8 and Usable pick their source by eightBit and borrowed,
// so each of the two calls resets what the other may have set.
bool ProjectionPhoto::Assign(const CameraIntrinsics& k, const CameraPose& p, int w, int h,
                             const BMM_Color_64* pixels, const BMM_Color_64* mask, BandWorkers* workers) {
  intrinsics = k;
  pose = p;
  borrowed = borrowedMask = nullptr;
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  const std::size_t n = static_cast<std::size_t>(width) * height;
  BandWorkers alone(1);
  BandWorkers& pool = workers ? *workers : alone;
  std::atomic<bool> wide{false};
  pool.Run(height, 16, [&](int first, int last, int) {
    for (std::size_t i = static_cast<std::size_t>(first) * width; i < static_cast<std::size_t>(last) * width;
         ++i)
      if (pixels[i].r % 257 != 0 || pixels[i].g % 257 != 0 || pixels[i].b % 257 != 0) {
        // Several bands may store this at once, hence the atomic; the return ends only the current
        // band.
        wide = true;
        return;
      }
  });
  // One value decides for the whole photo: 51400 is 200 * 257 and fits, 51401 leaves remainder 1
  // and forces 16 bits.
  eightBit = !wide;
  try {
    rgba8.assign(eightBit ? 4 * n : 0, 0);
    rgba16.assign(eightBit ? 0 : 4 * n, 0);
  } catch (const std::bad_alloc&) {
    rgba8 = {};
    rgba16 = {};
    // A failed photo reads as empty, though its intrinsics and pose are already the new ones.
    width = height = 0;
    return false;
  }
  pool.Run(height, 16, [&](int first, int last, int) {
    for (std::size_t i = static_cast<std::size_t>(first) * width; i < static_cast<std::size_t>(last) * width;
         ++i) {
      const BMM_Color_64& c = pixels[i];
      // The mask is folded into the stored flag, so borrowedMask can stay null for a copy.
      const bool usable = c.a >= 0x8000 && (mask == nullptr || mask[i].r != 0);
      if (eightBit) {
        std::uint8_t* q = &rgba8[4 * i];
        q[0] = static_cast<std::uint8_t>(c.r / 257);
        q[1] = static_cast<std::uint8_t>(c.g / 257);
        q[2] = static_cast<std::uint8_t>(c.b / 257);
        q[3] = usable ? 0xff : 0;
      } else {
        std::uint16_t* q = &rgba16[4 * i];
        q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = usable ? 0xffff : 0;
      }
    }
  });
  return true;
}

void ProjectionPhoto::Borrow(const CameraIntrinsics& k, const CameraPose& p, int w, int h,
                             const std::uint8_t* pixels, const std::uint8_t* mask) {
  intrinsics = k;
  pose = p;
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  eightBit = true;
  rgba8 = {};
  rgba16 = {};
  borrowed = pixels;
  // When null, alpha alone decides in Usable.
  borrowedMask = mask;
}
