// Texture images for bitmap textures: image files, and images embedded in model files
// (still encoded as a file would be, or as raw 8-bit pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "standalone/runtime/memory_bitmap.h"

namespace standalone {

// Reads the image file at `path` into a new bitmap the caller owns; null with a message
// naming the path when it cannot be read.
MemoryBitmap* LoadTextureImage(const std::string& path, std::string* error);

// Decodes an image held in memory as a file would hold it (PNG, JPEG, ...), `size` bytes;
// `name` is used in messages. Goes through a private temporary file, removed afterwards.
MemoryBitmap* DecodeTextureImage(const std::uint8_t* data, std::size_t size, const std::string& name,
                                 std::string* error);

// A bitmap from raw pixels: width x height records of 4 bytes in the order given by the
// byte offsets r, g, b, a (each 0..3), rows from the top. Each byte becomes byte * 257.
// Null when the size is out of the host's bitmap limits or storage cannot be had.
MemoryBitmap* BitmapFromBytes(const std::uint8_t* texels, int width, int height, int r, int g, int b, int a);

}  // namespace standalone
