// The steps of the model import on meshes built in memory: the transform conversion, UV
// set names that state their channel, and the UV index of a material's texture.
#include "standalone/import/model_parts.h"

#include <gtest/gtest.h>

#include "standalone/import/uv_set_names.h"

namespace standalone {
namespace {

TEST(UVSetNames, ChannelNumbersStatedByNames) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"UVChannel_1", 1}, {"UVChannel_3", 3}, {"uvchannel_12", 12}, {"UVChannel3", 3}, {"map1", 1},
      {"Map 2", 2},       {"map_99", 99},     {"Channel_5", 5},     {"UVMap", 0},      {"UVMap.001", 0},
      {"UVChannel_0", 0}, {"UVChannel_100", 0}, {"map1x", 0},       {"", 0},           {"UVChannel_", 0},
      {"UVChannel_-1", 0}, {"texture_1", 0},
  };
  for (const auto& [name, channel] : cases) EXPECT_EQ(ChannelFromUVSetName(name), channel) << name;
}

// A mesh with UV sets 0 and 1 named as the modelling application names channels 1 and 3.
TEST(ChannelsOfUVSets, NamesWinOverTheCompactedNumbers) {
  aiMesh mesh;
  mesh.mNumVertices = 1;
  mesh.mVertices = new aiVector3D[1];
  for (unsigned k = 0; k < 3; ++k) mesh.mTextureCoords[k] = new aiVector3D[1];
  mesh.SetTextureCoordsName(0, aiString("UVChannel_1"));
  mesh.SetTextureCoordsName(1, aiString("UVChannel_3"));
  // Set 2 unnamed: k + 1 = 3 is taken by set 1, so it gets the lowest free channel.
  const UVSetChannels channels = ChannelsOfUVSets(mesh);
  EXPECT_EQ(channels[0], 1);
  EXPECT_EQ(channels[1], 3);
  EXPECT_EQ(channels[2], 2);
  EXPECT_EQ(channels[3], 0);

  // Without names: set k is channel k + 1. Two sets naming the same channel: the second
  // falls back to the next free one.
  aiMesh plain;
  plain.mNumVertices = 1;
  plain.mVertices = new aiVector3D[1];
  plain.mTextureCoords[0] = new aiVector3D[1];
  plain.mTextureCoords[1] = new aiVector3D[1];
  plain.SetTextureCoordsName(0, aiString("map2"));
  plain.SetTextureCoordsName(1, aiString("map2"));
  const UVSetChannels p = ChannelsOfUVSets(plain);
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 1);  // wanted 2 (taken), then k + 1 = 2 (taken): lowest free
}

TEST(ToMatrix3, PlacesPointsAsTheLibraryMatrixDoes) {
  // Rotation about z by 90 degrees, scale 2 along x, then translation (10, 20, 30).
  aiMatrix4x4 rot, scale, move;
  aiMatrix4x4::RotationZ(static_cast<float>(M_PI / 2), rot);
  aiMatrix4x4::Scaling(aiVector3D(2, 1, 1), scale);
  aiMatrix4x4::Translation(aiVector3D(10, 20, 30), move);
  const aiMatrix4x4 m = move * rot * scale;  // column vectors: scale first
  const Matrix3 ours = ToMatrix3(m);
  for (const aiVector3D& p : {aiVector3D(1, 0, 0), aiVector3D(0, 1, 0), aiVector3D(1, 2, 3)}) {
    const aiVector3D want = m * p;
    const Point3 got = ours.PointTransform(Point3(p.x, p.y, p.z));
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
  }
  EXPECT_EQ(ours.GetTrans(), Point3(10, 20, 30));
  // Parent after child in our order equals the library's parent * child.
  const Matrix3 composed = ToMatrix3(scale) * ToMatrix3(move);
  const aiVector3D want = (move * scale) * aiVector3D(1, 1, 1);
  const Point3 got = composed.PointTransform(Point3(1, 1, 1));
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
}

// One quad and one triangle from two meshes of different materials, the quad with UV sets
// named for channels 1 and 3 and the triangle with one unnamed set: the quad's diagonal is
// hidden, the shared corner is joined, and the triangle's faces read (0, 0, 0) in channel 3.
TEST(MergeMeshes, TwoMeshesIntoOneWithMaterialIdsAndChannels) {
  auto quad = std::make_unique<aiMesh>();
  quad->mNumVertices = 4;
  quad->mVertices = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad->mTextureCoords[0] = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad->mTextureCoords[1] = new aiVector3D[4]{{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
  quad->mNumUVComponents[0] = quad->mNumUVComponents[1] = 2;
  quad->SetTextureCoordsName(0, aiString("UVChannel_1"));
  quad->SetTextureCoordsName(1, aiString("UVChannel_3"));
  quad->mNumFaces = 1;
  quad->mFaces = new aiFace[1];
  quad->mFaces[0].mNumIndices = 4;
  quad->mFaces[0].mIndices = new unsigned[4]{0, 1, 2, 3};
  quad->mMaterialIndex = 5;

  auto tri = std::make_unique<aiMesh>();
  tri->mNumVertices = 3;
  tri->mVertices = new aiVector3D[3]{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
  tri->mTextureCoords[0] = new aiVector3D[3]{{0.1f, 0, 0}, {0.2f, 0, 0}, {0.1f, 0.1f, 0}};
  tri->mNumUVComponents[0] = 2;
  tri->mNumFaces = 2;
  tri->mFaces = new aiFace[2];
  tri->mFaces[0].mNumIndices = 3;
  tri->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
  tri->mFaces[1].mNumIndices = 3;
  tri->mFaces[1].mIndices = new unsigned[3]{0, 1, 7};  // out of range: skipped, not read
  tri->mMaterialIndex = 2;

  ImportReport report;
  standalone::ModelImport import;
  import.report = &report;
  const MergedMesh merged = MergeMeshes(import, {{quad.get(), {}, true}, {tri.get(), {}, true}});
  const Mesh& mesh = merged.mesh;
  ASSERT_EQ(mesh.getNumFaces(), 3);
  EXPECT_EQ(mesh.getNumVerts(), 5);  // (1, 0, 0) and (1, 1, 0) joined across the meshes
  EXPECT_EQ(merged.materials, (std::vector<unsigned>{5, 2}));
  EXPECT_EQ(mesh.faces()[0].getMatID(), 0);
  EXPECT_EQ(mesh.faces()[1].getMatID(), 0);
  EXPECT_EQ(mesh.faces()[2].getMatID(), 1);
  EXPECT_EQ(report.skippedPrimitives, 1);
  // Quad: 4 visible sides out of 6 triangle sides.
  int visible = 0;
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < 3; ++s) visible += mesh.faces()[f].getEdgeVis(s) ? 1 : 0;
  EXPECT_EQ(visible, 4);
  EXPECT_EQ(mesh.faces()[2].flags & EDGE_ALL, EDGE_ALL);

  ASSERT_TRUE(mesh.mapSupport(1));
  ASSERT_TRUE(mesh.mapSupport(3));
  EXPECT_FALSE(mesh.mapSupport(2));
  EXPECT_EQ(mesh.getNumMapVerts(1), 4 + 3);  // the triangle's UVs differ at the shared corners
  const TVFace& last = mesh.mapFaces(3)[2];
  for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.mapVerts(3)[last.t[c]], Point3(0, 0, 0));
  // The triangle's map face in channel 1 holds its own values.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mesh.mapVerts(1)[mesh.mapFaces(1)[2].t[c]].x, c == 1 ? 0.2f : 0.1f, 1e-7);
  EXPECT_EQ(merged.uvChannels[0][1], 3);
  EXPECT_EQ(merged.uvChannels[1][0], 1);
}

}  // namespace
}  // namespace standalone
