// maploom studio --texture-dir: the studio looks for texture images where the command line
// does, so a model whose image lies in another folder loads with it.
//
//   folder/scene/crate.obj, crate.mtl   (the MTL names crate.png)
//   folder/skins/crate.png
#include <gtest/gtest.h>

#include "standalone/studio/studio_test_support.h"

namespace standalone {
namespace {

class StudioTextureFolders : public StudioApi {
 protected:
  void SetUp() override {
    const fs::path models = fs::path(MAPLOOM_SOURCE_DIR) / "examples" / "models";
    const fs::path scene = fs::path(folder.path) / "scene", skins = fs::path(folder.path) / "skins";
    fs::create_directories(scene);
    fs::create_directories(skins);
    for (const char* name : {"crate.obj", "crate.mtl"}) fs::copy_file(models / name, scene / name);
    fs::copy_file(models / "crate.png", skins / "crate.png");
    scenePath = (scene / "crate.obj").string();
  }
  // The startup warnings of a studio on the scene with these texture folders.
  std::vector<std::string> StartupWarnings(const std::vector<std::string>& textureDirs) {
    StudioOptions o;
    o.scenePath = scenePath;
    o.scene.modulePath = MAPLOOM_MODULE_PATH;
    o.scene.textureDirs = textureDirs;
    o.startFolder = folder.path;
    o.noBrowser = true;
    studio = std::make_unique<Studio>(o);
    std::string error;
    EXPECT_TRUE(studio->Start(&error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", studio->port());
    client->set_read_timeout(20, 0);
    const json state = json::parse(client->Get("/api/state", Headers())->body);
    std::vector<std::string> out;
    for (const json& w : state["warnings"])
      if (w["kind"] == "startup") out.push_back(w["text"]);
    client.reset();
    studio->Stop();
    studio.reset();
    return out;
  }
};

TEST_F(StudioTextureFolders, TheImageIsFoundInTheGivenFolder) {
  const std::vector<std::string> without = StartupWarnings({});
  ASSERT_EQ(without.size(), 1u);
  EXPECT_NE(without[0].find("\"crate.png\" not found"), std::string::npos) << without[0];
  EXPECT_TRUE(StartupWarnings({folder.path + "/skins"}).empty());
}

}  // namespace
}  // namespace standalone
