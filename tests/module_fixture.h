// The fixture of the module tests: a fresh host (state, core, scene) and a freshly loaded
// MAPLOOM.dlu for every test, with the helpers a test needs to act as the user would and
// to look at what the module made. Everything reaches the module through the host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/controls.h"
#include "panel/panel_controls.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/scene.h"
#include "standalone/runtime/window.h"

// Pixels print as their four channels in failure messages.
inline void PrintTo(const BMM_Color_64& c, std::ostream* os) {
  *os << "{" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << "}";
}

namespace module_test {

using standalone::GeomObject;
using standalone::MemoryBitmap;
using standalone::SceneNode;

// Panel controls, by the short names the tests use (the numbers are panel/panel_controls.h's).
constexpr int kPickObject = kPickObjectButton, kSaveImage = kSaveImageButton, kHelp = kHelpButton;
constexpr int kUseMatId = kUseMatIdBox, kDrawAllEdges = kDrawAllEdgesBox, kMarkOpenEdges = kMarkOpenEdgesBox,
              kUseTickMarks = kUseTickMarksBox, kTextureMapTriangles = kTextureMapTrianglesBox,
              kOverlayWireframe = kOverlayWireframeBox, kSplineBlending = kSplineBlendingBox;
constexpr int kWidthEdit = ::kWidthEdit, kHeightEdit = ::kHeightEdit, kMatIdEdit = ::kMatIdEdit,
              kChannelEdit = ::kChannelEdit;
constexpr int kWidthSpinner = ::kWidthSpinner, kHeightSpinner = ::kHeightSpinner, kMatIdSpinner = ::kMatIdSpinner,
              kChannelSpinner = ::kChannelSpinner;
constexpr int kBackgroundSwatch = ::kBackgroundSwatch, kLineSwatch = ::kLineSwatch, kTickSwatch = ::kTickSwatch,
              kOpenEdgeSwatch = ::kOpenEdgeSwatch;

// Default drawing colours as the image holds them (16-bit channels, byte x 256).
constexpr BMM_Color_64 kBlackBackground{0, 0, 0, 0};
constexpr BMM_Color_64 kGreenOpenEdge{0, 0xFF00, 0, 0xFFFF};

// A bitmap manager in front of the host's own that remembers every bitmap the module has
// it create, so tests can look at the module's output image.
class RecordingManager final : public BitmapManager {
 public:
  Bitmap* Create(BitmapInfo* info) override {
    Bitmap* b = standalone::Bitmaps().Create(info);
    if (b) created.push_back(static_cast<MemoryBitmap*>(b));
    return b;
  }
  BOOL SelectFileOutput(BitmapInfo* info, HWND owner, const char* title, int flag) override {
    ++fileDialogs;
    return standalone::Bitmaps().SelectFileOutput(info, owner, title, flag);
  }
  std::vector<MemoryBitmap*> created;
  int fileDialogs = 0;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standalone::ResetHostState();
    // Nothing a test does may start a program.
    standalone::Script().openDocument = [](const standalone::ShellRecord&) { return true; };
    savedManager_ = TheManager;
    TheManager = &manager;
    standalone::SetCore(&core);
    liveBitmapsAtStart = MemoryBitmap::LiveCount();
    Load();
  }

  void TearDown() override {
    module.reset();
    standalone::SetCore(nullptr);
    TheManager = savedManager_;
    EXPECT_EQ(MemoryBitmap::LiveCount(), liveBitmapsAtStart) << "the module left bitmaps behind";
  }

  void Load() {
    std::string error;
    module = standalone::PluginModule::Load(MAPLOOM_MODULE_PATH, &error);
    ASSERT_TRUE(module) << error;
  }

  // A fresh module: everything the old one kept for its lifetime is gone.
  void Reload() {
    module.reset();
    Load();
  }

  HWND Open() {
    std::string error;
    HWND panel = module->OpenUtility(core, &error);
    EXPECT_TRUE(panel) << error;
    return panel;
  }
  void Close() { module->CloseUtility(); }

  HWND panel() { return module->panel(); }
  HWND__* Control(int id) {
    HWND__* c = standalone::FindControl(panel(), id);
    EXPECT_TRUE(c) << "no control " << id;
    return c;
  }
  bool Checked(int id) { return Control(id)->checked; }
  bool Enabled(int id) { return Control(id)->enabled; }
  void Click(int id) {
    ASSERT_TRUE(standalone::ClickControl(panel(), id)) << "control " << id << " cannot be clicked";
  }
  void SetBox(int id, bool on) {
    if (Checked(id) != on) Click(id);
  }
  void Spin(int id, int value) { ASSERT_TRUE(standalone::SpinnerChangedByUser(panel(), id, value)); }
  void Enter(int editId, int value) { ASSERT_TRUE(standalone::EditEnteredByUser(panel(), editId, value)); }
  void PickColor(int id, COLORREF c) { ASSERT_TRUE(standalone::SwatchChangedByUser(panel(), id, c)); }

  // A one-triangle mesh node; every edge is open. UVs (0.25, 0.25), (0.75, 0.25), (0.25, 0.75)
  // on channel 1. Placed at x offset so that nodes sit apart in the viewport.
  SceneNode* AddTriangleNode(const std::string& name, float x) {
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setVert(0, {x, 0, 0});
    mesh.setVert(1, {x + 1, 0, 0});
    mesh.setVert(2, {x, 1, 0});
    mesh.setNumFaces(1);
    mesh.faces()[0].v[0] = 0;
    mesh.faces()[0].v[1] = 1;
    mesh.faces()[0].v[2] = 2;
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 3);
    mesh.mapVerts(1)[0] = {0.25f, 0.25f, 0};
    mesh.mapVerts(1)[1] = {0.75f, 0.25f, 0};
    mesh.mapVerts(1)[2] = {0.25f, 0.75f, 0};
    mesh.mapFaces(1)[0].t[0] = 0;
    mesh.mapFaces(1)[0].t[1] = 1;
    mesh.mapFaces(1)[0].t[2] = 2;
    return standalone::AddMeshNode(core.root(), name, std::move(mesh));
  }
  static GeomObject* Geom(SceneNode* node) { return static_cast<GeomObject*>(node->object()); }

  // Pick Object, then a click on the node in the viewport.
  bool PickByClick(SceneNode* node) {
    Click(kPickObject);
    return core.ClickViewport(core.ScreenPointOf(node));
  }

  // The module's current output image: the last one it had created. Valid until the
  // module frees it (a size change, an unload).
  MemoryBitmap* Image() { return manager.created.empty() ? nullptr : manager.created.back(); }
  int ImagesCreated() const { return static_cast<int>(manager.created.size()); }

  static int CountPixels(MemoryBitmap* image, BMM_Color_64 colour) {
    int n = 0;
    for (int y = 0; y < image->Height(); ++y)
      for (int x = 0; x < image->Width(); ++x) n += image->At(x, y) == colour;
    return n;
  }

  standalone::Core core;  // declared before the module: the module goes first
  RecordingManager manager;
  std::unique_ptr<standalone::PluginModule> module;
  int liveBitmapsAtStart = 0;

 private:
  BitmapManager* savedManager_ = nullptr;
};

}  // namespace module_test
