// OpenEXR files: half-float RGBA writing (v / 65535) and reading of any scanline or tiled
// RGB, RGBA, luminance or luminance-chroma file, clamped to 0..1 and scaled to 16 bits.
//
// Alpha is stored as given, straight: the bitmap's colours survive under alpha 0, which a
// premultiplied file could not keep.
#include <ImfHeader.h>
#include <ImfChannelList.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <ImfTileDescriptionAttribute.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <vector>

#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

// OpenEXR addresses a frame buffer by the pixel (0, 0) of the file's coordinates, which
// lies outside a buffer holding only some rows (or a data window not at the origin). The
// address is computed as an integer so no out-of-range pointer is formed here.
Imf::Rgba* BufferOrigin(Imf::Rgba* first, long long x0, long long y0, long long width) {
  const auto address = reinterpret_cast<std::uintptr_t>(first) -
                       static_cast<std::uintptr_t>((y0 * width + x0) * sizeof(Imf::Rgba));
  return reinterpret_cast<Imf::Rgba*>(address);
}

// The most one file byte decodes to under each compression, and the rows OpenEXR buffers at
// once for it. PIZ and DWA have no useful bound (flat images pack into almost nothing):
// a loose one.
std::uint64_t ExrMaxRatio(int compression) {
  switch (compression) {
    case 0: return 1;                  // none
    case 1: return 64;                 // RLE: 128 bytes in 2
    case 2: case 3: return 1032;       // zlib
    case 5: return 1376;               // PXR24: zlib of 24-bit floats
    case 6: case 7: return 16;         // B44(A): at least 3 bytes for 16 half values
    default: return 1 << 16;
  }
}
std::int64_t ExrLinesPerBlock(int compression) {
  switch (compression) {
    case 0: case 1: case 2: return 1;
    case 3: case 5: return 16;
    case 9: return 256;
    default: return 32;
  }
}

// Checks the attribute sizes of every header against the file's size: OpenEXR allocates
// what an attribute claims (gigabytes, for a damaged 400-byte file) before it finds the
// bytes missing. False with the message naming `path` when one lies.
bool CheckExrAttributeSizes(const std::string& path, std::uint64_t fileBytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return true;  // OpenEXR says why
  std::vector<unsigned char> data(static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, 1 << 20)));
  const std::size_t size = std::fread(data.data(), 1, data.size(), file);
  std::fclose(file);
  if (size < 8) return true;
  const bool multipart = data[5] & 0x10;
  std::size_t at = 8;
  auto string = [&](std::string* out) {
    out->clear();
    while (at < size && data[at] != 0) out->push_back(static_cast<char>(data[at++]));
    if (at >= size) return false;
    ++at;
    return true;
  };
  for (;;) {  // headers
    bool any = false;
    for (;;) {  // attributes
      std::string name, type;
      if (!string(&name)) return true;  // past the first megabyte: OpenEXR checks the rest
      if (name.empty()) break;
      any = true;
      if (!string(&type) || at + 4 > size) return true;
      const std::uint32_t length = std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                   std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
      at += 4;
      if (length > fileBytes - std::min<std::uint64_t>(fileBytes, at))
        return Fail(error, path, "damaged EXR: attribute \"" + name + "\" claims " + std::to_string(length) +
                                     " bytes, more than the file holds");
      at += length;
    }
    if (!multipart || !any) return true;
  }
}

// Reads the first header as OpenEXR will and checks its image against the file's size
// before the reader is made: the reader buffers rows (or tiles) of the claimed size first.
bool CheckExrImageSize(const std::string& path, std::uint64_t fileBytes, std::string* error) {
  Imf::Header header;
  try {
    Imf::StdIFStream in(path.c_str());
    char magic[8];
    in.read(magic, 8);
    int version = static_cast<int>(std::uint32_t(static_cast<unsigned char>(magic[4])) |
                                   std::uint32_t(static_cast<unsigned char>(magic[5])) << 8 |
                                   std::uint32_t(static_cast<unsigned char>(magic[6])) << 16 |
                                   std::uint32_t(static_cast<unsigned char>(magic[7])) << 24);
    header.readFrom(in, version);
  } catch (const std::exception&) {
    return true;  // the reader says why
  }
  const Imath::Box2i window = header.dataWindow();
  const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
  const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
  if (!CheckReadSize(path, width, height, error)) return false;
  std::uint64_t perPixel = 0;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c)
    perPixel += c.channel().type == Imf::HALF ? 2 : 4;
  perPixel = std::max<std::uint64_t>(perPixel, 2);
  const int compression = static_cast<int>(header.compression());
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max<long long>(height, ExrLinesPerBlock(compression)));
  if (!CheckClaimedSize(path, width, height, static_cast<std::uint64_t>(width) * rows * perPixel, fileBytes,
                        ExrMaxRatio(compression), error))
    return false;
  if (header.hasTileDescription()) {
    // A tile far larger than the image is a lie: its buffer alone could be gigabytes.
    const Imf::TileDescription& tiles = header.tileDescription();
    if (std::uint64_t{tiles.xSize} * tiles.ySize > 4 * static_cast<std::uint64_t>(width * height) + (1 << 20))
      return Fail(error, path,
                  "damaged EXR: tiles of " + std::to_string(tiles.xSize) + " x " + std::to_string(tiles.ySize) +
                      " for a " + std::to_string(width) + " x " + std::to_string(height) + " image");
  }
  return true;
}

}  // namespace

bool WriteExrFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions&, std::string* error) {
  try {
    Imf::Header header(image.width, image.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::RgbaOutputFile out(file.c_str(), header, Imf::WRITE_RGBA);
    // A band of rows at a time keeps the half copy small; 16 rows is one ZIP block.
    constexpr int kBand = 16;
    std::vector<Imf::Rgba> band(static_cast<std::size_t>(image.width) * kBand);
    for (int y0 = 0; y0 < image.height; y0 += kBand) {
      const int rows = std::min(kBand, image.height - y0);
      const BMM_Color_64* source = image.pixels + static_cast<std::size_t>(y0) * image.width;
      for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * image.width; ++i)
        band[i] = Imf::Rgba(source[i].r / 65535.0f, source[i].g / 65535.0f, source[i].b / 65535.0f,
                            source[i].a / 65535.0f);
      out.setFrameBuffer(BufferOrigin(band.data(), 0, y0, image.width), 1, image.width);
      out.writePixels(rows);
    }
  } catch (const std::exception& e) {
    return Fail(error, target, std::string("cannot write EXR: ") + e.what());
  }
  return true;
}

bool ReadExrFile(const std::string& path, std::uint64_t fileBytes, ImageData* image, std::string* error) {
  if (!CheckExrAttributeSizes(path, fileBytes, error) || !CheckExrImageSize(path, fileBytes, error)) return false;
  try {
    Imf::RgbaInputFile in(path.c_str());
    // The data window holds the stored pixels; that is the image.
    const Imath::Box2i window = in.dataWindow();
    const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
    if (!CheckReadSize(path, width, height, error)) return false;
    // A band of rows at a time, the image growing as they come: a header that claims more
    // than the file holds fails at its first missing block, having cost one band.
    constexpr long long kBand = 64;
    const std::size_t total = static_cast<std::size_t>(width * height);
    std::vector<Imf::Rgba> band(static_cast<std::size_t>(width * std::min(kBand, height)));
    std::vector<BMM_Color_64> pixels;
    for (long long y0 = 0; y0 < height; y0 += kBand) {
      const long long rows = std::min(kBand, height - y0);
      const int first = static_cast<int>(window.min.y + y0);
      in.setFrameBuffer(BufferOrigin(band.data(), window.min.x, first, width), 1,
                        static_cast<std::size_t>(width));
      in.readPixels(first, static_cast<int>(first + rows - 1));
      GrowPixels(&pixels, static_cast<std::size_t>((y0 + rows) * width), total);
      BMM_Color_64* out = pixels.data() + y0 * width;
      for (std::size_t i = 0; i < static_cast<std::size_t>(rows * width); ++i)
        out[i] = BMM_Color_64{UnitTo16Bit(band[i].r), UnitTo16Bit(band[i].g), UnitTo16Bit(band[i].b),
                              UnitTo16Bit(band[i].a)};
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels = std::move(pixels);
  } catch (const std::exception& e) {
    return Fail(error, path, std::string("cannot read EXR: ") + e.what());
  }
  return true;
}

}  // namespace standalone
