// Image files: choosing the format (by extension when writing, by the file's first bytes
// when reading) and handing the work to that format's reader or writer.
#include "standalone/imageio/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "standalone/imageio/image_format_table.h"
#include "standalone/imageio/image_formats.h"
#include "standalone/imageio/stream_output.h"
#include "standalone/imageio/replace_file.h"

namespace standalone {
namespace {

// The canonical name of a format or extension ("TIFF" -> "tif"), "" when unknown.
std::string CanonicalFormat(const std::string& name) {
  const ImageFormat* format = FindImageFormat(name);
  return format ? format->name : "";
}

ImageWriter WriterFor(const std::string& format) {
  const ImageFormat* found = FindImageFormat(format);
  return found ? found->writer : nullptr;
}

// The reader for a file, told by its signature; stb_image recognises the rest itself.
ImageReader ReaderFor(const unsigned char* head, std::size_t size) {
  for (const ImageFormat& format : ImageFormats())
    for (std::string_view magic : format.signatures)
      if (size >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0) return format.reader;
  return ReadStbFile;
}

}  // namespace

std::uint16_t UnitTo16Bit(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  // Catches infinity too, and keeps the rounded product below within 16 bits. Halfway cases round
  // up: 0.5 gives 32767.5, stored as 32768.
  if (v >= 1.0f) return 65535;
  // In double the product is exact (a half has 11 significant bits), so a value written
  // from v / 65535 rounds back to v wherever half can tell v from its neighbours.
  return static_cast<std::uint16_t>(std::lround(static_cast<double>(v) * 65535.0));
}

bool CheckReadSize(const std::string& path, long long width, long long height, std::string* error) {
  if (width < 1 || height < 1)
    return Fail(
        error, path,
        "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  // The sides are tested before the product, so width and height are multiplied only once both are
  // within kMaxImageSide.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
    return Fail(error, path,
                "image too large (" + std::to_string(width) + " x " + std::to_string(height) +
                    "; at most " + std::to_string(kMaxImageSide) + " per side and " +
                    std::to_string(kMaxImagePixels) + " pixels)");
  return true;
}

bool CheckClaimedSize(const std::string& path, long long width, long long height,
                      std::uint64_t claimedBytes, std::uint64_t fileBytes, std::uint64_t maxRatio,
                      std::string* error) {
  if (!CheckReadSize(path, width, height, error)) return false;
  // A megabyte of slack: small images are mostly header, whatever their compression.
  constexpr std::uint64_t kSlack = 1 << 20;
  // The first test keeps the unsigned subtraction from wrapping. Dividing the claim, rather than
  // multiplying fileBytes by maxRatio, avoids an overflow; maxRatio must not be 0. For a claim of
  // 512000000 bytes at ratio 1032, the quotient is 495107, so a file smaller than that is refused.
  if (claimedBytes > kSlack && (claimedBytes - kSlack) / maxRatio > fileBytes)
    return Fail(error, path,
                "damaged or truncated image: " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels cannot be held in " +
                    std::to_string(fileBytes) + " bytes");
  return true;
}

void GrowPixels(std::vector<BMM_Color_64>* pixels, std::size_t needed, std::size_t total) {
  if (needed <= pixels->size()) return;
  // Capacity at least doubles so that adding band after band does not copy the pixels each time,
  // but it is capped at total so the last step does not reserve beyond the image. With total 1000
  // and 64 more needed per call, the requests go 64, 128, 256, 512, 1000.
  if (needed > pixels->capacity())
    pixels->reserve(std::min(total, std::max(needed, 2 * pixels->capacity())));
  // New pixels start as opaque black until the reader fills them in.
  pixels->resize(needed, BMM_Color_64{0, 0, 0, 0xFFFF});
}

std::string FormatFromExtension(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // A name ending in a bare dot has the extension ".", which is too short to name a format.
  // Otherwise the dot is dropped, so "a.TIFF" gives "tif".
  if (extension.size() < 2) return "";
  return CanonicalFormat(extension.substr(1));
}

bool WriteImageFile(const std::string& path, const std::string& format, const BMM_Color_64* pixels,
                    int width, int height, const WriteOptions& options, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no output file name was given";
    return false;
  }
  const std::string canonical = CanonicalFormat(format);
  const ImageWriter writer = WriterFor(canonical);
  if (!writer) {
    if (format.empty())
      return Fail(error, path, "no image format given and none known for its extension");
    return Fail(error, path, "unknown image format \"" + format + "\"");
  }
  if (!pixels || width < 1 || height < 1)
    return Fail(
        error, path,
        "no pixels to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  const PixelView view{pixels, width, height};
  // Only a regular file is replaced through a temporary: a device or a FIFO is written
  // into once the image is complete in memory, an open file of this process as it is.
  std::string problem;
  switch (OutputKindOf(path, &problem)) {
    case OutputKind::Refused:
      return Fail(error, path, problem + ", not a file an image can be written to");
    case OutputKind::Open:
      return writer(path, path, view, options, error);
    case OutputKind::Stream: {
      MemoryImageFile memory;
      if (!memory.ok()) return Fail(error, path, std::string("cannot hold the image in memory: ") + std::strerror(errno));
      return writer(memory.path(), path, view, options, error) && memory.SendToPath(path, error);
    }
    case OutputKind::File:
      break;
  }
  return ReplaceFileAtomically(
      path,
      [&](const std::string& temporary, std::string* message) {
        return writer(temporary, path, view, options, message);
      },
      error);
}

bool ReadImageFile(const std::string& path, ImageData* image, std::string* error) {
  if (!image) return Fail(error, path, "no image to read into");
  // Opened without blocking and checked to be a regular file before anything is read: a
  // FIFO or a device would otherwise hang the read or never end.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, path, std::string("cannot open file: ") + std::strerror(errno));
  struct stat info {};
  const bool stated = fstat(fd, &info) == 0;
  // Saved at once, because the close below may overwrite errno before the message is built.
  const int statError = errno;
  unsigned char head[8] = {};
  ssize_t got = 0;
  // pread may return fewer than 8 bytes for a tiny file; that count goes to ReaderFor, which
  // compares no further. For anything but a regular file nothing is read and got stays 0, but the
  // folder and file type tests come before the test of got, so the more exact message wins.
  if (stated && S_ISREG(info.st_mode)) got = pread(fd, head, sizeof head, 0);
  close(fd);
  if (!stated) return Fail(error, path, std::string("cannot read file: ") + std::strerror(statError));
  if (S_ISDIR(info.st_mode)) return Fail(error, path, "is a folder, not an image file");
  if (!S_ISREG(info.st_mode)) return Fail(error, path, "not a regular file");
  if (got <= 0) return Fail(error, path, "not an image file (empty or unreadable)");

  // Decoding goes into a local image that is moved out only on success, so a failed read leaves
  // the caller's image as it was.
  ImageData result;
  bool ok = false;
  try {
    ok = ReaderFor(head, static_cast<std::size_t>(got))(
        path, static_cast<std::uint64_t>(info.st_size), &result, error);
  } catch (const std::bad_alloc&) {
    // Running out of memory while decoding becomes an ordinary error naming the file; other
    // exception types are not caught here.
    ok = Fail(error, path, "not enough memory to read the image");
  }
  if (ok) *image = std::move(result);
  return ok;
}

}  // namespace standalone
