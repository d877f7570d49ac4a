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
// failure best. While the pixels are decoded a warning counts as an error too: the codecs
// warn of data that ends early ("Premature EOF") and fill the rest in, which would make a
// damaged file a whole image.
struct TiffMessages {
  std::string first;
  bool decoding = false;
};

std::string Format(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return module && *module ? std::string(module) + ": " + text : text;
}

int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<TiffMessages*>(user);
  if (messages->first.empty()) messages->first = Format(module, format, args);
  return 1;
}

int OnTiffWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<TiffMessages*>(user);
  if (messages && messages->decoding && messages->first.empty())
    messages->first = Format(module, format, args);
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenTiff(const std::string& path, const char* mode, TiffMessages* messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, messages);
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

// Where sample `s` of a pixel goes: grey fills r, g and b; the first sample after the
// colours is alpha; samples after that are dropped.
void Store(const TiffLayout& layout, BMM_Color_64* p, int s, std::uint16_t v) {
  const bool gray = layout.photometric != PHOTOMETRIC_RGB;
  const int colours = gray ? 1 : 3;
  if (gray && s == 0) {
    if (layout.photometric == PHOTOMETRIC_MINISWHITE) v = static_cast<std::uint16_t>(65535 - v);
    p->r = p->g = p->b = v;
  } else if (s < colours) {
    (s == 0 ? p->r : s == 1 ? p->g : p->b) = v;
  } else if (s == colours && layout.hasAlpha) {
    p->a = v;
  }
}

// The most a file's bytes can decode to under its compression, per byte; 0 where the
// scheme has no useful bound (fax codes a blank row in a bit), which the row-by-row read
// below still bounds by what the file delivers.
std::uint64_t MaxRatio(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 2731;  // a 12-bit code for up to 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1032;
    default: return 0;
  }
}

// Decodes every strip or tile into the image's pixels, which grow as the rows arrive, so a
// file whose data runs out has cost only what it held. A read error stops the read.
bool DecodeSamples(TIFF* tif, const TiffLayout& layout, const TiffMessages& messages,
                   std::vector<BMM_Color_64>* pixels) {
  const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
  const int planes = separate ? layout.samples : 1;
  const int perPixel = separate ? 1 : layout.samples;
  const std::size_t width = layout.width;
  const std::size_t total = width * layout.height;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 ||
        static_cast<std::uint64_t>(tileBytes) <
            std::uint64_t{tileWidth} * tileHeight * perPixel * (layout.bits / 8))
      return false;
    // A tile far larger than the image is a lie: its buffer alone could be gigabytes.
    if (std::uint64_t{tileWidth} * tileHeight > 4 * std::uint64_t{total} + (1 << 20)) {
      TIFFErrorExtR(tif, "TIFFReadTile", "tiles of %u x %u for a %u x %u image", tileWidth,
                    tileHeight, layout.width, layout.height);
      return false;
    }
    std::vector<unsigned char> tile(static_cast<std::size_t>(tileBytes));
    for (int p = 0; p < planes; ++p)
      for (std::uint32_t ty = 0; ty < layout.height; ty += tileHeight) {
        const std::uint32_t rows = std::min(tileHeight, layout.height - ty);
        if (p == 0) GrowPixels(pixels, (ty + rows) * width, total);
        for (std::uint32_t tx = 0; tx < layout.width; tx += tileWidth) {
          if (TIFFReadTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(p)) < 0 ||
              !messages.first.empty())
            return false;
          // Tiles overhang the right and bottom edges; only the part inside is kept.
          const std::uint32_t columns = std::min(tileWidth, layout.width - tx);
          for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < columns; ++c)
              for (int k = 0; k < perPixel; ++k)
                Store(layout, &(*pixels)[(ty + r) * width + tx + c], separate ? p : k,
                      Sample(tile, (std::size_t{r} * tileWidth + c) * perPixel + k, layout.bits));
        }
      }
    return true;
  }
  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) < width * perPixel * (layout.bits / 8))
    return false;
  std::vector<unsigned char> line(static_cast<std::size_t>(lineBytes));
  for (int p = 0; p < planes; ++p)
    for (std::uint32_t y = 0; y < layout.height; ++y) {
      if (TIFFReadScanline(tif, line.data(), y, static_cast<std::uint16_t>(p)) < 0 ||
          !messages.first.empty())
        return false;
      if (p == 0) GrowPixels(pixels, (y + 1) * width, total);
      BMM_Color_64* row = pixels->data() + y * width;
      for (std::size_t x = 0; x < width; ++x)
        for (int k = 0; k < perPixel; ++k)
          Store(layout, &row[x], separate ? p : k, Sample(line, x * perPixel + k, layout.bits));
    }
  return true;
}

// Premultiplied colour back to straight colour; a fully transparent pixel has none left.
WORD Unpremultiply(std::uint32_t c, std::uint32_t a, std::uint32_t one) {
  if (a == 0) return 0;
  return static_cast<WORD>(std::min<std::uint32_t>(one, (c * one + a / 2) / a));
}

bool ReadDirect(TIFF* tif, const std::string& path, const TiffLayout& layout, ImageData* image,
                std::string* error, TiffMessages& messages) {
  std::vector<BMM_Color_64> pixels;
  if (!DecodeSamples(tif, layout, messages, &pixels))
    return Fail(error, path, Problem(messages, "damaged TIFF"));
  if (layout.hasAlpha && layout.associatedAlpha)
    for (BMM_Color_64& p : pixels) {
      p.r = Unpremultiply(p.r, p.a, 65535);
      p.g = Unpremultiply(p.g, p.a, 65535);
      p.b = Unpremultiply(p.b, p.a, 65535);
    }
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->pixels = std::move(pixels);
  return true;
}

struct RgbaImage {
  TIFFRGBAImage image{};
  bool begun = false;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// Palette, YCbCr, CMYK, 1-bit and the other layouts: libtiff's RGBA interface gives 8 bits
// with premultiplied alpha, turned straight here. Read a band of strips (or tiles) at a time
// with errors stopping the read: a damaged file is refused with libtiff's reason rather than
// read as an image of whatever the missing data leaves.
bool ReadThroughRgba(TIFF* tif, const std::string& path, const TiffLayout& layout, ImageData* image,
                     std::string* error, TiffMessages& messages) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tif, reason))
    return Fail(error, path, std::string("unsupported TIFF layout: ") + reason);
  RgbaImage rgba;
  if (!TIFFRGBAImageBegin(&rgba.image, tif, 1, reason))
    return Fail(error, path, std::string("unsupported TIFF layout: ") + reason);
  rgba.begun = true;
  rgba.image.req_orientation = ORIENTATION_TOPLEFT;

  std::uint32_t band = 0;
  if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  // Bands of at most a few million pixels: one strip holding a whole fax-coded image would
  // otherwise need its full raster before the first row is known to decode.
  constexpr std::uint32_t kBandPixels = 1u << 22;
  band = std::clamp<std::uint32_t>(band, 1, std::max<std::uint32_t>(1, kBandPixels / layout.width));
  band = std::min(band, layout.height);

  const std::size_t width = layout.width;
  const std::size_t total = width * layout.height;
  std::vector<BMM_Color_64> pixels;
  std::vector<std::uint32_t> raster;
  for (std::uint32_t y = 0; y < layout.height; y += band) {
    const std::uint32_t rows = std::min(band, layout.height - y);
    raster.assign(width * rows, 0);
    rgba.image.row_offset = static_cast<int>(y);
    rgba.image.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba.image, raster.data(), layout.width, rows) || !messages.first.empty())
      return Fail(error, path, Problem(messages, "damaged TIFF"));
    GrowPixels(&pixels, (y + rows) * width, total);
    BMM_Color_64* out = pixels.data() + y * width;
    for (std::size_t i = 0; i < width * rows; ++i) {
      const std::uint32_t v = raster[i];
      const std::uint32_t a = TIFFGetA(v);
      out[i] = BMM_Color_64{To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetR(v), a, 255))),
                            To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetG(v), a, 255))),
                            To16Bit(static_cast<std::uint8_t>(Unpremultiply(TIFFGetB(v), a, 255))),
                            To16Bit(static_cast<std::uint8_t>(a))};
    }
  }
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->pixels = std::move(pixels);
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

bool ReadTiffFile(const std::string& path, std::uint64_t fileBytes, ImageData* image,
                  std::string* error) {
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
  // The decoded data of every strip or tile against what the file's bytes can hold under
  // its compression.
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  const std::uint64_t chunks = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  const std::uint64_t chunkBytes = TIFFIsTiled(t) ? TIFFTileSize64(t) : TIFFStripSize64(t);
  if (const std::uint64_t ratio = MaxRatio(compression))
    if (!CheckClaimedSize(path, layout.width, layout.height, chunks * chunkBytes, fileBytes, ratio,
                          error))
      return false;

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
  messages.first.clear();
  messages.decoding = true;
  if (direct) {
    layout.hasAlpha = layout.samples > colours;
    layout.associatedAlpha =
        extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    return ReadDirect(t, path, layout, image, error, messages);
  }
  return ReadThroughRgba(t, path, layout, image, error, messages);
}

}  // namespace standalone
