// The command line's pick draws next to nothing — no texture search, no bake, no lines —
// and Save Image still writes exactly the picture of a plain pick; and a render's messages
// stay as they were, each box shown once where the pick used to show it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "extras/passes/face_fill_mode.h"
#include "panel/panel_controls.h"
#include "standalone/cli/commands.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/headless_pick.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/render_checks.h"
#include "standalone/cli/test_process.h"
#include "standalone/import/load_scene.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/front_end.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

namespace fs = std::filesystem;
using HeadlessPickTest = testing::MaploomFolder;

std::string ModulePath() { return (fs::path(MAPLOOM_BINARY).parent_path() / "MAPLOOM.dlu").string(); }

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A quad of two faces (material IDs 0 and 1), vertices 0 and 2 selected, textured with the
// checker through channel 1:
//
//   v 0.9  3 +-----+ 2        face 0: 0 1 2 (ID 0)
//            | 1 / |          face 1: 0 2 3 (ID 1)
//            |  / 0|
//   v 0.1  0 +-----+ 1
//          u 0.1   u 0.9
fs::path WriteQuadScene(const fs::path& dir) {
  fs::copy_file(fs::path(MAPLOOM_SOURCE_DIR) / "examples/photos/checker.png", dir / "checker.png");
  WriteFile(dir / "quad.json", R"({"nodes": [{"name": "Quad",
    "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]],
             "faces": [[0,1,2], {"v": [0,2,3], "edges": [1,1,0], "matId": 1}],
             "channels": {"1": {"verts": [[0.1,0.1],[0.9,0.1],[0.9,0.9],[0.1,0.9]], "faces": [[0,1,2],[0,2,3]]}}},
    "selection": [0, 2],
    "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "checker.png", "channel": 1}}}]})");
  return dir / "quad.json";
}

struct Pictures {
  std::vector<BMM_Color_64> picked, saved;
  int width = 0, height = 0;
  bool restored = false;
  std::string error;
};

// One pick and one Save Image of the scene's node on a freshly loaded module, with the
// panel (and Extras page) set by `options`; through HeadlessPick when `headless`. The
// pictures are the image window's after the pick and the file's at the save.
Pictures PickAndSave(const fs::path& scene, const RenderOptions& options, bool headless) {
  Pictures result;
  ResetHostState();
  Core core;
  SetCore(&core);
  ImportReport report;
  std::unique_ptr<PluginModule> module;
  Bitmap* shown = nullptr;
  Script().onImageWindow = [&](Bitmap* bitmap, ImageWindowEvent event) {
    if (event == ImageWindowEvent::Shown) {
      shown = bitmap;
      auto* image = static_cast<MemoryBitmap*>(bitmap);
      result.picked.assign(image->pixels(), image->pixels() + std::size_t(image->Width()) * image->Height());
      result.width = image->Width();
      result.height = image->Height();
    }
    if (event == ImageWindowEvent::Closed || event == ImageWindowEvent::Deleted) shown = bitmap == shown ? nullptr : shown;
  };
  Script().selectOutputFile = [&](BitmapInfo& info, const std::string&) {
    info.SetName((scene.parent_path() / "saved.png").string().c_str());
    return true;
  };
  Script().onImageWrite = [&](const BMM_Color_64* pixels, int width, int height) {
    result.saved.assign(pixels, pixels + std::size_t(width) * height);
  };
  HWND panel = nullptr;
  SceneNode* node = nullptr;
  if (LoadScene(scene.string(), core.root(), &report, &result.error) &&
      (module = PluginModule::Load(ModulePath(), &result.error)) &&
      (panel = module->OpenUtility(core, &result.error)) && (node = core.root().FindByName("Quad")) &&
      ApplyPanelOptions(panel, options, &result.error) &&
      ApplyExtrasOptions(core, node, options.extras, &result.error)) {
    HeadlessPick pick;
    if (headless) pick.Before(panel);
    ClickControl(panel, kPickObjectButton);
    const bool picked = core.PickNode(node);
    result.restored = !headless || pick.After(panel, [&] { if (shown) shown->UnDisplay(); }, &result.error);
    if (picked) ClickControl(panel, kSaveImageButton);
    else result.error = "not picked";
  }
  if (module) module->CloseUtility();
  module.reset();
  SetCore(nullptr);
  ResetHostState();
  return result;
}

// Every setting that changes what the pick would draw: the bake (plain, under the wireframe,
// merged by the spline), the wireframe with and without the material filter, the ticks, and
// the Extras' fill, padding, transparent background and wide anti-aliased strokes.
TEST_F(HeadlessPickTest, ThePickDrawsNothingAndTheSavedPictureIsThePlainPicksOne) {
  const fs::path scene = WriteQuadScene(dir);
  struct Case {
    const char* name;
    std::function<void(RenderOptions&)> set;
    bool extras = false;
  };
  const Case cases[] = {
      {"bake", [](RenderOptions& o) { o.overlayWireframe = false; }},
      {"bake, wireframe, ticks", [](RenderOptions& o) { o.overlayWireframe = true, o.tickMarks = true; }},
      {"bake merged by the spline", [](RenderOptions& o) { o.overlayWireframe = true, o.splineBlending = true; }},
      {"wireframe", [](RenderOptions& o) { o.textureMapTriangles = false, o.drawAllEdges = true, o.tickMarks = true; }},
      {"wireframe of material 2",
       [](RenderOptions& o) { o.textureMapTriangles = false, o.useMatId = true, o.matId = 2, o.tickMarks = true; }},
      {"wireframe of material 0, which no face has",
       [](RenderOptions& o) { o.textureMapTriangles = false, o.useMatId = true, o.matId = 0; }},
      {"check fill", [](RenderOptions& o) { o.textureMapTriangles = false, o.extras.given["fill"] = int(FaceFillMode::Check); }, true},
      {"padded bake on transparent",
       [](RenderOptions& o) { o.extras.given["padding"] = 3, o.extras.given["transparent-background"] = 1; }, true},
      {"wide anti-aliased strokes",
       [](RenderOptions& o) {
         o.overlayWireframe = true, o.extras.given["line-width"] = 3, o.extras.given["antialias"] = 1;
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.extras && !MAPLOOM_WITH_EXTRAS) continue;
    RenderOptions options;
    options.width = 96;
    options.height = 64;
    c.set(options);
    const Pictures plain = PickAndSave(scene, options, false);
    const Pictures headless = PickAndSave(scene, options, true);
    ASSERT_EQ(plain.error, "") << c.name;
    ASSERT_EQ(headless.error, "") << c.name;
    EXPECT_TRUE(headless.restored) << c.name;
    ASSERT_EQ(headless.picked.size(), 96u * 64u) << c.name;
    EXPECT_TRUE(NothingDrawn(headless.picked.data(), headless.width, headless.height)) << c.name;
    if (c.name != std::string("wireframe of material 0, which no face has")) {
      EXPECT_FALSE(NothingDrawn(plain.picked.data(), plain.width, plain.height)) << c.name << ": the plain pick draws";
      EXPECT_FALSE(NothingDrawn(plain.saved.data(), 96, 64)) << c.name;
    }
    ASSERT_EQ(headless.saved.size(), 96u * 64u) << c.name;
    EXPECT_TRUE(headless.saved == plain.saved) << c.name << ": the saved picture differs";
  }
}

// The plug-in's texture search shows "Map Channel Warning!" each time it runs: once per image
// now (the pick showed it too), and no more between the tiles of --tiles udim (ticking the
// texture box again after a pick would search again if the pick's window stayed open);
// printed once as before, and counted once by --strict. The fixture, a triangle in tile
// 1001 and one in 1002, their texture on channel 3, which the mesh lacks:
//
//   v 0.4 +            +
//         |`.          |`.
//   v 0.1 +--+         +--+
//       u 0.1 0.4    u 1.1 1.4
TEST_F(HeadlessPickTest, TheTextureSearchRunsOnlyForSaveImageAndItsWarningIsPrintedOnce) {
  fs::copy_file(fs::path(MAPLOOM_SOURCE_DIR) / "examples/photos/checker.png", dir / "a.png");
  WriteFile(dir / "off.json", R"({"nodes": [{"name": "Tri",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0],[2,0,0],[3,0,0],[2,1,0]], "faces": [[0,1,2],[3,4,5]],
               "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4],[1.1,0.1],[1.4,0.1],[1.1,0.4]],
                                  "faces": [[0,1,2],[3,4,5]]}}},
      "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "a.png", "channel": 3}}}]})");
  const std::string box = "Map Channel Warning!: There are no faces with map channel 3. Ignoring texture map.";
  const std::string folded =
      "maploom: warning: 1 of 2 faces of node \"Tri\" lie outside the 0..1 tile (u from 0.1 to 1.4, v from 0.1 to "
      "0.4): the image shows them folded into it; --tiles udim draws each tile in its own image\n";
  struct Case {
    bool tiles, strict;
    int status;
    std::string err;
    int searches;  // images saved
  };
  const Case cases[] = {
      {false, false, 0, folded + box + "\n", 1},
      {false, true, 3, folded + box + "\nmaploom: --strict: 2 warnings; no image written\n", 1},
      {true, false, 0, box + "\n", 2},
      {true, true, 3, box + "\nmaploom: --strict: 1 warning; no image written\n", 2},
  };
  for (const Case& c : cases) {
    if (c.tiles && !MAPLOOM_WITH_EXTRAS) continue;  // tiles draw in the Extras' clip mode
    RenderOptions options;
    options.scenePath = (dir / "off.json").string();
    options.outputPath = (dir / "out" / (c.tiles ? "{udim}.png" : "x.png")).string();
    options.tiles = c.tiles ? TileMode::Udim : TileMode::None;
    options.width = 32;
    options.height = 32;
    options.strict = c.strict;
    options.scene.modulePath = ModulePath();
    options.importInProcess = true;
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    ::testing::internal::CaptureStderr();
    const int status = RenderScene(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(err, c.err);
    int shown = 0;
    for (const MessageBoxRecord& b : Host().messageBoxes) shown += b.caption == "Map Channel Warning!";
    EXPECT_EQ(shown, c.searches) << "the texture search ran " << shown << " times";
    EXPECT_EQ(testing::FolderNames(dir / "out").size(), c.strict ? 0u : std::size_t(c.searches)) << err;
    ResetHostState();
  }
}

}  // namespace
}  // namespace standalone
