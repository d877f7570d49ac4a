// The 8-bit formats through stb: TGA, BMP and JPEG writing with stb_image_write, and
// reading of JPEG, TGA, BMP, PSD, GIF (first frame) and HDR with stb_image.
//
// Debian's libstb provides the compiled implementation; only the declarations are
// included here.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

// Writing
// -------

// stb_image_write hands its output to a callback; this one counts a short write as failure
// (a full disk) instead of losing it.
struct FileSink {
  std::FILE* file = nullptr;
  int errorNumber = 0;
};

void PutBytes(void* context, void* data, int size) {
  auto* sink = static_cast<FileSink*>(context);
  if (sink->errorNumber || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), sink->file) !=
      static_cast<std::size_t>(size))
    sink->errorNumber = errno ? errno : EIO;
}

enum class StbFormat { kTga, kBmp, kJpeg };

bool WriteWithStb(StbFormat format, const std::string& file, const std::string& target,
                  const PixelView& image, const WriteOptions& options, std::string* error) {
  // The encoders store sizes in 16 bits (TGA, JPEG); a larger image would come out wrong.
  if (image.width > 65535 || image.height > 65535)
    return Fail(error, target,
                "image too large for this format (" + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + "; at most 65535 x 65535)");
  if (format == StbFormat::kJpeg && (options.jpegQuality < 1 || options.jpegQuality > 100))
    return Fail(
        error, target,
        "JPEG quality " + std::to_string(options.jpegQuality) + " is not between 1 and 100");

  // JPEG has no alpha: RGB only. The others keep alpha as stored, never premultiplied.
  const int channels = format == StbFormat::kJpeg ? 3 : 4;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  std::vector<unsigned char> bytes(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const BMM_Color_64& p = image.pixels[i];
    unsigned char* out = &bytes[i * channels];
    out[0] = To8Bit(p.r);
    out[1] = To8Bit(p.g);
    out[2] = To8Bit(p.b);
    if (channels == 4) out[3] = To8Bit(p.a);
  }

  FileSink sink;
  sink.file = std::fopen(file.c_str(), "wb");
  if (!sink.file)
    return Fail(error, target, std::string("cannot create file: ") + std::strerror(errno));
  int encoded = 0;
  switch (format) {
    case StbFormat::kTga:
      encoded = stbi_write_tga_to_func(PutBytes, &sink, image.width, image.height, channels,
                                       bytes.data());
      break;
    case StbFormat::kBmp:
      encoded = stbi_write_bmp_to_func(PutBytes, &sink, image.width, image.height, channels,
                                       bytes.data());
      break;
    case StbFormat::kJpeg:
      encoded = stbi_write_jpg_to_func(PutBytes, &sink, image.width, image.height, channels,
                                       bytes.data(), options.jpegQuality);
      break;
  }
  if (std::fflush(sink.file) != 0 && !sink.errorNumber) sink.errorNumber = errno ? errno : EIO;
  if (std::fclose(sink.file) != 0 && !sink.errorNumber) sink.errorNumber = errno ? errno : EIO;
  if (!encoded) return Fail(error, target, "the encoder refused the image");
  if (sink.errorNumber)
    return Fail(error, target,
                std::string("cannot write file: ") + std::strerror(sink.errorNumber));
  return true;
}

// Reading
// -------

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

// The format, told by its signature, for messages (TGA has none), and the most pixels one
// byte of it can decode to: GIF's 12-bit codes stand for up to 4096 pixels, a JPEG block
// of 64 pixels takes at least one bit, BMP (no run-length in stb) at least a bit a pixel,
// and the run-length schemes of TGA, PSD and HDR at most 128 values in two bytes.
struct StbFormatInfo {
  const char* name;
  std::uint64_t pixelsPerByte;
};

StbFormatInfo FormatOf(const unsigned char* head, std::size_t size) {
  auto starts = [&](const char* magic) {
    const std::size_t n = std::strlen(magic);
    return size >= n && std::memcmp(head, magic, n) == 0;
  };
  if (starts("\xff\xd8")) return {"JPEG", 512};
  if (starts("BM")) return {"BMP", 8};
  if (starts("GIF8")) return {"GIF", 2731};
  if (starts("8BPS")) return {"PSD", 64};
  if (starts("#?")) return {"HDR", 64};
  return {"TGA", 64};
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Reason() {
  const char* reason = stbi_failure_reason();
  return reason ? reason : "unknown error";
}

}  // namespace

bool WriteTgaFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error) {
  return WriteWithStb(StbFormat::kTga, file, target, image, options, error);
}

bool WriteBmpFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error) {
  return WriteWithStb(StbFormat::kBmp, file, target, image, options, error);
}

bool WriteJpegFile(const std::string& file, const std::string& target, const PixelView& image,
                   const WriteOptions& options, std::string* error) {
  return WriteWithStb(StbFormat::kJpeg, file, target, image, options, error);
}

bool ReadStbFile(const std::string& path, std::uint64_t fileBytes, ImageData* image,
                 std::string* error) {
  // Decoded from the open file through stb's buffered reader: the file is never held whole.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Fail(error, path, std::string("cannot open file: ") + std::strerror(errno));
  std::FILE* f = file.get();
  unsigned char head[4] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::rewind(f);
  const StbFormatInfo format = FormatOf(head, got);
  int width = 0, height = 0, channels = 0;
  // The header alone first, so the size is checked before anything is decoded.
  if (!stbi_info_from_file(f, &width, &height, &channels))
    return Fail(error, path, "not a readable image (" + Reason() + ")");
  if (!CheckClaimedSize(path, width, height, std::uint64_t(width) * std::uint64_t(height), fileBytes,
                        format.pixelsPerByte, error))
    return false;
  const std::size_t count = static_cast<std::size_t>(width) * height;

  // A failed decode names the format only: stb's reason may be left over from the probes.
  const std::string damaged = std::string("damaged ") + format.name + " image";

  // HDR: linear floats, clamped like EXR (stb's 8/16-bit path would apply a display
  // gamma). 16-bit PSD keeps its precision; everything else is 8 bits scaled by 257.
  // Four channels are asked for: stb adds opaque alpha where the file has none.
  int w = 0, h = 0;
  const bool hdr = stbi_is_hdr_from_file(f);
  const bool sixteen = !hdr && stbi_is_16_bit_from_file(f);
  std::vector<BMM_Color_64> pixels;
  if (hdr) {
    std::unique_ptr<float, StbFree> v(stbi_loadf_from_file(f, &w, &h, &channels, 4));
    if (!v) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
    pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = BMM_Color_64{UnitTo16Bit(v.get()[4 * i]), UnitTo16Bit(v.get()[4 * i + 1]),
                               UnitTo16Bit(v.get()[4 * i + 2]), UnitTo16Bit(v.get()[4 * i + 3])};
  } else if (sixteen) {
    std::unique_ptr<stbi_us, StbFree> v(stbi_load_from_file_16(f, &w, &h, &channels, 4));
    if (!v) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
    pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] =
          BMM_Color_64{v.get()[4 * i], v.get()[4 * i + 1], v.get()[4 * i + 2], v.get()[4 * i + 3]};
  } else {
    std::unique_ptr<stbi_uc, StbFree> v(stbi_load_from_file(f, &w, &h, &channels, 4));
    if (!v) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
    pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = BMM_Color_64{To16Bit(v.get()[4 * i]), To16Bit(v.get()[4 * i + 1]),
                               To16Bit(v.get()[4 * i + 2]), To16Bit(v.get()[4 * i + 3])};
  }
  image->width = width;
  image->height = height;
  image->pixels = std::move(pixels);
  return true;
}

}  // namespace standalone
