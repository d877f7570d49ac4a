// Image files made to hurt the reader: headers that claim far more pixels than the file
// holds, data that stops, files that are not files. Each is refused with its reason and
// without allocating what the header asks for: the read runs in a child process whose
// address space is capped a little above what it already uses, so an allocation of the
// claimed size fails there and shows as a different message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::Bytes;
using testing::MakePng;
using testing::WriteBytes;

using ImageHostile = testing::ScratchFolder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanCapMemory = false;  // the sanitizer reserves terabytes of shadow memory
#else
constexpr bool kCanCapMemory = true;
#endif

// Reads `path` in a child process limited to `headroom` bytes of address space above its
// size at the start; answers the reader's message ("" when it read an image), or a note
// when the child died.
std::string ReadUnderMemoryCap(const std::string& path, long long headroom) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (kCanCapMemory) {
      long long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t cap = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + headroom);
      const rlimit limit{cap, cap};
      setrlimit(RLIMIT_AS, &limit);
    }
    ImageData image;
    std::string message;
    if (ReadImageFile(path, &image, &message)) message.clear();
    if (write(channel[1], message.data(), message.size()) < 0) _exit(3);
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the reader died (status " + std::to_string(status) + ")";
  return message;
}

// A little-endian TIFF of one strip: `entries` are (tag, type, value) with one value each,
// the strip's offset and byte count are filled in.
Bytes MakeRawTiff(std::vector<std::array<std::uint32_t, 3>> entries, const Bytes& strip) {
  Bytes out = {'I', 'I', 42, 0};
  auto put16 = [&](std::uint32_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
  put32(8 + static_cast<std::uint32_t>(strip.size()));
  out.insert(out.end(), strip.begin(), strip.end());
  entries.push_back({273, 4, 8});
  entries.push_back({279, 4, static_cast<std::uint32_t>(strip.size())});
  std::sort(entries.begin(), entries.end());
  put16(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [tag, type, value] : entries) {
    put16(tag);
    put16(type);
    put32(1);
    if (type == 3) { put16(value); put16(0); }
    else put32(value);
  }
  put32(0);
  return out;
}

void PutLittle(Bytes* b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBig(Bytes* b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Headers of the stb formats claiming width x height and holding no pixel data.
Bytes JpegHeader(std::uint16_t width, std::uint16_t height) {
  Bytes b = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08};
  PutBig(&b, height, 2);
  PutBig(&b, width, 2);
  b.insert(b.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  return b;
}
Bytes BmpHeader(std::uint32_t width, std::uint32_t height) {
  Bytes b = {'B', 'M'};
  PutLittle(&b, 54, 4);
  PutLittle(&b, 0, 4);
  PutLittle(&b, 54, 4);
  PutLittle(&b, 40, 4);
  PutLittle(&b, width, 4);
  PutLittle(&b, height, 4);
  PutLittle(&b, 1, 2);
  PutLittle(&b, 24, 2);
  for (int i = 0; i < 6; ++i) PutLittle(&b, 0, 4);
  return b;
}
Bytes TgaHeader(std::uint16_t width, std::uint16_t height) {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLittle(&b, width, 2);
  PutLittle(&b, height, 2);
  b.insert(b.end(), {32, 8});
  return b;
}
Bytes PsdHeader(std::uint32_t width, std::uint32_t height) {
  Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
  PutBig(&b, height, 4);
  PutBig(&b, width, 4);
  b.insert(b.end(), {0, 8, 0, 3});
  for (int i = 0; i < 3; ++i) PutBig(&b, 0, 4);  // colour data, resources, layers
  PutBig(&b, 0, 2);                               // raw data
  return b;
}

Bytes Gif(std::uint16_t width, std::uint16_t height) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  for (std::uint16_t v : {width, height}) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  b.insert(b.end(), {0, 0, 0, 0x2c, 0, 0});
  return b;  // 16 bytes: the header and the start of an image descriptor
}

// Each lying header claims an image of about a gigabyte or more of pixels, which the cap
// of 300 MB above the child's size cannot hold: an attempt shows as an out-of-memory
// message or a dead child instead of the expected refusal.
TEST_F(ImageHostile, LyingHeadersAreRefusedBeforeTheClaimedSizeIsAllocated) {
  const std::string small = "damaged or truncated image: ";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string problem;  // start of the message after the file name
  };
  // 16384 x 16384 RGBA with nine bytes of image data: 69 bytes claiming 2 GB of pixels.
  const Bytes png = MakePng(16384, 16384, 8, 6, Bytes(9, 0));
  // Seven 16-bit samples per pixel, uncompressed, twenty bytes of them.
  const Bytes sevenSamples = MakeRawTiff(
      {{256, 4, 8000}, {257, 4, 8000}, {258, 3, 16}, {259, 3, 1}, {262, 3, 2}, {277, 3, 7}, {278, 4, 8000}, {284, 3, 1}},
      Bytes(20, 7));
  // The same deflate-compressed, where a header check has to allow for compression.
  const Bytes deflated = MakeRawTiff(
      {{256, 4, 16000}, {257, 4, 16000}, {258, 3, 8}, {259, 3, 8}, {262, 3, 2}, {277, 3, 3}, {278, 4, 16000}},
      Bytes{0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  // A fax-coded page, where no ratio bounds the data (a blank row takes a bit): its 26 bytes
  // of strip data must fail to decode, not become a 3328 x 37888 image of blank rows.
  const Bytes fax = MakeRawTiff({{256, 4, 3328}, {257, 4, 37888}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0}, {278, 4, 37888}},
                                Bytes(26, 0x5a));
  // A real 4 x 4 EXR whose data window is widened to 16000 x 16000: its chunk table and
  // data are those of 16 pixels; OpenEXR itself would buffer rows of the claimed size.
  std::string error;
  const std::vector<BMM_Color_64> four(16, BMM_Color_64{1, 2, 3, 4});
  ASSERT_TRUE(WriteImageFile(Path("four.exr"), "exr", four.data(), 4, 4, {}, &error)) << error;
  Bytes exr = testing::ReadBytes(Path("four.exr"));
  const std::string key = "dataWindow";
  const auto at = std::search(exr.begin(), exr.end(), key.begin(), key.end());
  ASSERT_NE(at, exr.end());
  const std::size_t box = static_cast<std::size_t>(at - exr.begin()) + key.size() + 1 + 6 + 4;  // name, "box2i", size
  for (int k : {2, 3}) {
    exr[box + 4 * k] = 15999 & 0xff;
    exr[box + 4 * k + 1] = 15999 >> 8;
  }
  // One row 16777216 pixels wide (a fuzzed file's window): OpenEXR would allocate its row
  // buffers, 2 GB, before anything else is known.
  Bytes wide = exr;
  for (int k = 0; k < 4; ++k) {
    const std::int32_t v = k == 2 ? 16777215 : 0;
    for (int b = 0; b < 4; ++b) wide[box + 4 * k + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  // The same file with an attribute claiming 1.9 GB (a fuzzed file's lie): the library
  // would allocate that before finding the bytes missing.
  Bytes attribute = testing::ReadBytes(Path("four.exr"));
  const std::string type = std::string("compression") + '\0' + "compression" + '\0';
  const auto named = std::search(attribute.begin(), attribute.end(), type.begin(), type.end());
  ASSERT_NE(named, attribute.end());
  const std::size_t length = static_cast<std::size_t>(named - attribute.begin()) + type.size();
  attribute[length + 3] = 0x70;
  // At the limits themselves: 2^28 pixels are allowed, one row more is too large whatever
  // the file holds; and deflate packs at most 1032 bytes into one (after a megabyte of
  // slack), so the smallest square RGBA image just past that for a file of this size is
  // refused, while the largest just within it gets as far as its missing data.
  const Bytes overPixels = MakePng(16384, 16385, 8, 6, Bytes(9, 0));
  const std::uint64_t fileBytes = png.size();
  auto storedBytes = [](std::uint32_t side) { return (4ULL * side + 1) * side; };  // RGBA rows, filter bytes
  std::uint32_t side = 1;
  while (storedBytes(side) < (1u << 20) + 1032 * (fileBytes + 1)) ++side;
  const Bytes pastRatio = MakePng(side, side, 8, 6, Bytes(9, 0));
  const Bytes withinRatio = MakePng(side - 1, side - 1, 8, 6, Bytes(9, 0));
  ASSERT_EQ(pastRatio.size(), fileBytes);
  const std::vector<Case> cases = {
      {"pixels.png", overPixels, "image too large (16384 x 16385;"},
      {"ratio.png", pastRatio, small + std::to_string(side) + " x " + std::to_string(side) + " pixels cannot be held in " +
                                   std::to_string(fileBytes) + " bytes"},
      {"attribute.exr", attribute, "damaged EXR: attribute \"compression\" claims 1879048193 bytes"},
      {"claims.jpg", JpegHeader(16000, 16000), small + "16000 x 16000 pixels cannot be held in 21 bytes"},
      {"claims.bmp", BmpHeader(16000, 16000), small + "16000 x 16000 pixels cannot be held in 54 bytes"},
      {"claims.tga", TgaHeader(16000, 16000), small + "16000 x 16000 pixels cannot be held in 18 bytes"},
      {"claims.psd", PsdHeader(16000, 16000), small + "16000 x 16000 pixels cannot be held in 40 bytes"},
      {"claims.exr", exr, small + "16000 x 16000 pixels cannot be held in " + std::to_string(exr.size()) + " bytes"},
      {"wide.exr", wide, "image too large (16777216 x 1;"},
      {"claims.png", png, small + "16384 x 16384 pixels cannot be held in " + std::to_string(png.size()) + " bytes"},
      {"claims.gif", Gif(16000, 16000), small + "16000 x 16000 pixels cannot be held in 16 bytes"},
      {"samples.tif", sevenSamples, small + "8000 x 8000 pixels cannot be held in " + std::to_string(sevenSamples.size())},
      {"deflate.tif", deflated, small + "16000 x 16000 pixels"},
      {"fax.tif", fax, "damaged TIFF: Fax4Decode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.bytes);
    const std::string message = ReadUnderMemoryCap(Path(c.name), 300LL << 20);
    EXPECT_EQ(message.rfind(testing::ErrorText(Path(c.name), c.problem), 0), 0u) << message;
    // An allocation that failed under the cap reads "bad_alloc" or "memory".
    EXPECT_EQ(message.find("alloc"), std::string::npos) << message;
    EXPECT_EQ(message.find("memory"), std::string::npos) << message;
  }
  WriteBytes(Path("within.png"), withinRatio);
  const std::string within = ReadUnderMemoryCap(Path("within.png"), 300LL << 20);
  EXPECT_NE(within, "");  // its nine bytes of data cannot make the image...
  EXPECT_EQ(within.find("cannot be held"), std::string::npos) << within;  // ...but its size is believable
}

// The side limit exactly: an image 65535 pixels wide reads, one pixel wider is too large
// before anything is decoded; a header within the sides but past the pixel count too.
TEST_F(ImageHostile, SidesAtTheLimitReadAndPastItAreRefused) {
  std::string error;
  const std::vector<BMM_Color_64> row(kMaxImageSide, BMM_Color_64{0x1200, 0x3400, 0x5600, 0xFFFF});
  ASSERT_TRUE(WriteImageFile(Path("widest.png"), "png", row.data(), kMaxImageSide, 1, {}, &error)) << error;
  ImageData widest;
  ASSERT_TRUE(ReadImageFile(Path("widest.png"), &widest, &error)) << error;
  EXPECT_EQ(widest.width, kMaxImageSide);
  EXPECT_EQ(widest.pixels.back(), row.back());
  struct Case {
    const char* name;
    Bytes bytes;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"wider.png", MakePng(kMaxImageSide + 1, 1, 8, 6, Bytes(9, 0)), "image too large (65536 x 1;"},
      {"wider.tga", TgaHeader(kMaxImageSide, kMaxImageSide), "image too large (65535 x 65535;"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path(c.name), c.bytes);
    ImageData image;
    EXPECT_FALSE(ReadImageFile(Path(c.name), &image, &error)) << c.name;
    EXPECT_EQ(error.rfind(testing::ErrorText(Path(c.name), c.problem), 0), 0u) << error;
  }
}

// A large file that is no image is refused from its first bytes, not read whole; a FIFO
// or a device is refused without a read that would wait for a writer or never end.
TEST_F(ImageHostile, NonImagesAreRefusedWithoutReadingThemWhole) {
  const std::string big = Path("big.tga");
  {
    std::ofstream(big).put('x');
    ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);  // sparse: 3 GB that take no disk
  }
  EXPECT_EQ(ReadUnderMemoryCap(big, 300LL << 20).rfind(testing::ErrorText(big, "not a readable image"), 0), 0u);

  const std::string fifo = Path("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadUnderMemoryCap(fifo, 300LL << 20), testing::ErrorText(fifo, "not a regular file"));
  EXPECT_EQ(ReadUnderMemoryCap("/dev/zero", 300LL << 20), testing::ErrorText("/dev/zero", "not a regular file"));
  EXPECT_EQ(ReadUnderMemoryCap(folder_.string(), 300LL << 20),
            testing::ErrorText(folder_.string(), "is a folder, not an image file"));
}

// A file whose rows stop part-way is refused, and a complete image at the bound of the
// header check (a deflate-packed 4096 x 4096 white PNG, far smaller than its pixels) still
// reads: the check allows for the best compression the format has.
TEST_F(ImageHostile, TruncatedRowsAreRefusedAndWellPackedImagesRead) {
  std::vector<BMM_Color_64> white(2048 * 2048, BMM_Color_64{65535, 65535, 65535, 65535});
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("white.png"), "png", white.data(), 2048, 2048, {}, &error)) << error;
  ASSERT_TRUE(WriteImageFile(Path("white.tif"), "tif", white.data(), 2048, 2048, {}, &error)) << error;
  for (const char* name : {"white.png", "white.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadUnderMemoryCap(Path(name), 1LL << 30), "");
    Bytes bytes = testing::ReadBytes(Path(name));
    EXPECT_LT(bytes.size(), white.size() * 8 / 100);
  }
  // Half the rows of a random-looking image, so that the missing half is missing data.
  std::vector<BMM_Color_64> noise(512 * 512);
  std::uint32_t r = 1;
  for (BMM_Color_64& p : noise) p = BMM_Color_64{WORD(r = r * 1664525u + 1013904223u), WORD(r >> 16), 7, 65535};
  for (const char* format : {"png", "exr"}) {
    SCOPED_TRACE(format);
    const std::string path = Path(std::string("noise.") + format);
    ASSERT_TRUE(WriteImageFile(path, format, noise.data(), 512, 512, {}, &error)) << error;
    Bytes bytes = testing::ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    const std::string message = ReadUnderMemoryCap(path, 300LL << 20);
    EXPECT_EQ(message.rfind(testing::ErrorText(path, ""), 0), 0u) << message;
    EXPECT_NE(message, "");
  }
}

}  // namespace
}  // namespace standalone
