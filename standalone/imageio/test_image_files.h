// Helpers for the image-file tests: a scratch folder per test, byte-level file access,
// and two tiny encoders (PNG with stored deflate blocks, uncompressed TIFF) so the readers
// are checked against files that the libraries under test did not make.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"
#include "tests/thread_count.h"

// Pixels print as (r, g, b, a) in failure messages; found by argument lookup, so it sits
// beside the type in the global namespace. Static: other test files may print it too.
static inline void PrintTo(const BMM_Color_64& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

namespace standalone::testing {

using maploom_test::ThreadCount;

using Bytes = std::vector<std::uint8_t>;

// A fresh, empty folder for one test, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("maploom-imageio-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" +
               info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }
  std::filesystem::path folder_;
};

// The shape of every image-file message, "\"path\": problem". Built by appending: GCC 12
// warns falsely (-Wrestrict) on "literal" + std::string at -O3.
inline std::string ErrorText(const std::string& path, const std::string& problem) {
  std::string s = "\"";
  s += path;
  s += "\": ";
  s += problem;
  return s;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PNG
// ---

inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

inline void PutBig32(Bytes* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void PutChunk(Bytes* png, const char* type, const Bytes& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png->insert(png->end(), body.begin(), body.end());
  PutBig32(png, Crc32(body.data(), body.size()));
}

// A PNG of the given IHDR values whose image data is `rows` (each row already prefixed
// with its filter byte), zlib-wrapped in stored blocks. `extra` chunks (PLTE, tRNS) go
// before the image data.
inline Bytes MakePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType,
                     const Bytes& rows, const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
  PutChunk(&png, "IHDR", header);
  for (const auto& [type, data] : extra) PutChunk(&png, type, data);
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
    const bool last = at + n == rows.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xff));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n & 0xff));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xff));
    z.insert(z.end(), rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < rows.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : rows) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(&z, b << 16 | a);
  PutChunk(&png, "IDAT", z);
  PutChunk(&png, "IEND", {});
  return png;
}

// TIFF
// ----

struct TiffFixture {
  std::uint32_t width = 1, height = 1;
  int bits = 8;        // 8 or 16
  int samples = 1;     // per pixel
  int photometric = 1; // 0 white is zero, 1 black is zero, 2 RGB
  int extraSample = -1;  // -1 none, 0 unspecified, 1 associated alpha, 2 unassociated alpha
  bool bigEndian = false;
  std::vector<std::uint16_t> values;  // width * height * samples, row 0 first
};

// One uncompressed strip, chunky samples.
inline Bytes MakeTiff(const TiffFixture& t) {
  Bytes out;
  auto put16 = [&](std::uint32_t v) {
    if (t.bigEndian) out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  auto put32 = [&](std::uint32_t v) {
    if (t.bigEndian) { put16(v >> 16); put16(v & 0xffff); }
    else { put16(v & 0xffff); put16(v >> 16); }
  };
  if (t.bigEndian) out.insert(out.end(), {'M', 'M', 0, 42});
  else out.insert(out.end(), {'I', 'I', 42, 0});
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(t.values.size() * (t.bits / 8));
  const std::uint32_t bitsAt = 8 + dataBytes;  // out-of-line BitsPerSample array
  const std::uint32_t ifdAt = bitsAt + 2 * t.samples + (t.samples % 2 ? 2 : 0);
  put32(ifdAt);
  for (std::uint16_t v : t.values) {
    if (t.bits == 8) out.push_back(static_cast<std::uint8_t>(v));
    else put16(v);
  }
  for (int s = 0; s < t.samples; ++s) put16(static_cast<std::uint32_t>(t.bits));
  if (t.samples % 2) put16(0);
  struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
  std::vector<Entry> entries = {
      {256, 4, 1, t.width}, {257, 4, 1, t.height},
      {258, 3, static_cast<std::uint32_t>(t.samples), t.samples <= 2 ? static_cast<std::uint32_t>(t.bits) : bitsAt},
      {259, 3, 1, 1}, {262, 3, 1, static_cast<std::uint32_t>(t.photometric)}, {273, 4, 1, 8},
      {277, 3, 1, static_cast<std::uint32_t>(t.samples)}, {278, 4, 1, t.height}, {279, 4, 1, dataBytes},
      {284, 3, 1, 1}};
  if (t.extraSample >= 0) entries.push_back({338, 3, 1, static_cast<std::uint32_t>(t.extraSample)});
  put16(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    // A SHORT value sits in the first two bytes of the field.
    if (e.type == 3 && e.count == 1) { put16(e.value); put16(0); }
    else if (e.type == 3 && e.count == 2) { put16(e.value); put16(e.value); }
    else put32(e.value);
  }
  put32(0);
  return out;
}

}  // namespace standalone::testing
