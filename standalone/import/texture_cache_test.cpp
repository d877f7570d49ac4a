// Texture images of a scene load: one decode per file however it is named, the extra
// texture folders, and the confined search that refuses images outside the allowed folders.
#include <filesystem>
#include <string>
#include <vector>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

using TextureImages = testing::ImportFolder;

// The bitmap textures of the nodes' materials (multi materials: their slots), in order.
std::vector<BitmapTexture*> Textures(SceneNode& root) {
  std::vector<BitmapTexture*> out;
  for (int i = 0; i < root.childCount(); ++i) {
    auto* material = root.child(i)->material();
    std::vector<Material*> all;
    if (auto* multi = dynamic_cast<MultiMaterial*>(material))
      for (auto& slot : multi->slots) all.push_back(slot.get());
    else
      all.push_back(material);
    for (Material* m : all)
      if (auto* standard = dynamic_cast<StdMaterial*>(m))
        out.push_back(dynamic_cast<BitmapTexture*>(standard->diffuse.get()));
  }
  return out;
}

std::string Node(const std::string& name, const std::string& image) {
  return R"({"name": ")" + name + R"(", "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]},)"
         R"( "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": ")" + image + R"("}}})";
}

// Three textures naming one file three ways (and a model file naming it a fourth) share
// one decoded image; a missing file is looked for and reported once.
TEST_F(TextureImages, EveryReferenceToAFileSharesOneDecode) {
  WritePng("maps/wood.png", 8, 4);
  Write("maps/model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl wood\nf 1/1 2/2 3/3\n");
  Write("maps/model.mtl", "newmtl wood\nmap_Kd WOOD.PNG\n");
  const std::string scene = Write(
      "scene.json", "{\"nodes\": [" + Node("A", "maps/wood.png") + ", " + Node("B", "./maps/../maps/wood.png") + ", " +
                        Node("C", "MAPS\\\\Wood.png") + R"(, {"name": "D", "model": "maps/model.obj"}, )" +
                        Node("E", "gone.png") + ", " + Node("F", "gone.png") + "]}");
  SceneNode root("root");
  ImportReport report;
  std::string error;
  ASSERT_TRUE(LoadScene(scene, root, &report, &error)) << error;
  const std::vector<BitmapTexture*> textures = Textures(root);
  ASSERT_EQ(textures.size(), 6u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(textures[i], nullptr);
    ASSERT_NE(textures[i]->bitmap(), nullptr) << i;
    EXPECT_EQ(textures[i]->bitmap(), textures[0]->bitmap()) << i;
  }
  EXPECT_EQ(textures[0]->bitmap()->Width(), 8);
  EXPECT_EQ(report.missingImages, 2);
  EXPECT_EQ(report.warnings.size(), 1u);

  // Outside a load each texture has its own image, as before.
  SceneNode other("root");
  ImportReport second;
  ASSERT_TRUE(LoadScene(scene, other, &second, &error)) << error;
  EXPECT_NE(Textures(other)[0]->bitmap(), textures[0]->bitmap());
}

// Where images are found: the naming file's folder first, then each --texture-dir folder in
// order; a confined search reads only below the scene's folder and those folders, and says
// why it refused one (a path outside, a symbolic link leading out).
TEST_F(TextureImages, TextureFoldersAndConfinement) {
  WritePng("scene/near.png", 1, 1);
  WritePng("shared/far.png", 2, 1);
  WritePng("shared/near.png", 3, 1);
  WritePng("secret/key.png", 4, 1);
  std::filesystem::create_symlink(folder_ / "secret" / "key.png", folder_ / "scene" / "link.png");
  const std::string scene = Write(
      "scene/scene.json", "{\"nodes\": [" + Node("A", "near.png") + ", " + Node("B", "far.png") + ", " +
                              Node("C", "../secret/key.png") + ", " + Node("D", Path("secret/key.png")) + ", " +
                              Node("E", "link.png") + "]}");
  struct Case {
    std::vector<std::string> folders;
    bool confine;
    std::vector<int> widths;  // of A..E; 0: no image
  };
  const std::string shared = Path("shared");
  const std::vector<Case> cases = {
      {{}, false, {1, 0, 4, 4, 4}},
      {{shared}, false, {1, 2, 4, 4, 4}},
      {{shared}, true, {1, 2, 0, 0, 0}},
      {{Path("secret"), shared}, true, {1, 2, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.folders) + (c.confine ? " confined" : ""));
    SceneNode root("root");
    ImportReport report;
    std::string error;
    ASSERT_TRUE(LoadScene(scene, root, &report, &error, TextureSearch{c.folders, c.confine})) << error;
    std::vector<int> widths;
    for (BitmapTexture* t : Textures(root)) widths.push_back(t && t->bitmap() ? t->bitmap()->Width() : 0);
    EXPECT_EQ(widths, c.widths);
    for (const std::string& w : report.warnings) {
      if (c.confine && w.find("key.png") != std::string::npos) {
        EXPECT_NE(w.find("is outside the scene's folder and the texture folders (--confine)"), std::string::npos) << w;
      }
    }
  }
}

}  // namespace
}  // namespace standalone

namespace standalone {
namespace {

// A texture large enough to be copied into its bitmap band by band (the decoded pages
// handed back as it goes) arrives whole: every pixel as written, the last band included.
TEST_F(TextureImages, ALargeImageArrivesWholeInItsBitmap) {
  const int w = 2048, h = 1100;  // 2.2 million pixels: two full bands and a part
  std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = BMM_Color_64{static_cast<WORD>(i), static_cast<WORD>(i >> 16), static_cast<WORD>(i * 7), 0xFFFF};
  std::string error;
  ASSERT_TRUE(WriteImageFile(Path("large.png"), "png", pixels.data(), w, h, WriteOptions{}, &error)) << error;
  std::shared_ptr<MemoryBitmap> bitmap = LoadSharedTextureImage(Path("large.png"), &error);
  ASSERT_TRUE(bitmap) << error;
  ASSERT_EQ(bitmap->Width(), w);
  ASSERT_EQ(bitmap->Height(), h);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) wrong += !(bitmap->pixels()[i] == pixels[i]);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace standalone
