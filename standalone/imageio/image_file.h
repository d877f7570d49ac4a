// Image files of the standalone host: writing a bitmap's 16-bit RGBA pixels in the format
// the user chose, and reading texture images.
//
// Pixels are row 0 at the top, straight (never premultiplied) alpha, 16 bits per channel.
// Writers go through a temporary file beside the target that is renamed over it, so an
// existing file is never left half-written; every failure answers false with a message
// that names the file.
#pragma once

#include <string>
#include <vector>

#include "host/bitmap.h"

namespace standalone {

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<BMM_Color_64> pixels;  // width * height, row after row
};

struct WriteOptions {
  int pngCompressionLevel = 1;  // zlib level; 1 with the SUB filter is fast and good enough
  int jpegQuality = 95;
};

// The output format named by a file's extension, case-insensitive: "png", "tif", "exr",
// "tga", "jpg" or "bmp" ("tiff" gives "tif", "jpeg" gives "jpg"); "" when unknown.
std::string FormatFromExtension(const std::string& path);

bool WriteImageFile(const std::string& path, const std::string& format,
                    const BMM_Color_64* pixels, int width, int height,
                    const WriteOptions& options, std::string* error);

// Reads PNG (8/16 bit), TIFF, EXR, JPEG, TGA, BMP, PSD, GIF and HDR; 8-bit channels are
// scaled to 16 bits (x 257); images without alpha get alpha 0xFFFF.
bool ReadImageFile(const std::string& path, ImageData* image, std::string* error);

}  // namespace standalone
