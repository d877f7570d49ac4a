// What the command line says of the module's defaults is what a freshly loaded module
// shows: the main page's spinners, boxes and colour swatches at kPanelDefaults, and each Extras option's
// control at the default and within the limits of its row of the option table.
#include <gtest/gtest.h>

#include <filesystem>

#include "extras/extras_controls.h"
#include "panel/panel_controls.h"
#include "standalone/cli/extras_option_table.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/render_options.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Loads the built plug-in into a freshly reset host for each test, opens its utility panel, and
// compares the controls with the values the command line states. SetUp leaves core, module and
// panel ready; the tests then look controls up by id, on the panel or on the Extras page, and read
// their fields without operating any, so they see the state right after loading. A fatal check in
// SetUp keeps the test body from running, so the bodies use panel without testing it again.
class FreshModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostState();
    SetCore(&core);
    std::string error;
    // The module is expected in the folder of the command line's binary: for /b/maploom the path
    // is /b/MAPLOOM.dlu.
    const std::string path = (std::filesystem::path(MAPLOOM_BINARY).parent_path() / "MAPLOOM.dlu").string();
    module = PluginModule::Load(path, &error);
    ASSERT_TRUE(module) << error;
    panel = module->OpenUtility(core, &error);
    ASSERT_TRUE(panel) << error;
  }
  void TearDown() override {
    // gtest calls TearDown even after a failed SetUp, so module may be null here. The utility is
    // closed while its module is still loaded, and the core is withdrawn last, before the fixture
    // that owns it is destroyed.
    if (module) module->CloseUtility();
    module.reset();
    SetCore(nullptr);
    ResetHostState();
  }
  Core core;
  std::unique_ptr<PluginModule> module;
  HWND panel = nullptr;
};

TEST_F(FreshModule, ThePanelShowsTheDefaultsTheHelpStates) {
  const PanelSettings& d = kPanelDefaults;
  const std::pair<int, int> spinners[] = {
      {kWidthSpinner, d.width}, {kHeightSpinner, d.height}, {kChannelSpinner, d.channel}, {kMatIdSpinner, d.matId}};
  for (const auto& [id, value] : spinners) {
    HWND__* spinner = FindControl(panel, id);
    // A missing control ends the test because the next line reads through the pointer; a wrong
    // value is only recorded, so one run shows every mismatch.
    ASSERT_NE(spinner, nullptr) << id;
    EXPECT_EQ(spinner->value, value) << id;
  }
  // Use Mat ID shows ticked while texture map triangles are drawn, whatever its setting.
  const std::pair<int, bool> boxes[] = {
      {kUseMatIdBox, d.useMatId || d.textureMapTriangles}, {kDrawAllEdgesBox, d.drawAllEdges},
      {kMarkOpenEdgesBox, d.markOpenEdges}, {kUseTickMarksBox, d.tickMarks},
      {kTextureMapTrianglesBox, d.textureMapTriangles}, {kOverlayWireframeBox, d.overlayWireframe},
      {kSplineBlendingBox, d.splineBlending}};
  for (const auto& [id, on] : boxes) {
    HWND__* box = FindControl(panel, id);
    ASSERT_NE(box, nullptr) << id;
    EXPECT_EQ(box->checked, on) << id;
  }
  const std::pair<int, COLORREF> swatches[] = {{kBackgroundSwatch, d.background.value},
                                               {kLineSwatch, d.line.value},
                                               {kTickSwatch, d.tick.value},
                                               {kOpenEdgeSwatch, d.openEdge.value}};
  for (const auto& [id, color] : swatches) {
    HWND__* swatch = FindControl(panel, id);
    ASSERT_NE(swatch, nullptr) << id;
    EXPECT_EQ(swatch->color, color) << id;
  }
}

TEST_F(FreshModule, TheExtrasPageShowsTheOptionTablesDefaultsAndLimits) {
  HWND page = FindExtrasPage(core);
  if (!page) GTEST_SKIP() << "the module of this build has no Extras page";
  for (const ExtrasOption& o : ExtrasOptionTable()) {
    // Names the option in the failures below, several of which carry no text of their own.
    SCOPED_TRACE(o.flag);
    if (o.kind == ExtrasKind::Spinner) {
      HWND__* spinner = FindControl(page, o.control);
      ASSERT_NE(spinner, nullptr);
      EXPECT_EQ(spinner->value, o.pluginDefault);
      EXPECT_EQ(spinner->minimum, o.minimum);
      EXPECT_EQ(spinner->maximum, o.maximum);
    }
    // A Words option may have a box of its own, ticked for any default but 0; with control 0 it
    // has none and is checked through its words alone.
    if (o.kind == ExtrasKind::Box || (o.kind == ExtrasKind::Words && o.control)) {
      HWND__* box = FindControl(page, o.control);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->checked, o.pluginDefault != 0);
    }
    // Of the words that have a box, only the one whose value is the default may be ticked: with
    // default 1, the box for 1 is on and the box for 2 is off.
    for (const ExtrasWord& w : o.words)
      if (w.box) {
        HWND__* box = FindControl(page, w.box);
        ASSERT_NE(box, nullptr) << w.word;
        EXPECT_EQ(box->checked, w.value == o.pluginDefault) << w.word;
      }
  }
}

}  // namespace
}  // namespace standalone
