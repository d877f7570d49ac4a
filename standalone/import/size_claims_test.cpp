// The size check before the reader: files whose headers claim more than they hold are
// refused with the claim, files that hold what they claim pass, and a refused file never
// reaches the reader.
#include "standalone/import/size_claims.h"

#include <gtest/gtest.h>

#include <cstring>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

using SizeClaims = testing::ImportFolder;

std::string U32(std::uint32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
  return bytes;
}

// A GLB file: its header (total length as claimed, or the real one), a JSON chunk and a
// binary chunk of `binary` bytes whose length field says `binaryClaim`.
std::string Glb(const std::string& document, std::uint32_t binary, std::uint32_t binaryClaim,
                std::uint32_t lengthClaim = 0) {
  std::string json = document;
  while (json.size() % 4) json += ' ';
  const std::string body = U32(static_cast<std::uint32_t>(json.size())) + "JSON" + json + U32(binaryClaim) +
                           std::string("BIN\0", 4) + std::string(binary, '\0');
  const std::uint32_t length = static_cast<std::uint32_t>(12 + body.size());
  return "glTF" + U32(2) + U32(lengthClaim ? lengthClaim : length) + body;
}

// One triangle in 36 bytes of positions: accessor 0 reads them.
std::string TriangleGltf(const std::string& buffer, std::uint64_t count) {
  return R"({"asset":{"version":"2.0"},"buffers":[)" + buffer +
         R"(],"bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,"type":"VEC3","count":)" +
         std::to_string(count) +
         R"(}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
}

std::string BinarySTL(std::uint32_t claimed, std::uint32_t held) {
  return std::string(80, 'x') + U32(claimed) + std::string(std::size_t{held} * 50, '\0');
}

const char* const kPlyHead =
    "ply\nformat ascii 1.0\nelement vertex %s\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n";

std::string Ply(const char* vertices, const std::string& body) {
  char head[512];
  std::snprintf(head, sizeof head, kPlyHead, vertices);
  return head + body;
}

TEST_F(SizeClaims, FilesThatClaimMoreThanTheyHoldAreRefusedWithTheClaim) {
  Write("ok.bin", std::string(36, '\0'));
  Write("short.bin", std::string(10, '\0'));
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;  // "" when the file passes
  };
  const std::string triangle = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  const std::vector<Case> cases = {
      // PLY: counts against the body, the header's end.
      {"ok.ply", Ply("3", triangle), ""},
      {"last_line_unended.ply", Ply("3", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2"), ""},
      {"liar.ply", Ply("100000000", triangle),
       "the PLY header claims 100000000 vertex, 1 face elements (at least 600000002 bytes) but 26 bytes "
       "follow it"},
      {"huge.ply", Ply("99999999999999999999999", triangle),
       "the PLY header claims 18446744073709551615 vertex, 1 face elements (at least 18446744073709551615 "
       "bytes) but "
       "26 bytes follow it"},
      {"no_end.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n",
       "the PLY header ends before end_header"},
      {"binary.ply",
       "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty double x\nend_header\n" +
           std::string(16, '\0'),
       ""},
      {"binary_short.ply",
       "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty double x\nend_header\n" +
           std::string(15, '\0'),
       "the PLY header claims 2 vertex elements (at least 16 bytes) but 15 bytes follow it"},
      // STL: the binary count; a text file claims nothing.
      {"ok.stl", BinarySTL(2, 2), ""},
      {"liar.stl", BinarySTL(100000000, 1),
       "the binary STL header claims 100000000 triangles (5000000084 bytes) but the file holds 134"},
      {"text.stl",
       "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 "
       "0\nendloop\nendfacet\nendsolid x\n",
       ""},
      // GLB: the header's length, each chunk's, the buffer in the binary chunk.
      {"ok.glb", Glb(TriangleGltf(R"({"byteLength":36})", 3), 36, 36), ""},
      {"long_header.glb", Glb(TriangleGltf(R"({"byteLength":36})", 3), 36, 36, 0x7FFFFFFF),
       "the GLB header claims 2147483647 bytes but the file holds " +
           std::to_string(Glb(TriangleGltf(R"({"byteLength":36})", 3), 36, 36).size())},
      {"long_chunk.glb", Glb(TriangleGltf(R"({"byteLength":36})", 3), 36, 0x80000000u),
       "GLB chunk 1 claims 2147483648 bytes but 36 follow it"},
      {"long_buffer.glb", Glb(TriangleGltf(R"({"byteLength":2147483648})", 3), 36, 36),
       "buffer 0 claims 2147483648 bytes but its data holds 36"},
      // glTF: an external buffer, a data URI, an accessor far beyond its buffer.
      {"ok.gltf", TriangleGltf(R"({"uri":"ok.bin","byteLength":36})", 3), ""},
      {"short_file.gltf", TriangleGltf(R"({"uri":"short.bin","byteLength":36})", 3),
       "buffer 0 claims 36 bytes but its data holds 10"},
      {"data_uri.gltf",
       TriangleGltf(R"({"uri":"data:application/octet-stream;base64,AAAA","byteLength":4000})", 3),
       "buffer 0 claims 4000 bytes but its data holds 5"},
      {"accessor.gltf", TriangleGltf(R"({"uri":"ok.bin","byteLength":36})", 100000000),
       "accessor 0 claims 100000000 VEC3 elements (1200000000 bytes) but its buffer 0 holds 36"},
      // An accessor a little past its data: the reader drops it itself.
      {"accessor_slightly_long.gltf", TriangleGltf(R"({"uri":"ok.bin","byteLength":36})", 4), ""},
      // DAE: counts against what the text can hold.
      {"ok.dae",
       R"(<COLLADA><float_array id="p" count="9">0 0 0 1 0 0 0 1 0</float_array><triangles count="1"><p>0 1 2</p></triangles></COLLADA>)",
       ""},
      {"liar.dae", R"(<COLLADA><float_array id="p" count="4300000000">0 0 0</float_array></COLLADA>)",
       "<float_array> claims 4300000000 values but the file holds 77 bytes"},
      {"accessor.dae", "<COLLADA><accessor\n  source=\"#p\" count=\"100000000\" stride=\"3\"/></COLLADA>",
       "<accessor> claims 100000000 items (300000000 values) but the file holds 73 bytes"},
      // Formats that make no claims are not looked into.
      {"any.obj", "v 0 0 0\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeClaimProblem(Write(c.name, c.bytes)), c.problem) << c.name;
}

// Claims exactly at what the file can hold pass, one past is refused: each format's
// least bytes per item counted to the byte.
TEST_F(SizeClaims, ClaimsExactlyAtTheLimitPassAndOnePastIsRefused) {
  Write("ok.bin", std::string(36, '\0'));
  const std::string pointHead =
      "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
  const std::string listHead =
      "ply\nformat binary_little_endian 1.0\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n";
  // One buffer of 36 bytes in ok.bin, a view of it (with a stride), one accessor.
  auto accessor = [](const std::string& view, const std::string& type, int componentType, std::uint64_t count) {
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":"ok.bin","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36)" +
           view + R"(}],"accessors":[{"bufferView":0,"componentType":)" + std::to_string(componentType) +
           R"(,"type":")" + type + R"(","count":)" + std::to_string(count) + "}]}";
  };
  constexpr std::uint64_t kReach = std::uint64_t{64} << 20;  // how far past its data a view may reach
  // 69 characters hold (69 + 1) / 2 = 35 values.
  auto floats = [](int count) {
    return R"(<COLLADA><float_array id="p" count=")" + std::to_string(count) + R"(">0 0 0</float_array></COLLADA>)";
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;  // "" when the file passes
  };
  const std::vector<Case> cases = {
      // STL: a binary file of no triangles is its 84-byte header.
      {"empty.stl", BinarySTL(0, 0), ""},
      {"cut.stl", std::string(83, 'x'), "too short for a binary STL (83 bytes; its header alone takes 84)"},
      // PLY text: three values in five characters (the last needs no separator).
      {"point.ply", pointHead + "0 0 0", ""},
      {"short_point.ply", pointHead + "0 0",
       "the PLY header claims 1 vertex elements (at least 6 bytes) but 3 bytes follow it"},
      // PLY binary: a list row takes at least its count field (here one byte: empty lists).
      {"lists.ply", listHead + std::string(2, '\0'), ""},
      {"short_lists.ply", listHead + std::string(1, '\0'),
       "the PLY header claims 2 face elements (at least 2 bytes) but 1 bytes follow it"},
      // glTF: four bytes in six base64 characters without padding.
      {"unpadded.gltf", TriangleGltf(R"({"uri":"data:application/octet-stream;base64,AAAAAA","byteLength":4})", 3), ""},
      // An accessor reaching exactly as far past its buffer as is let through, and one byte more.
      {"reach.gltf", accessor("", "SCALAR", 5121, 36 + kReach), ""},
      {"past_reach.gltf", accessor("", "SCALAR", 5121, 37 + kReach),
       "accessor 0 claims " + std::to_string(37 + kReach) + " SCALAR elements (" + std::to_string(37 + kReach) +
           " bytes) but its buffer 0 holds 36"},
      // Elements a stride apart: a million 12-byte elements 100 bytes apart.
      {"stride.gltf", accessor(R"(,"byteStride":100)", "VEC3", 5126, 1000000),
       "accessor 0 claims 1000000 VEC3 elements (99999912 bytes) but its buffer 0 holds 36"},
      // DAE: two characters a value, the last without a separator.
      {"room.dae", floats(35), ""},
      {"past_room.dae", floats(36), "<float_array> claims 36 values but the file holds 69 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeClaimProblem(Write(c.name, c.bytes)), c.problem) << c.name;
}

// A refused file never reaches the reader: the load fails with the claim, at once.
TEST_F(SizeClaims, TheLoadFailsWithTheClaimBeforeTheReader) {
  const std::string path = Write("liar.ply", Ply("100000000", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"));
  SceneNode root("root");
  std::string error;
  EXPECT_FALSE(LoadScene(path, root, nullptr, &error));
  EXPECT_EQ(error, path +
                       ": the PLY header claims 100000000 vertex, 1 face elements (at least 600000002 bytes) "
                       "but 26 bytes follow it");
  EXPECT_EQ(root.childCount(), 0);
  // The same file, honest, loads.
  ASSERT_TRUE(
      LoadScene(Write("honest.ply", Ply("3", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")), root, nullptr, &error))
      << error;
}

}  // namespace
}  // namespace standalone
