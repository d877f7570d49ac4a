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
#include "host/line_sink.h"

namespace standalone {

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<BMM_Color_64> pixels;  // width * height, row after row
};

struct WriteOptions {
  // SVG only: the strokes drawn as vector lines over the image (null: the image alone).
  const std::vector<LineStroke>* strokes = nullptr;
  int pngCompressionLevel = 1;  // zlib level 0..9; 1 with the SUB filter is fast and good enough
  // true: every PNG row uses the SUB filter; false: libpng picks a filter per row (slower).
  bool pngSubFilter = true;
  int jpegQuality = 95;  // 1..100
};

// Largest image ReadImageFile accepts: the host's bitmap limits (16-bit sizes) and a pixel
// budget, so a damaged header cannot make a reader allocate tens of gigabytes.
constexpr int kMaxImageSide = 65535;
constexpr long long kMaxImagePixels = 1LL << 28;  // 2 GiB of 64-bit pixels

// The output format named by a file's extension, case-insensitive: "png", "tif", "exr",
// "tga", "jpg", "bmp" or "svg" ("tiff" gives "tif", "jpeg" gives "jpg"); "" when unknown.
std::string FormatFromExtension(const std::string& path);

// Writes width x height pixels (row after row) to `path` in `format` ("png", "tif", "exr",
// "tga", "bmp", "jpg", "svg"; upper case and "tiff"/"jpeg" are accepted too).
// - SVG embeds the pixels as a 16-bit PNG image and draws options.strokes over it as lines.
// - PNG and TIFF keep 16 bits per channel and straight alpha; EXR stores half floats
//   (v / 65535) with the alpha as given, not premultiplied; TGA and BMP store 8-bit RGBA
//   and JPEG 8-bit RGB (v / 257 rounded).
// - pixels must hold width * height values; width and height at least 1 (TGA, BMP and
//   JPEG at most 65535).
// - Answers false with a message naming `path` on any failure; `path` is then untouched.
// - A character device or a FIFO at `path` (symlinks followed) is written into once the
//   image is complete in memory, never replaced; an open file named by number
//   (/proc/self/fd/N, /dev/fd/N) is written into as it is; a folder, a socket or a block
//   device is refused (stream_output.h).
bool WriteImageFile(const std::string& path, const std::string& format,
                    const BMM_Color_64* pixels, int width, int height,
                    const WriteOptions& options, std::string* error);

// Reads PNG (8/16 bit), TIFF, EXR, JPEG, TGA, BMP, PSD, GIF and HDR; 8-bit channels are
// scaled to 16 bits (x 257); images without alpha get alpha 0xFFFF.
// - The format is told by the file's first bytes, not its name.
// - EXR and HDR values are clamped to 0..1 and scaled to 0..65535; TIFF with associated
//   (premultiplied) alpha is converted to straight alpha.
// - Answers false with a message naming `path` when the file cannot be read, is damaged or
//   is larger than kMaxImageSide / kMaxImagePixels; `image` is then unchanged.
bool ReadImageFile(const std::string& path, ImageData* image, std::string* error);

}  // namespace standalone
