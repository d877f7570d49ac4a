// The PNG writer on several threads: the row bands joined into one zlib stream read back as
// a single valid stream, the same pixels whatever the thread count, and libpng reads the
// files without a warning.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "standalone/imageio/parallel_deflate.h"
#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::Bytes;
using testing::ScratchFolder;
using testing::ThreadCount;

constexpr int kThreadCounts[] = {1, 2, 3, 7, 64};

// Inflates a whole zlib stream; nothing when zlib finds it damaged, when the stream ends
// before the data does, or when bytes follow its end.
std::optional<Bytes> Inflate(const Bytes& stream, std::size_t expectedSize) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  Bytes out(expectedSize + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  const bool whole = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  out.resize(produced);
  return out;
}

// Rows that set the traps of joining bands: row y repeats row y - 2 with one byte changed,
// so most matches reach back across a band's first row into the band before it, and the
// rest is noise that deflate cannot shorten.
Bytes TrapRows(int rows, std::size_t rowBytes) {
  Bytes data(static_cast<std::size_t>(rows) * rowBytes);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < data.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    data[i] =
        i >= 2 * rowBytes && i % 97 != 0 ? data[i - 2 * rowBytes] : static_cast<std::uint8_t>(noise >> 24);
  }
  return data;
}

struct Compressed {
  bool ok = false;
  Bytes stream;
  int pieces = 0;
};

Compressed Deflate(const Bytes& data, int rows, std::size_t rowBytes, int level, int threads) {
  DeflateOptions options;
  options.level = level;
  options.threads = threads;
  options.bandBytes = 4096;  // many bands even in a small test
  Compressed c;
  std::string problem;
  c.ok = ParallelDeflate(
      rows, rowBytes,
      [&](int y, unsigned char* out, int worker) {
        EXPECT_LT(worker, threads);
        std::memcpy(out, data.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
      },
      options,
      [&](const unsigned char* bytes, std::size_t size) {
        c.stream.insert(c.stream.end(), bytes, bytes + size);
        ++c.pieces;
        return true;
      },
      &problem);
  EXPECT_EQ(problem, "");
  return c;
}

// Shapes: one row; rows shorter than the 32 KiB window (a band is primed from many rows);
// rows longer than the window (from part of one); fewer rows than threads.
TEST(ParallelDeflate, BandsJoinIntoOneStreamOfTheSameBytes) {
  struct Case {
    int rows;
    std::size_t rowBytes;
    int level;
  };
  for (const Case c : {Case{1, 100, 1}, Case{700, 7, 1}, Case{120, 333, 6}, Case{9, 40000, 1},
                       Case{40, 1001, 0}, Case{40, 1001, 9}}) {
    const Bytes data = TrapRows(c.rows, c.rowBytes);
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.rowBytes << ", level " << c.level
                                        << ", " << threads << " threads");
      const Compressed out = Deflate(data, c.rows, c.rowBytes, c.level, threads);
      ASSERT_TRUE(out.ok);
      const auto back = Inflate(out.stream, data.size());
      ASSERT_TRUE(back.has_value()) << "not one valid zlib stream";
      EXPECT_EQ(*back, data);
    }
  }
}

// A band primed with the bytes before it compresses as well as one long stream: every row
// here is a near copy of one two rows up, so an unprimed band would spend a whole row of
// literals at its start (64 bands x 1000 bytes).
TEST(ParallelDeflate, PrimedBandsKeepTheRatio) {
  const int rows = 640;
  const std::size_t rowBytes = 1000;
  const Bytes data = TrapRows(rows, rowBytes);
  uLongf one = compressBound(static_cast<uLong>(data.size()));
  Bytes plain(one);
  ASSERT_EQ(compress2(plain.data(), &one, data.data(), static_cast<uLong>(data.size()), 1), Z_OK);
  const Compressed many = Deflate(data, rows, rowBytes, 1, 64);
  EXPECT_GT(many.pieces, 64);
  // Allowance: a sync flush (at most 5 bytes) and a fresh block header per band.
  EXPECT_LT(many.stream.size(), one + 64 * 4 * 80) << "one stream: " << one;
}

// A sink that stops the stream is the last one called, and every thread is joined.
TEST(ParallelDeflate, AStoppingSinkEndsTheStream) {
  const Bytes data = TrapRows(200, 500);
  for (int threads : kThreadCounts) {
    int calls = 0;
    DeflateOptions options;
    options.threads = threads;
    options.bandBytes = 1000;
    std::string problem;
    const bool ok = ParallelDeflate(
        200, 500,
        [&](int y, unsigned char* out, int) {
          std::memcpy(out, data.data() + static_cast<std::size_t>(y) * 500, 500);
        },
        options, [&](const unsigned char*, std::size_t) { return ++calls < 3; }, &problem);
    EXPECT_FALSE(ok) << threads << " threads";
    EXPECT_EQ(calls, 3) << threads << " threads";
  }
}

// The PNG writer
// --------------

struct Decoded {
  bool ok = false;
  std::vector<std::string> warnings;
  std::vector<BMM_Color_64> pixels;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
};

void OnWarning(png_structp png, png_const_charp message) {
  static_cast<Decoded*>(png_get_error_ptr(png))->warnings.push_back(message ? message : "");
}
void OnError(png_structp png, png_const_charp message) {
  OnWarning(png, message);
  png_longjmp(png, 1);
}

// libpng reading the file as it stands, without conversions; warnings recorded.
bool DecodeRows(png_structp png, png_infop info, const Bytes* file, Decoded* d, std::vector<png_byte>* data) {
  if (setjmp(png_jmpbuf(png))) return false;
  struct Reader {
    const Bytes* file;
    std::size_t at;
  } reader{file, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->at + n > r->file->size()) png_error(p, "file ends early");
    std::memcpy(out, r->file->data() + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  d->width = png_get_image_width(png, info);
  d->height = png_get_image_height(png, info);
  d->bitDepth = png_get_bit_depth(png, info);
  d->colorType = png_get_color_type(png, info);
  if (d->bitDepth != 16 || d->colorType != PNG_COLOR_TYPE_RGB_ALPHA) return false;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  data->resize(rowBytes * d->height);
  std::vector<png_bytep> rows(d->height);
  for (png_uint_32 y = 0; y < d->height; ++y) rows[y] = data->data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return reader.at == file->size();
}

Decoded DecodeStrictly(const Bytes& file) {
  Decoded d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> data;
  d.ok = png && info && DecodeRows(png, info, &file, &d, &data);
  png_destroy_read_struct(&png, &info, nullptr);
  for (std::size_t i = 0; d.ok && i + 8 <= data.size(); i += 8) {
    auto at = [&](std::size_t k) { return static_cast<WORD>(data[i + k] << 8 | data[i + k + 1]); };
    d.pixels.push_back(BMM_Color_64{at(0), at(2), at(4), at(6)});
  }
  return d;
}

// The concatenated IDAT data of a PNG file (chunk CRCs are libpng's to check).
Bytes ImageData(const Bytes& file) {
  Bytes z;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length =
        static_cast<std::size_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
      z.insert(z.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
               file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  return z;
}

// 301 x 97: an odd width (2409 bytes a row, a band primed from 14 rows), noise, flat
// islands, and transparent pixels that keep a colour.
std::vector<BMM_Color_64> Picture(int width, int height) {
  std::vector<BMM_Color_64> p(static_cast<std::size_t>(width) * height);
  std::uint32_t noise = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const WORD n = static_cast<WORD>(noise >> 16);
      BMM_Color_64& c = p[static_cast<std::size_t>(y) * width + x];
      if ((x / 40 + y / 30) % 3 == 0)
        c = BMM_Color_64{static_cast<WORD>(x * 200 + (n & 63)), static_cast<WORD>(y * 600), n, 65535};
      else if ((x / 40 + y / 30) % 3 == 1)
        c = BMM_Color_64{40000, 20000, 65535, 65535};
      else
        c = BMM_Color_64{static_cast<WORD>(x), 0, n, 0};
    }
  return p;
}

using PngWriter = ScratchFolder;

TEST_F(PngWriter, EveryThreadCountWritesTheSamePixelsAsOneValidStream) {
  constexpr int kW = 301, kH = 97;
  const auto pixels = Picture(kW, kH);
  struct Case {
    int level;
    bool sub;
  };
  for (const Case c : {Case{1, true}, Case{0, true}, Case{9, true}, Case{6, false}}) {
    WriteOptions options;
    options.pngCompressionLevel = c.level;
    options.pngSubFilter = c.sub;
    Bytes oneThread;
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.sub ? " sub" : " any filter") << ", "
                                        << threads << " threads");
      const std::string path = Path("t" + std::to_string(threads) + ".png");
      {
        const ThreadCount count(threads);
        std::string error;
        ASSERT_TRUE(WriteImageFile(path, "png", pixels.data(), kW, kH, options, &error)) << error;
      }
      const Bytes file = testing::ReadBytes(path);
      // The same file whatever the thread count (the bands do not depend on it).
      if (threads == kThreadCounts[0]) oneThread = file;
      EXPECT_TRUE(file == oneThread);
      const Decoded d = DecodeStrictly(file);
      ASSERT_TRUE(d.ok) << (d.warnings.empty() ? "" : d.warnings.front());
      EXPECT_EQ(d.warnings, std::vector<std::string>{});
      EXPECT_EQ(d.width, static_cast<png_uint_32>(kW));
      EXPECT_EQ(d.height, static_cast<png_uint_32>(kH));
      ASSERT_EQ(d.pixels, pixels);
      // zlib on its own: the IDATs hold exactly one stream of the filtered rows.
      const auto rows = Inflate(ImageData(file), kH * (1 + 8 * kW));
      ASSERT_TRUE(rows.has_value());
      EXPECT_EQ(rows->size(), static_cast<std::size_t>(kH) * (1 + 8 * kW));
      for (int y = 0; y < kH; ++y) {
        const int filter = (*rows)[static_cast<std::size_t>(y) * (1 + 8 * kW)];
        if (c.sub)
          ASSERT_EQ(filter, 1) << "row " << y;
        else
          ASSERT_LE(filter, 4) << "row " << y;
      }
    }
  }
}

// An image of several bands at the writer's own settings, odd on both sides (517 x 1201:
// 4137 bytes a row, about 4.9 MB of rows, so three bands of about 2 MiB whose boundaries
// fall inside the pictures' islands): the same bytes on every thread count, read back by
// libpng without a warning, pixel for pixel.
TEST_F(PngWriter, SeveralBandsGiveTheSameBytesOnEveryThreadCount) {
  constexpr int kW = 517, kH = 1201;
  const auto pixels = Picture(kW, kH);
  ASSERT_GT(static_cast<std::size_t>(kH) * (1 + 8 * kW), 2 * DeflateOptions{}.bandBytes) << "fewer than 3 bands";
  Bytes oneThread;
  for (int threads : kThreadCounts) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const std::string path = Path("bands.png");
    {
      const ThreadCount count(threads);
      std::string error;
      ASSERT_TRUE(WriteImageFile(path, "png", pixels.data(), kW, kH, {}, &error)) << error;
    }
    const Bytes file = testing::ReadBytes(path);
    if (threads == kThreadCounts[0]) oneThread = file;
    EXPECT_TRUE(file == oneThread) << file.size() << " bytes against " << oneThread.size();
    const Decoded d = DecodeStrictly(file);
    ASSERT_TRUE(d.ok) << (d.warnings.empty() ? "" : d.warnings.front());
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    ASSERT_EQ(d.pixels, pixels);
  }
}

// One pixel, and one row or one column of them: the smallest bands there are.
TEST_F(PngWriter, TinyImagesOnManyThreads) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 70}, std::pair{70, 1}}) {
    const auto pixels = Picture(w, h);
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << ", " << threads << " threads");
      const std::string path = Path("tiny.png");
      const ThreadCount count(threads);
      for (bool sub : {true, false}) {
        WriteOptions options;
        options.pngSubFilter = sub;
        std::string error;
        ASSERT_TRUE(WriteImageFile(path, "png", pixels.data(), w, h, options, &error)) << error;
        const Decoded d = DecodeStrictly(testing::ReadBytes(path));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.warnings, std::vector<std::string>{});
        EXPECT_EQ(d.pixels, pixels);
      }
    }
  }
}

// An image whose data passes the batch of the background sync (several megabytes of
// noise), written over an existing file of the same name: every thread count gives the
// same pixels in a file libpng reads without a warning.
TEST_F(PngWriter, LargeImagesFlushedWhileWrittenKeepTheirPixels) {
  constexpr int kW = 1024, kH = 400;
  std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(kW) * kH);
  std::uint32_t noise = 99;
  for (BMM_Color_64& c : pixels) {
    noise = noise * 1664525u + 1013904223u;
    c = BMM_Color_64{static_cast<WORD>(noise >> 16), static_cast<WORD>(noise), static_cast<WORD>(noise >> 8),
                     65535};
  }
  const std::string path = Path("large.png");
  for (int threads : kThreadCounts) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    {
      const ThreadCount count(threads);
      std::string error;
      ASSERT_TRUE(WriteImageFile(path, "png", pixels.data(), kW, kH, {}, &error)) << error;
    }
    const Bytes file = testing::ReadBytes(path);
    EXPECT_GT(file.size(), std::size_t{2} << 20);  // more than one batch
    const Decoded d = DecodeStrictly(file);
    ASSERT_TRUE(d.ok) << (d.warnings.empty() ? "" : d.warnings.front());
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    EXPECT_EQ(d.pixels, pixels);
  }
}

}  // namespace
}  // namespace standalone
