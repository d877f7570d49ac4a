// Adler32 against zlib's adler32_z, by every path this processor runs: lengths around the
// 16- and 32-byte steps and the 5552-byte block, starting values at the top of the modulus,
// and bytes of 0xff (the largest sums a block can reach) as well as noise.
#include "standalone/imageio/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace standalone {
namespace {

TEST(Adler32, EqualsZlibForEveryLengthAndStart) {
  std::vector<unsigned char> noise(100003);
  std::uint32_t state = 5;
  for (unsigned char& c : noise) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<unsigned char>(state >> 24);
  }
  std::vector<unsigned char> full(noise.size(), 0xff);
  for (const auto* data : {&noise, &full}) {
    for (const std::size_t size :
         {0, 1, 15, 16, 17, 31, 32, 33, 63, 5535, 5536, 5551, 5552, 5553, 5568, 5599, 11104, 100003}) {
      for (std::uint32_t start : {1u, 0u, 0xfff0fff0u, 0x0001fff0u, 0xfff00001u}) {
        SCOPED_TRACE(::testing::Message() << (data == &full ? "0xff" : "noise") << ", " << size
                                          << " bytes, start " << std::hex << start);
        const uLong expected = adler32_z(start, data->data(), size);
        EXPECT_EQ(Adler32(start, data->data(), size), expected);
        for (const Adler32Path path : Adler32Paths()) {
          SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path));
          EXPECT_EQ(Adler32By(path, start, data->data(), size), expected);
          // From an odd offset: no alignment is assumed.
          if (size + 1 <= data->size()) {
            EXPECT_EQ(Adler32By(path, start, data->data() + 1, size), adler32_z(start, data->data() + 1, size));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace standalone
