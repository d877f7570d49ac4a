// TIFF files with libtiff: 16-bit RGBA writing with unassociated (straight) alpha, and
// reading of 8/16-bit grey and RGB, with or without alpha, in strips or tiles; anything
// else libtiff can decode is read through its 8-bit RGBA interface.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

// libtiff's messages are kept per file rather than printed: the first error explains the
// failure best.
struct TiffMessages {
  std::string first;
};

int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<TiffMessages*>(user);
  if (messages->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = module && *module ? std::string(module) + ": " + text : text;
  }
  return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenTiff(const std::string& path, const char* mode, TiffMessages* messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
  TIFF* tif = TIFFOpenExt(path.c_str(), mode, options);
  TIFFOpenOptionsFree(options);
  return TiffHandle(tif);
}

std::string Problem(const TiffMessages& messages, const std::string& fallback) {
  return messages.first.empty() ? fallback : fallback + ": " + messages.first;
}

// Reading
// -------

// Samples as libtiff decodes them: contiguous layout fills `samples` per pixel, separate
// layout one plane per sample. Values are native-endian 8- or 16-bit integers.
struct TiffLayout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  bool hasAlpha = false, associatedAlpha = false;
};

std::uint16_t Sample(const std::vector<unsigned char>& buffer, std::size_t index, int bits) {
  if (bits == 8) return To16Bit(buffer[index]);
  std::uint16_t v;
  std::memcpy(&v, buffer.data() + 2 * index, 2);
  return v;
}

// Decodes every strip or tile into `out`: one plane of width * height * perPixel samples
// for each of `planes` planes, stored as 16-bit values.
bool DecodeSamples(TIFF* tif, const TiffLayout& layout, std::vector<std::uint16_t>* out) {
  const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? layout.samples : 1;
  const int perPixel = separate ? 1 : layout.samples;
  const std::size_t planeSize = std::size_t{layout.width} * layout.height * perPixel;
  out->assign(planeSize * planes, 0);
  if (TIFFIsTiled(tif)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 ||
        static_cast<std::uint64_t>(tileBytes) <
            std::uint64_t{tileWidth} * tileHeight * perPixel * (layout.bits / 8))
      return false;
    std::vector<unsigned char> tile(static_cast<std::size_t>(tileBytes));
    for (int p = 0; p < planes; ++p)
      for (std::uint32_t ty = 0; ty < layout.height; ty += tileHeight)
        for (std::uint32_t tx = 0; tx < layout.width; tx += tileWidth) {
          if (TIFFReadTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(p)) < 0)
            return false;
          // Tiles overhang the right and bottom edges; only the part inside is kept.
          const std::uint32_t rows = std::min(tileHeight, layout.height - ty);
          const std::uint32_t columns = std::min(tileWidth, layout.width - tx);
          for (std::uint32_t r = 0; r < rows; ++r)
            for (std::size_t i = 0; i < std::size_t{columns} * perPixel; ++i)
              (*out)[p * planeSize + ((ty + r) * std::size_t{layout.width} + tx) * perPixel + i] =
                  Sample(tile, std::size_t{r} * tileWidth * perPixel + i, layout.bits);
        }
    return true;
  }
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) <
                            std::uint64_t{layout.width} * perPixel * (layout.bits / 8))
    return false;
  std::vector<unsigned char> line(static_cast<std::size_t>(lineBytes));
  for (int p = 0; p < planes; ++p)
    for (std::uint32_t y = 0; y < layout.height; ++y) {
      if (TIFFReadScanline(tif, line.data(), y, static_cast<std::uint16_t>(p)) < 0) return false;
      for (std::size_t i = 0; i < std::size_t{layout.width} * perPixel; ++i)
        (*out)[p * planeSize + y * std::size_t{layout.width} * perPixel + i] =
            Sample(line, i, layout.bits);
    }
  return true;
}

// Premultiplied colour back to straight colour; a fully transparent pixel has none left.
WORD Unpremultiply(std::uint32_t c, std::uint32_t a, std::uint32_t one) {
  if (a == 0) return 0;
  return static_cast<WORD>(std::min<std::uint32_t>(one, (c * one + a / 2) / a));
}

bool ReadDirect(TIFF* tif, const std::string& path, const TiffLayout& layout, ImageData* image,
                std::string* error, const TiffMessages& messages) {
  std::vector<std::uint16_t> samples;
  if (!DecodeSamples(tif, layout, &samples))
    return Fail(error, path, Problem(messages, "damaged TIFF"));
  const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
  const std::size_t count = std::size_t{layout.width} * layout.height;
  auto at = [&](std::size_t pixel, int s) -> std::uint16_t {
    return separate ? samples[s * count + pixel] : samples[pixel * layout.samples + s];
  };
  const bool gray = layout.photometric != PHOTOMETRIC_RGB;
  const int alphaIndex = gray ? 1 : 3;
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    BMM_Color_64& p = image->pixels[i];
    if (gray) {
      std::uint16_t v = at(i, 0);
      if (layout.photometric == PHOTOMETRIC_MINISWHITE) v = static_cast<std::uint16_t>(65535 - v);
      p.r = p.g = p.b = v;
    } else {
      p.r = at(i, 0);
      p.g = at(i, 1);
      p.b = at(i, 2);
    }
    p.a = layout.hasAlpha ? at(i, alphaIndex) : 0xFFFF;
    if (layout.hasAlpha && layout.associatedAlpha) {
      p.r = Unpremultiply(p.r, p.a, 65535);
      p.g = Unpremultiply(p.g, p.a, 65535);
      p.b = Unpremultiply(p.b, p.a, 65535);
    }
  }
  return true;
}

// Palette, YCbCr, CMYK, 1-bit and the other layouts: libtiff's RGBA interface gives 8 bits
// with premultiplied alpha, turned straight here.
bool ReadThroughRgba(TIFF* tif, const std::string& path, const TiffLayout& layout, ImageData* image,
                     std::string* error, const TiffMessages& messages) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tif, reason))
    return Fail(error, path, std::string("unsupported TIFF layout: ") + reason);
  const std::size_t count = std::size_t{layout.width} * layout.height;
  std::vector<std::uint32_t> raster(count);
  if (!TIFFReadRGBAImageOriented(tif, layout.width, layout.height, raster.data(),
                                 ORIENTATION_TOPLEFT, 0))
    return Fail(error, path, Problem(messages, "damaged TIFF"));
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = raster[i];
    const std::uint32_t a = TIFFGetA(v);
    image->pixels[i] =
        BMM_Color_64{To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetR(v), a, 255))),
                     To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetG(v), a, 255))),
                     To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetB(v), a, 255))),
                     To16Bit(static_cast<std::uint8_t>(a))};
  }
  return true;
}

}  // namespace

bool WriteTiffFile(const std::string& file, const std::string& target, const PixelView& image,
                   const WriteOptions&, std::string* error) {
  TiffMessages messages;
  TiffHandle tif = OpenTiff(file, "w", &messages);
  if (!tif) return Fail(error, target, Problem(messages, "cannot create file"));
  const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Deflate at a low level with horizontal differencing: about the PNG trade-off.
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

  // The predictor differences the row in place, so libtiff gets a fresh copy of every row
  // and never the caller's pixels.
  std::vector<std::uint16_t> row(static_cast<std::size_t>(image.width) * 4);
  for (int y = 0; y < image.height; ++y) {
    const BMM_Color_64* source = image.pixels + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      row[4 * x] = source[x].r;
      row[4 * x + 1] = source[x].g;
      row[4 * x + 2] = source[x].b;
      row[4 * x + 3] = source[x].a;
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      return Fail(error, target, Problem(messages, "cannot write TIFF"));
  }
  if (!TIFFFlush(t)) return Fail(error, target, Problem(messages, "cannot write TIFF"));
  tif.reset();
  if (!messages.first.empty()) return Fail(error, target, Problem(messages, "cannot write TIFF"));
  return true;
}

bool ReadTiffFile(const std::string& path, ImageData* image, std::string* error) {
  TiffMessages messages;
  TiffHandle tif = OpenTiff(path, "r", &messages);
  if (!tif) return Fail(error, path, Problem(messages, "not a readable TIFF"));
  TIFF* t = tif.get();

  TiffLayout layout;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &layout.width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &layout.height))
    return Fail(error, path, Problem(messages, "damaged TIFF: no image size"));
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &layout.planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &layout.photometric))
    layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (!CheckReadSize(path, layout.width, layout.height, error)) return false;

  // Grey or RGB at 8/16 bits, top-left origin, each pixel's colour samples plus at most a
  // few extra ones: read at full precision. The first extra sample is alpha; one marked
  // unspecified is taken as straight alpha, the kind that loses nothing.
  const bool gray =
      layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE;
  const int colours = gray ? 1 : 3;
  const bool direct =
      (gray || layout.photometric == PHOTOMETRIC_RGB) && (layout.bits == 8 || layout.bits == 16) &&
      sampleFormat == SAMPLEFORMAT_UINT && orientation == ORIENTATION_TOPLEFT &&
      layout.samples >= colours && layout.samples <= colours + 4 &&
      (layout.planar == PLANARCONFIG_CONTIG || layout.planar == PLANARCONFIG_SEPARATE);
  if (direct) {
    layout.hasAlpha = layout.samples > colours;
    layout.associatedAlpha =
        extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    return ReadDirect(t, path, layout, image, error, messages);
  }
  return ReadThroughRgba(t, path, layout, image, error, messages);
}

}  // namespace standalone
