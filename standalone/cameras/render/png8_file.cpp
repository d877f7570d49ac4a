// 8-bit PNG output through libpng at its best compression (the photos are shipped as
// examples and should stay small).
#include "standalone/cameras/render/png8_file.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "standalone/imageio/replace_file.h"

namespace standalone {
namespace {

// Encodes an image with 16 bits per channel as an 8-bit PNG, row by row. WritePng8 gives
// ReplaceFileAtomically a callback, which runs WriteTo on the temporary path it receives, so the
// encoder itself does not open the target. WriteTo returns a short reason on failure, and the
// callback puts the final path in front of it. `pixels` must hold width * height entries, top row
// first.
bool WriteTo(const std::string& file, const BMM_Color_64* pixels, int width, int height, bool withAlpha,
             std::string* error) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    *error = "cannot open for writing";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int channels = withAlpha ? 4 : 3;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
  bool ok = png && info;
  // libpng reports errors by jumping back here with a nonzero value, which lands in the else
  // branch. `row` is built before this point, so a jump does not skip its construction or its
  // destructor.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Adding 128 before the division rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives
    // 255. The sum is done in int, so it cannot wrap.
    const auto eight = [](WORD v) { return static_cast<png_byte>((v + 128) / 257); };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const BMM_Color_64& p = pixels[static_cast<std::size_t>(y) * width + x];
        png_byte* out = &row[static_cast<std::size_t>(x) * channels];
        out[0] = eight(p.r);
        out[1] = eight(p.g);
        out[2] = eight(p.b);
        if (withAlpha) out[3] = eight(p.a);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing flushes buffered bytes, so a full disk may show up only here.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) *error = "PNG write failed";
  return ok;
}

}  // namespace

bool WritePng8(const std::string& path, const BMM_Color_64* pixels, int width, int height, bool withAlpha,
               std::string* error) {
  return ReplaceFileAtomically(
      path,
      [&](const std::string& temporary, std::string* why) {
        std::string problem;
        if (WriteTo(temporary, pixels, width, height, withAlpha, &problem)) return true;
        *why = "\"" + path + "\": " + problem;
        return false;
      },
      error);
}

}  // namespace standalone
