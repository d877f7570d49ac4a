// The format readers and writers behind image_file.h, and the small rules they share:
// message wording, 8 <-> 16 bit conversion and the size limit for images being read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace standalone {

// Pixels handed to a writer: width * height values, row 0 at the top; width, height >= 1.
struct PixelView {
  const BMM_Color_64* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Writers create `file` (a fresh temporary beside the target) and name `target` in messages.
// Readers answer a complete image or false with a message naming `path`.
using ImageWriter = bool (*)(const std::string& file, const std::string& target,
                             const PixelView& image, const WriteOptions& options,
                             std::string* error);
// Readers are given the file's size (a regular file, already checked) so that a header
// claiming more pixels than the file can hold is refused before anything is allocated.
using ImageReader = bool (*)(const std::string& path, std::uint64_t fileBytes, ImageData* image,
                             std::string* error);

bool WritePngFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error);
bool WriteTiffFile(const std::string& file, const std::string& target, const PixelView& image,
                   const WriteOptions& options, std::string* error);
bool WriteExrFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error);
bool WriteTgaFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error);
bool WriteBmpFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error);
bool WriteJpegFile(const std::string& file, const std::string& target, const PixelView& image,
                   const WriteOptions& options, std::string* error);
// The image as a 16-bit PNG inside an SVG, with options.strokes as <line> elements over it.
bool WriteSvgFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error);

bool ReadPngFile(const std::string& path, std::uint64_t fileBytes, ImageData* image, std::string* error);
bool ReadTiffFile(const std::string& path, std::uint64_t fileBytes, ImageData* image, std::string* error);
bool ReadExrFile(const std::string& path, std::uint64_t fileBytes, ImageData* image, std::string* error);
// JPEG, TGA, BMP, PSD, GIF and HDR.
bool ReadStbFile(const std::string& path, std::uint64_t fileBytes, ImageData* image, std::string* error);

// "\"path\": problem", the one shape of every message.
inline std::string FileError(const std::string& path, const std::string& problem) {
  return "\"" + path + "\": " + problem;
}

// Sets *error (when given) and answers false, so failures read as one line.
inline bool Fail(std::string* error, const std::string& path, const std::string& problem) {
  if (error) *error = FileError(path, problem);
  return false;
}

// 16 -> 8 bits rounding to nearest: 257 is odd, so v / 257 never lies exactly halfway.
inline std::uint8_t To8Bit(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); }
// 8 -> 16 bits over the full range: 0 -> 0, 255 -> 65535.
inline std::uint16_t To16Bit(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257u); }
// A linear value clamped to 0..1 and scaled to 0..65535; NaN gives 0.
std::uint16_t UnitTo16Bit(float v);

// False with a message naming `path` unless width x height is an image ReadImageFile may
// allocate (1..kMaxImageSide per side, at most kMaxImagePixels).
bool CheckReadSize(const std::string& path, long long width, long long height, std::string* error);

// CheckReadSize, and false with a message naming `path` when `claimedBytes` (the image's
// data as the format stores it before compression) is more than `fileBytes` could hold at
// the format's best compression, `maxRatio` decoded bytes per file byte. A lying header
// (a few bytes claiming 16384 x 16384) is refused here, before its pixels are allocated.
bool CheckClaimedSize(const std::string& path, long long width, long long height,
                      std::uint64_t claimedBytes, std::uint64_t fileBytes, std::uint64_t maxRatio,
                      std::string* error);

// Grows `pixels` to hold at least `needed` values (of `total` in the whole image) as rows are
// decoded, doubling its storage but never past `total`: an image whose data runs out early
// has cost only what it delivered. New values are opaque black.
void GrowPixels(std::vector<BMM_Color_64>* pixels, std::size_t needed, std::size_t total);

}  // namespace standalone
