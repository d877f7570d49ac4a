// PNG files with libpng: 16-bit RGBA writing (zlib level and SUB filter chosen for speed,
// the image data compressed on every core) and reading of every PNG colour type at 8 or 16 bits.
//
// libpng reports errors by longjmp. Each libpng call sequence therefore sits in its own
// function whose locals are plain values; buffers live in the caller, so the jump never
// skips a destructor.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/thread_count.h"
#include "standalone/imageio/background_sync.h"
#include "standalone/imageio/image_formats.h"
#include "standalone/imageio/parallel_deflate.h"

namespace standalone {
namespace {

struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  bool writing = false;
  char message[256] = "";

  ~PngSession() {
    if (writing)
      png_destroy_write_struct(&png, &info);
    else
      png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
  // libpng says only "Read Error" when the file runs out.
  const bool ended = !session->writing && session->file && std::feof(session->file);
  std::snprintf(session->message, sizeof session->message, "%s",
                ended     ? "the file ends early"
                : message ? message
                          : "error");
  png_longjmp(png, 1);
}

// Warnings (an unknown chunk, a bad gamma value) do not stop the image.
void OnPngWarning(png_structp, png_const_charp) {}

// Writing
// -------
//
// libpng writes the container (signature, header, chunks with their CRCs); the image data
// is one zlib stream made by ParallelDeflate from filtered rows, on every core.

// Rows go out big-endian, as PNG stores 16-bit samples.
void PackRow(const BMM_Color_64* pixels, int width, png_bytep row) {
  for (int x = 0; x < width; ++x) {
    const WORD c[4] = {pixels[x].r, pixels[x].g, pixels[x].b, pixels[x].a};
    for (int k = 0; k < 4; ++k) {
      row[8 * x + 2 * k] = static_cast<png_byte>(c[k] >> 8);
      row[8 * x + 2 * k + 1] = static_cast<png_byte>(c[k] & 0xff);
    }
  }
}

constexpr std::size_t kPixelBytes = 8;  // the filters' byte distance: one 16-bit RGBA pixel

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filter type `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) of the packed row `raw`
// above `prior` (zeros for row 0) into out[1 .. n], with the type in out[0].
void FilterRow(int type, const png_byte* raw, const png_byte* prior, std::size_t n, png_bytep out) {
  out[0] = static_cast<png_byte>(type);
  png_bytep f = out + 1;
  const std::size_t d = kPixelBytes;
  switch (type) {
    case 0:
      std::memcpy(f, raw, n);
      break;
    case 1:
      for (std::size_t i = 0; i < d && i < n; ++i) f[i] = raw[i];
      for (std::size_t i = d; i < n; ++i) f[i] = static_cast<png_byte>(raw[i] - raw[i - d]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<png_byte>(raw[i] - prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < d && i < n; ++i) f[i] = static_cast<png_byte>(raw[i] - prior[i] / 2);
      for (std::size_t i = d; i < n; ++i)
        f[i] = static_cast<png_byte>(raw[i] - (raw[i - d] + prior[i]) / 2);
      break;
    default:
      for (std::size_t i = 0; i < d && i < n; ++i) f[i] = static_cast<png_byte>(raw[i] - prior[i]);
      for (std::size_t i = d; i < n; ++i)
        f[i] = static_cast<png_byte>(raw[i] - Paeth(raw[i - d], prior[i], prior[i - d]));
      break;
  }
}

// The usual choice of filter per row (libpng's too): the one whose bytes, read as signed,
// have the smallest sum of magnitudes; the first of equals.
std::uint64_t FilterCost(const png_byte* filtered, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

// The SUB-filtered row straight from the pixels, two pixels a step: a pixel's eight bytes
// are its four samples swapped to big-endian, less the bytes of the pixel before (none for
// the first). The same bytes as PackRow and FilterRow(1), without the packed row between.
void SubFilterRow(const BMM_Color_64* pixels, int width, png_bytep out) {
  static_assert(sizeof(BMM_Color_64) == kPixelBytes, "a pixel is four 16-bit samples, unpadded");
  out[0] = 1;
  png_bytep f = out + 1;
  PackRow(pixels, std::min(width, 1), f);
  int x = 1;
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
  const auto bigEndian = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); };
  for (; x + 2 <= width; x += 2) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kPixelBytes * x));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kPixelBytes * (x - 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f + kPixelBytes * x),
                     _mm_sub_epi8(bigEndian(here), bigEndian(before)));
  }
#endif
  for (; x < width; ++x) {
    png_byte here[kPixelBytes], before[kPixelBytes];
    PackRow(pixels + x, 1, here);
    PackRow(pixels + x - 1, 1, before);
    for (std::size_t k = 0; k < kPixelBytes; ++k)
      f[kPixelBytes * x + k] = static_cast<png_byte>(here[k] - before[k]);
  }
}

// What one thread needs to make filtered rows: the packed row, the packed row above, and a
// candidate row for the per-row filter choice.
struct FilterScratch {
  std::vector<png_byte> raw, prior, candidate;
};

// Makes filtered row y (1 + 8 * width bytes) into out.
void MakeFilteredRow(const PixelView& image, bool subFilter, int y, png_bytep out,
                     FilterScratch* scratch) {
  const std::size_t n = static_cast<std::size_t>(image.width) * kPixelBytes;
  const BMM_Color_64* row = image.pixels + static_cast<std::size_t>(y) * image.width;
  if (subFilter) {
    SubFilterRow(row, image.width, out);
    return;
  }
  scratch->raw.resize(n);
  PackRow(row, image.width, scratch->raw.data());
  scratch->prior.assign(n, 0);
  if (y > 0) PackRow(row - image.width, image.width, scratch->prior.data());
  scratch->candidate.resize(n + 1);
  std::uint64_t best = 0;
  for (int type = 0; type <= 4; ++type) {
    png_bytep target = type == 0 ? out : scratch->candidate.data();
    FilterRow(type, scratch->raw.data(), scratch->prior.data(), n, target);
    const std::uint64_t cost = FilterCost(target + 1, n);
    if (type == 0 || cost < best) {
      best = cost;
      if (type != 0) std::memcpy(out, target, n + 1);
    }
  }
}

bool WritePngHeader(PngSession* s, const PixelView* image) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, s->file);
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(image->width),
               static_cast<png_uint_32>(image->height), 16, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s->png, s->info);
  return true;
}

// One piece of the image data as IDAT chunks of at most 1 MiB.
bool WritePngData(PngSession* s, const png_byte* data, std::size_t size) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  static const png_byte kIdat[5] = "IDAT";
  for (std::size_t done = 0; done < size; done += kChunk)
    png_write_chunk(s->png, kIdat, data + done, std::min(kChunk, size - done));
  return true;
}

// The closing chunk. (png_write_end would refuse: libpng did not see the IDATs written.)
bool WritePngEnd(PngSession* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  static const png_byte kIend[5] = "IEND";
  png_write_chunk(s->png, kIend, nullptr, 0);
  return true;
}

// Bytes written between two background syncs.
constexpr std::uint64_t kSyncBatch = std::uint64_t{2} << 20;

bool EncodePng(PngSession* s, const PixelView& image, const WriteOptions& options,
               std::string* problem) {
  if (!WritePngHeader(s, &image)) {
    *problem = s->message;
    return false;
  }
  DeflateOptions deflate;
  deflate.level = options.pngCompressionLevel;
  deflate.strategy = Z_FILTERED;  // what libpng itself uses for filtered rows
  // At level 1 zlib spends most of its time on flat layouts sliding its hash table every
  // 32 KiB; a table of 16 Ki entries (memLevel 7) instead of 32 Ki makes renders of real
  // layouts about an eighth faster for at most 2 % more bytes (bench/deflate_bench.cpp).
  if (deflate.level == 1) deflate.memLevel = 7;
  deflate.threads = PassThreadCount();
  std::vector<FilterScratch> scratch(static_cast<std::size_t>(deflate.threads));
  const bool subFilter = options.pngSubFilter;
  const auto source = [&](int y, unsigned char* out, int worker) {
    MakeFilteredRow(image, subFilter, y, out, &scratch[static_cast<std::size_t>(worker)]);
  };
  // With threads to spare, what is written goes on to the disk while the rest is still
  // compressed (see background_sync.h).
  std::optional<BackgroundSync> syncer;
  if (deflate.threads > 1) syncer.emplace(fileno(s->file), kSyncBatch);
  bool sinkFailed = false;
  const auto sink = [&](const unsigned char* data, std::size_t size) {
    sinkFailed = !WritePngData(s, data, size);
    if (!sinkFailed && syncer && std::fflush(s->file) == 0) {
      const off_t at = ftello(s->file);
      if (at > 0) syncer->Written(static_cast<std::uint64_t>(at));
    }
    return !sinkFailed;
  };
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width) * kPixelBytes;
  if (!ParallelDeflate(image.height, rowBytes, source, deflate, sink, problem)) {
    if (sinkFailed) *problem = s->message;
    return false;
  }
  if (syncer) {
    if (const int syncError = syncer->Finish()) {
      *problem = std::strerror(syncError);
      return false;
    }
  }
  if (!WritePngEnd(s)) {
    *problem = s->message;
    return false;
  }
  return true;
}

// Reading
// -------

struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;  // 8 or 16 after the transformations
  bool interlaced = false;
  std::size_t rowBytes = 0;
  std::uint64_t storedBytes = 0;  // the image data as the file stores it, before deflate
};

// Reads the header and asks libpng for RGBA rows at 8 or 16 bits whatever the colour type:
// palettes and low-bit grey expanded, transparency chunks turned into alpha, opaque alpha
// added where there is none.
bool DecodePngHeader(PngSession* s, PngLayout* layout) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, s->file);
  png_read_info(s->png, s->info);
  const int colorType = png_get_color_type(s->png, s->info);
  const int bitDepth = png_get_bit_depth(s->png, s->info);
  // Each row is a filter byte and its samples at the file's own depth.
  layout->storedBytes = std::uint64_t{png_get_image_height(s->png, s->info)} *
                        (1 + (std::uint64_t{png_get_image_width(s->png, s->info)} *
                                  png_get_channels(s->png, s->info) * bitDepth +
                              7) / 8);
  layout->interlaced = png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
  const bool hasTransparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) png_set_tRNS_to_alpha(s->png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(s->png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
    png_set_add_alpha(s->png, bitDepth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  layout->width = png_get_image_width(s->png, s->info);
  layout->height = png_get_image_height(s->png, s->info);
  layout->bitDepth = png_get_bit_depth(s->png, s->info);
  layout->rowBytes = png_get_rowbytes(s->png, s->info);
  if (png_get_channels(s->png, s->info) != 4 || (layout->bitDepth != 8 && layout->bitDepth != 16))
    png_error(s->png, "unexpected pixel layout after conversion");
  return true;
}

bool DecodePngRow(PngSession* s, png_bytep row) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_row(s->png, row, nullptr);
  return true;
}

bool DecodePngRows(PngSession* s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_image(s->png, rows);
  return true;
}

void ConvertRow(const png_byte* data, int bitDepth, std::size_t width, BMM_Color_64* out) {
  auto sample = [&](std::size_t i) -> WORD {
    if (bitDepth == 16) return static_cast<WORD>(data[2 * i] << 8 | data[2 * i + 1]);
    return To16Bit(data[i]);
  };
  for (std::size_t x = 0; x < width; ++x)
    out[x] = BMM_Color_64{sample(4 * x), sample(4 * x + 1), sample(4 * x + 2), sample(4 * x + 3)};
}

}  // namespace

bool WritePngFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error) {
  if (options.pngCompressionLevel < 0 || options.pngCompressionLevel > 9)
    return Fail(error, target,
                "PNG compression level " + std::to_string(options.pngCompressionLevel) +
                    " is not between 0 and 9");
  PngSession s;
  s.writing = true;
  s.file = std::fopen(file.c_str(), "wb");
  if (!s.file)
    return Fail(error, target, std::string("cannot create file: ") + std::strerror(errno));
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Fail(error, target, "cannot start the PNG encoder");
  std::string problem;
  if (!EncodePng(&s, image, options, &problem))
    return Fail(error, target, "cannot write PNG: " + problem);
  // Buffered data reaches the disk only here: a full disk shows up now.
  const bool flushed = std::fflush(s.file) == 0 && !std::ferror(s.file);
  const int flushError = errno;
  const bool closed = std::fclose(s.file) == 0;
  s.file = nullptr;
  if (!flushed || !closed)
    return Fail(error, target, std::string("cannot write file: ") + std::strerror(flushError));
  return true;
}

bool ReadPngFile(const std::string& path, std::uint64_t fileBytes, ImageData* image,
                 std::string* error) {
  PngSession s;
  s.file = std::fopen(path.c_str(), "rb");
  if (!s.file) return Fail(error, path, std::string("cannot open file: ") + std::strerror(errno));
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Fail(error, path, "cannot start the PNG decoder");

  PngLayout layout;
  if (!DecodePngHeader(&s, &layout))
    return Fail(error, path, std::string("damaged PNG: ") + s.message);
  // Deflate packs at most 1032 bytes into one.
  if (!CheckClaimedSize(path, layout.width, layout.height, layout.storedBytes, fileBytes, 1032,
                        error))
    return false;

  const std::size_t width = layout.width;
  const std::size_t total = width * layout.height;
  std::vector<BMM_Color_64> pixels;
  if (layout.interlaced) {
    // Every pass touches the whole image: it is decoded at once.
    std::vector<png_byte> data(layout.rowBytes * layout.height);
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = data.data() + y * layout.rowBytes;
    if (!DecodePngRows(&s, rows.data()))
      return Fail(error, path, std::string("damaged PNG: ") + s.message);
    pixels.resize(total);
    for (png_uint_32 y = 0; y < layout.height; ++y)
      ConvertRow(rows[y], layout.bitDepth, width, pixels.data() + y * width);
  } else {
    // Row by row, the pixels growing as they come: a file whose data ends early has cost
    // only the rows it held.
    std::vector<png_byte> row(layout.rowBytes);
    for (png_uint_32 y = 0; y < layout.height; ++y) {
      if (!DecodePngRow(&s, row.data()))
        return Fail(error, path, std::string("damaged PNG: ") + s.message);
      GrowPixels(&pixels, (y + 1) * width, total);
      ConvertRow(row.data(), layout.bitDepth, width, pixels.data() + y * width);
    }
  }
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->pixels = std::move(pixels);
  return true;
}

}  // namespace standalone
