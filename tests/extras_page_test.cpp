// The Extras page of the loaded module: opened and closed with the panel, its defaults and
// limits, its settings surviving close and reopen, its redraws, and the render with the page
// present and absent.
#include "extras/extras_controls.h"
#include "tests/module_fixture.h"

namespace module_test {
namespace {

// The Extras page's controls by the short names the tests use (numbers from extras/extras_controls.h).
constexpr int kExtrasTemplate = IDD_EXTRAS;
constexpr int kBakeMirrored = kBakeMirroredBox, kSubMaterialsByMatId = kSubMaterialsByMatIdBox,
              kTransparentBackground = kTransparentBackgroundBox, kFillMaterial = kFillMaterialBox,
              kFillIsland = kFillIslandBox, kFillCheck = kFillCheckBox, kAntialias = kAntialiasBox,
              kClipLines = kClipLinesBox;
constexpr int kPaddingEdit = ::kPaddingEdit, kPaddingSpinner = ::kPaddingSpinner,
              kFillOpacitySpinner = ::kFillOpacitySpinner, kLineWidthSpinner = ::kLineWidthSpinner;
// All eight check boxes, for sweeps over the whole page; a box missing here would escape the
// default and persistence checks.
constexpr int kBoxes[] = {kBakeMirrored, kSubMaterialsByMatId, kTransparentBackground, kFillMaterial,
                          kFillIsland, kFillCheck, kAntialias, kClipLines};

// The base fixture's Click, Spin and Enter search panel(), the main page; these helpers do the
// same on the Extras window.
class ExtrasPageTest : public ModuleTest {
 protected:
  // Searches the host's page list on each call instead of keeping a handle, so after a Close and
  // Open it finds the new window. Null means the page is not there.
  HWND Extras() {
    for (const auto& page : core.rollupPages())
      if (page.window && page.window->id == kExtrasTemplate) return page.window;
    return nullptr;
  }
  // A missing control is recorded as a failure but the null is still returned, so call this only
  // while the page is open.
  HWND__* ExtrasControl(int id) {
    HWND__* c = standalone::FindControl(Extras(), id);
    EXPECT_TRUE(c) << "no Extras control " << id;
    return c;
  }
  // A failed ASSERT here leaves only the helper; the calling test records the failure and goes on.
  void ClickExtras(int id) { ASSERT_TRUE(standalone::ClickControl(Extras(), id)) << id; }
  void SpinExtras(int id, int value) { ASSERT_TRUE(standalone::SpinnerChangedByUser(Extras(), id, value)); }
};

TEST_F(ExtrasPageTest, OpensAndClosesWithThePanelWithItsDefaultsAndLimits) {
  Open();
  ASSERT_TRUE(Extras());
  // back() also fixes the order: the Extras page is added after the main one.
  EXPECT_EQ(core.rollupPages().back().title, "Maploom Extras");
  for (int box : kBoxes) EXPECT_FALSE(ExtrasControl(box)->checked) << box;
  struct Spinner {
    int id, value, minimum, maximum;
  };
  for (const Spinner& s : {Spinner{kPaddingSpinner, 0, 0, 64}, Spinner{kFillOpacitySpinner, 50, 0, 100},
                           Spinner{kLineWidthSpinner, 1, 1, 16}}) {
    HWND__* c = ExtrasControl(s.id);
    EXPECT_EQ(c->value, s.value) << s.id;
    EXPECT_EQ(c->minimum, s.minimum) << s.id;
    EXPECT_EQ(c->maximum, s.maximum) << s.id;
    EXPECT_EQ(c->interfaces, 1) << s.id;
  }
  // Beyond the limits the spinner holds at them.
  SpinExtras(kPaddingSpinner, 65);
  EXPECT_EQ(ExtrasControl(kPaddingSpinner)->value, 64);
  // One below the minimum of 1, as 65 above is one past the maximum of 64.
  SpinExtras(kLineWidthSpinner, 0);
  EXPECT_EQ(ExtrasControl(kLineWidthSpinner)->value, 1);

  Close();
  EXPECT_TRUE(core.rollupPages().empty());
}

// No Reload between Close and Open: the settings live in the loaded module, and a fresh one would
// start from the defaults.
TEST_F(ExtrasPageTest, SettingsSurviveCloseAndReopen) {
  Open();
  for (int box : {kBakeMirrored, kTransparentBackground, kAntialias, kClipLines}) ClickExtras(box);
  ClickExtras(kFillIsland);
  // Spun to 16, then 12 typed in the edit field: the spinner must come back with 12, the later
  // value, which also proves that the edit field reaches the setting.
  SpinExtras(kPaddingSpinner, 16);
  ASSERT_TRUE(standalone::EditEnteredByUser(Extras(), kPaddingEdit, 12));
  SpinExtras(kFillOpacitySpinner, 75);
  SpinExtras(kLineWidthSpinner, 3);
  Close();
  Open();
  // Boxes that were not clicked are checked too, so a tick restored to the wrong box fails.
  for (int box : kBoxes)
    EXPECT_EQ(ExtrasControl(box)->checked,
              box == kBakeMirrored || box == kTransparentBackground || box == kAntialias || box == kClipLines ||
                  box == kFillIsland)
        << box;
  EXPECT_EQ(ExtrasControl(kPaddingSpinner)->value, 12);
  EXPECT_EQ(ExtrasControl(kFillOpacitySpinner)->value, 75);
  EXPECT_EQ(ExtrasControl(kLineWidthSpinner)->value, 3);
}

// The three fill boxes are one choice: ticking one clears the others; clearing it turns the
// fill off.
TEST_F(ExtrasPageTest, FillBoxesAreOneChoice) {
  Open();
  ClickExtras(kFillMaterial);
  ClickExtras(kFillCheck);
  EXPECT_FALSE(ExtrasControl(kFillMaterial)->checked);
  EXPECT_TRUE(ExtrasControl(kFillCheck)->checked);
  // The second click on the ticked box leaves none chosen. Reopening then shows that the stored
  // choice is off, not just the boxes on screen.
  ClickExtras(kFillCheck);
  Close();
  Open();
  for (int box : {kFillMaterial, kFillIsland, kFillCheck}) EXPECT_FALSE(ExtrasControl(box)->checked) << box;
}

TEST_F(ExtrasPageTest, ChangesRedrawOnlyWhileTheImageWindowIsOpen) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  MemoryBitmap* image = Image();
  // Counted after the pick, so the drawing done by the pick itself stays out of the difference.
  const int refreshes = image->refreshCount();
  ClickExtras(kClipLines);
  SpinExtras(kLineWidthSpinner, 2);
  // One redraw for the click and one for the spin.
  EXPECT_EQ(image->refreshCount(), refreshes + 2);
  image->CloseWindowByUser();
  ClickExtras(kClipLines);
  // The single image is the one from the pick: with the window closed, a change neither creates
  // another nor refreshes this one.
  EXPECT_EQ(ImagesCreated(), 1);
  EXPECT_EQ(image->refreshCount(), refreshes + 2);
}

// A core that shows only the main page: the Extras page is refused, as by a host that has no
// room for it.
class MainPageOnlyCore final : public Interface {
 public:
  // Keeps only a reference, so the core must outlive this object.
  explicit MainPageOnlyCore(standalone::Core& core) : core_(core) {}
  TimeValue GetTime() override { return core_.GetTime(); }
  HWND GetMAXHWnd() override { return core_.GetMAXHWnd(); }
  INode* GetRootNode() override { return core_.GetRootNode(); }
  void SetPickMode(PickModeCallback* mode) override { core_.SetPickMode(mode); }
  void ClearPickMode() override { core_.ClearPickMode(); }
  INode* PickNode(HWND hwnd, IPoint2 p, PickNodeCallback* filter) override { return core_.PickNode(hwnd, p, filter); }
  HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title, LPARAM param, DWORD flags,
                     int category) override {
    // Refused before the real core hears of it, so its page list holds the main page alone.
    if (dialogId == kExtrasTemplate) return nullptr;
    return page = core_.AddRollupPage(module, dialogId, proc, title, param, flags, category);
  }
  void DeleteRollupPage(HWND window) override { core_.DeleteRollupPage(window); }
  // The last page let through, which is the main one here. Deleting the page does not reset it.
  HWND page = nullptr;

 private:
  standalone::Core& core_;
};

// The same scenes rendered with the Extras page open at its defaults and with no Extras page
// at all give the same images, bit for bit: a wireframe with ticks and a bake of projections
// whose layout has a mirrored face.
TEST_F(ExtrasPageTest, PagePresentOrAbsentDrawsTheSameImages) {
  struct Scene {
    const char* name;
    bool textured;
  };
  for (const Scene& s : {Scene{"wireframe and ticks", false}, Scene{"projection bake", true}}) {
    // Indexed by `present`: 0 without the Extras page, 1 with it.
    std::vector<BMM_Color_64> images[2];
    for (int present = 0; present < 2; ++present) {
      // A new module for each pass, because the clicks below toggle boxes: a tick kept from the
      // pass before would be turned off instead of on.
      Reload();
      while (core.root().childCount() > 0) core.root().Detach(core.root().child(0));
      SceneNode* node = AddTriangleNode("Tri", 0);
      Mesh& mesh = Geom(node)->mesh();
      mesh.vertSel().Set(1);
      // Swapping two map vertices reverses the triangle's winding in UV space: (0.25, 0.25),
      // (0.75, 0.25), (0.25, 0.75) has signed area 0.125, and after the swap -0.125.
      if (s.textured) {
        // A mirrored second face, and six projections of two colours.
        std::swap(mesh.mapFaces(1)[0].t[1], mesh.mapFaces(1)[0].t[2]);
        auto multi = std::make_shared<standalone::MultiMaterial>();
        multi->slots.resize(7);
        // n is the one-based slot number: n = 2 fills slots[1] and n = 7 fills slots[6], while
        // slots[0] stays empty.
        for (int n = 2; n <= 7; ++n) {
          auto texture = std::make_shared<standalone::BitmapTexture>();
          MemoryBitmap* photo = MemoryBitmap::Create(2, 2);
          // Red tells the textures apart and green the pixels within one: for n = 2 red is 0x2000
          // and green runs 0, 0x100, 0x200, 0x300.
          for (int i = 0; i < 4; ++i) photo->pixels()[i] = {static_cast<WORD>(n * 0x1000), static_cast<WORD>(i * 0x100), 0, 0};
          texture->SetBitmap(photo);
          auto sub = std::make_shared<standalone::StdMaterial>();
          sub->diffuse = texture;
          multi->slots[static_cast<std::size_t>(n - 1)] = sub;
        }
        node->SetMaterial(multi);
      }
      HWND panelPage = nullptr;
      MainPageOnlyCore mainOnly(core);
      UtilityObj* utility = nullptr;
      if (present) {
        panelPage = Open();
        ASSERT_TRUE(Extras());
      } else {
        // Open() always hands over the fixture's core, so this pass creates the utility itself and
        // gives it the refusing interface.
        utility = static_cast<UtilityObj*>(module->classDesc()->Create(FALSE));
        utility->BeginEdit(&mainOnly, nullptr);
        panelPage = mainOnly.page;
        // Proves that the page really is absent; otherwise both passes would draw under the same
        // conditions.
        ASSERT_EQ(core.rollupPages().size(), 1u);
      }
      ASSERT_TRUE(standalone::ClickControl(panelPage, kUseTickMarks));
      if (s.textured) {
        ASSERT_TRUE(standalone::ClickControl(panelPage, kOverlayWireframe));
      }
      // PickByClick would look in panel(), so the button is clicked on panelPage. The viewport
      // click works in both passes because mainOnly forwards the pick mode to the same core.
      ASSERT_TRUE(standalone::ClickControl(panelPage, kPickObject));
      ASSERT_TRUE(core.ClickViewport(core.ScreenPointOf(node)));
      ASSERT_TRUE(Image());
      // Copied out, because the module frees its image when the next pass reloads it.
      images[present].assign(Image()->pixels(), Image()->pixels() + Image()->Width() * Image()->Height());
      if (present) Close();
      else utility->EndEdit(&mainOnly, nullptr);
    }
    EXPECT_EQ(images[0], images[1]) << s.name;
    // Two blank images would also be equal; green open-edge pixels show that something was drawn.
    // Image() is still the one from the last pass, as closing the panel does not unload the
    // module.
    EXPECT_GT(CountPixels(Image(), kGreenOpenEdge), 0) << s.name;
  }
  while (core.root().childCount() > 0) core.root().Detach(core.root().child(0));
}

}  // namespace
}  // namespace module_test
