// The 8-bit formats through stb: TGA, BMP and JPEG writing with stb_image_write, and
// reading of JPEG, TGA, BMP, PSD, GIF (first frame) and HDR with stb_image.
//
// Debian's libstb provides the compiled implementation; only the declarations are
// included here.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <climits>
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

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* data, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail(error, path, std::string("cannot open file: ") + std::strerror(errno));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  unsigned char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // stb_image takes the length as an int.
    if (data->size() + got > static_cast<std::size_t>(INT_MAX))
      return Fail(error, path, "file too large to read");
    data->insert(data->end(), chunk, chunk + got);
  }
  if (std::ferror(file))
    return Fail(error, path, std::string("cannot read file: ") + std::strerror(errno));
  return true;
}

// The format, told by its signature, for messages (TGA has none).
const char* FormatName(const std::vector<unsigned char>& data) {
  auto starts = [&](const char* magic) {
    const std::size_t n = std::strlen(magic);
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
  };
  if (starts("\xff\xd8")) return "JPEG";
  if (starts("BM")) return "BMP";
  if (starts("GIF8")) return "GIF";
  if (starts("8BPS")) return "PSD";
  if (starts("#?")) return "HDR";
  return "TGA";
}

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

bool ReadStbFile(const std::string& path, ImageData* image, std::string* error) {
  std::vector<unsigned char> data;
  if (!ReadWholeFile(path, &data, error)) return false;
  const int length = static_cast<int>(data.size());
  int width = 0, height = 0, channels = 0;
  // The header alone first, so the size is checked before anything is decoded.
  if (!stbi_info_from_memory(data.data(), length, &width, &height, &channels))
    return Fail(error, path, "not a readable image (" + Reason() + ")");
  if (!CheckReadSize(path, width, height, error)) return false;
  const std::size_t count = static_cast<std::size_t>(width) * height;

  // A failed decode names the format only: stb's reason may be left over from the probes.
  const std::string damaged = std::string("damaged ") + FormatName(data) + " image";

  // HDR: linear floats, clamped like EXR (stb's 8/16-bit path would apply a display
  // gamma). 16-bit PSD keeps its precision; everything else is 8 bits scaled by 257.
  // Four channels are asked for: stb adds opaque alpha where the file has none.
  std::vector<BMM_Color_64> pixels(count);
  int w = 0, h = 0;
  if (stbi_is_hdr_from_memory(data.data(), length)) {
    std::unique_ptr<float, StbFree> f(
        stbi_loadf_from_memory(data.data(), length, &w, &h, &channels, 4));
    if (!f) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] = BMM_Color_64{UnitTo16Bit(f.get()[4 * i]), UnitTo16Bit(f.get()[4 * i + 1]),
                               UnitTo16Bit(f.get()[4 * i + 2]), UnitTo16Bit(f.get()[4 * i + 3])};
  } else if (stbi_is_16_bit_from_memory(data.data(), length)) {
    std::unique_ptr<stbi_us, StbFree> v(
        stbi_load_16_from_memory(data.data(), length, &w, &h, &channels, 4));
    if (!v) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
    for (std::size_t i = 0; i < count; ++i)
      pixels[i] =
          BMM_Color_64{v.get()[4 * i], v.get()[4 * i + 1], v.get()[4 * i + 2], v.get()[4 * i + 3]};
  } else {
    std::unique_ptr<stbi_uc, StbFree> v(
        stbi_load_from_memory(data.data(), length, &w, &h, &channels, 4));
    if (!v) return Fail(error, path, damaged);
    if (w != width || h != height)
      return Fail(error, path, damaged + " (size changed while decoding)");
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
