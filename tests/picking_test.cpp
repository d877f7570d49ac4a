// Picking through the host's pick mode: the filter, what a pick draws, the 16-bit image
// size, the pick mode ended with the panel, and a picked node that is deleted.
#include <functional>

#include "module_fixture.h"

namespace module_test {
namespace {

using PickingTest = ModuleTest;

TEST_F(PickingTest, PickModeDrawsAndShowsTheNode) {
  SceneNode* node = AddTriangleNode("Triangle", 0);
  Open();
  Click(kPickObject);
  EXPECT_EQ(core.pickMode() != nullptr, true);
  EXPECT_TRUE(Control(kPickObject)->pressed);

  // A click on empty viewport space picks nothing and the mode stays.
  EXPECT_FALSE(core.ClickViewport({2, 2}));
  EXPECT_TRUE(core.pickMode());
  EXPECT_EQ(ImagesCreated(), 0);

  ASSERT_TRUE(core.ClickViewport(core.ScreenPointOf(node)));
  EXPECT_FALSE(core.pickMode()) << "a successful pick ends the mode";
  EXPECT_FALSE(Control(kPickObject)->pressed);
  EXPECT_EQ(Control(kPickObject)->text, "Triangle");
  ASSERT_EQ(ImagesCreated(), 1);
  MemoryBitmap* image = Image();
  EXPECT_EQ(image->Width(), 640);
  EXPECT_EQ(image->Height(), 480);
  EXPECT_TRUE(image->WindowShown());
  EXPECT_EQ(image->displayCount(), 1);
  // No material: the plain wireframe, every edge of the lone triangle open.
  EXPECT_GT(CountPixels(image, kGreenOpenEdge), 0);
  EXPECT_EQ(CountPixels(image, kGreenOpenEdge) + CountPixels(image, kBlackBackground), 640 * 480);
}

// A shape that renders (as a spline with a renderable thickness does) but is no geometric
// object: only the filter's superclass test keeps it out.
class RenderableShape final : public standalone::SceneObject {
 public:
  SClass_ID SuperClassID() override { return 0x40; }
  BOOL IsRenderable() override { return TRUE; }
  Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override {
    needDelete = FALSE;
    return nullptr;
  }
};

TEST_F(PickingTest, FilterAdmitsOnlyRenderableGeometry) {
  SceneNode* camera = core.root().AddChild("Camera");
  camera->SetObject(std::make_shared<standalone::PlainObject>(standalone::CAMERA_CLASS_ID));
  SceneNode* hidden = AddTriangleNode("NotRenderable", 5);
  Geom(hidden)->SetRenderable(false);
  core.root().AddChild("Shape")->SetObject(std::make_shared<RenderableShape>());
  AddTriangleNode("Mesh", 10);
  Open();
  for (const char* name : {"Camera", "NotRenderable", "Shape"}) {
    SCOPED_TRACE(name);
    Click(kPickObject);
    EXPECT_FALSE(core.PickNodeByName(name));
    EXPECT_TRUE(core.pickMode()) << "a refused node leaves the mode active";
  }
  EXPECT_EQ(ImagesCreated(), 0);
  EXPECT_EQ(Control(kPickObject)->text, "Pick Object");
  EXPECT_TRUE(standalone::Host().assertions.empty());
  EXPECT_TRUE(core.PickNodeByName("Mesh"));
  EXPECT_EQ(Control(kPickObject)->text, "Mesh");
}

// A pick shows the image whether or not its window is open: a closed window comes back, an
// open one is shown again.
TEST_F(PickingTest, PickingAgainDrawsAgainAtTheSpinnersSize) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  for (bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "window closed by the user" : "window open");
    if (closeFirst) Image()->CloseWindowByUser();
    const int requests = Geom(node)->renderMeshRequests();
    const int displays = Image()->displayCount();
    ASSERT_TRUE(PickByClick(node));
    EXPECT_EQ(Geom(node)->renderMeshRequests(), requests + 2) << "edge table and render";
    EXPECT_TRUE(Image()->WindowShown());
    EXPECT_EQ(Image()->displayCount(), displays + 1);
    EXPECT_EQ(ImagesCreated(), 1);
  }
}

TEST_F(PickingTest, SizesAreHeldAsSixteenBitNumbers) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  // Set with no node picked: nothing happens until the pick, which uses the spinners.
  Spin(kWidthSpinner, 70000);
  Spin(kHeightSpinner, 65536 + 3);
  EXPECT_EQ(ImagesCreated(), 0);
  ASSERT_TRUE(PickByClick(node));
  EXPECT_EQ(Image()->Width(), 4464);
  EXPECT_EQ(Image()->Height(), 3);
}

TEST_F(PickingTest, ClosingThePanelEndsThePickMode) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  Click(kPickObject);
  ASSERT_TRUE(core.pickMode());
  Close();
  EXPECT_FALSE(core.pickMode());
  EXPECT_FALSE(core.ClickViewport(core.ScreenPointOf(node)));
  EXPECT_EQ(ImagesCreated(), 0);
  Open();
  EXPECT_FALSE(Control(kPickObject)->pressed);
  EXPECT_EQ(Control(kPickObject)->text, "Pick Object");
}

TEST_F(PickingTest, APickedNodeKeepsItsCaptionAcrossReopening) {
  SceneNode* node = AddTriangleNode("Kept", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  Close();
  EXPECT_TRUE(Image()->WindowShown()) << "closing the panel leaves the image window open";
  Open();
  EXPECT_EQ(Control(kPickObject)->text, "Kept");
}

// The node is deleted for real: every later user must find it gone without touching it.
TEST_F(PickingTest, ADeletedNodeIsForgottenEverywhere) {
  SceneNode* group = core.root().AddChild("Group");
  SceneNode* node = group->AddChild("Deep");
  node->SetObject(std::make_shared<GeomObject>(Geom(AddTriangleNode("Other", 10))->mesh()));
  Open();
  Click(kPickObject);
  ASSERT_TRUE(core.PickNodeByName("Deep"));
  ASSERT_EQ(ImagesCreated(), 1);
  MemoryBitmap* image = Image();
  const int refreshes = image->refreshCount();

  core.root().Detach(group).reset();  // node and its group are gone

  Spin(kChannelSpinner, 2);
  Enter(kChannelEdit, 1);
  Spin(kWidthSpinner, 800);
  Enter(kHeightEdit, 600);
  PickColor(kLineSwatch, 0x123456);
  EXPECT_EQ(ImagesCreated(), 1) << "no size change without a node";
  EXPECT_EQ(image->refreshCount(), refreshes) << "nothing drawn for a missing node";
  EXPECT_TRUE(standalone::Host().assertions.empty());

  Close();
  Open();
  EXPECT_EQ(Control(kPickObject)->text, "Pick Object");

  // The next pick works normally, at the spinners' size: the old image of the old size
  // makes way for it.
  Click(kPickObject);
  ASSERT_TRUE(core.PickNodeByName("Other"));
  EXPECT_EQ(Control(kPickObject)->text, "Other");
  ASSERT_EQ(ImagesCreated(), 2);
  EXPECT_EQ(Image()->Width(), 800);
  EXPECT_EQ(Image()->Height(), 600);
  EXPECT_TRUE(Image()->WindowShown());
  EXPECT_GT(CountPixels(Image(), kGreenOpenEdge), 0);
}

// Each user of the picked node meets the deleted node on its own, in a fresh module: in one
// sequence the first user clears the pick and the later ones never see the stale pointer.
// None may touch the node; none frees, redraws or hides the image left from it.
TEST_F(PickingTest, EachUserFindsTheDeletedNodeGoneOnItsOwn) {
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* caption;  // of Pick Object afterwards
  };
  const Case cases[] = {
      {"panel reopened",
       [&] {
         Close();
         Open();
       },
       "Pick Object"},
      {"width spinner", [&] { Spin(kWidthSpinner, 800); }, "Doomed"},
      {"height edit", [&] { Enter(kHeightEdit, 600); }, "Doomed"},
      {"channel spinner", [&] { Spin(kChannelSpinner, 2); }, "Doomed"},
      {"channel edit", [&] { Enter(kChannelEdit, 1); }, "Doomed"},
      {"line colour", [&] { PickColor(kLineSwatch, 0x123456); }, "Doomed"},
      {"Save Image", [&] { Click(kSaveImage); }, "Doomed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    SceneNode* node = AddTriangleNode("Doomed", 0);
    Open();
    ASSERT_TRUE(PickByClick(node));
    MemoryBitmap* image = Image();
    const int created = ImagesCreated();
    const int live = MemoryBitmap::LiveCount();
    const int refreshes = image->refreshCount();
    core.root().Detach(node).reset();

    c.act();
    ASSERT_EQ(MemoryBitmap::LiveCount(), live) << "the image was freed";
    EXPECT_EQ(ImagesCreated(), created);
    EXPECT_TRUE(image->WindowShown());
    EXPECT_EQ(image->refreshCount(), refreshes);
    EXPECT_EQ(Control(kPickObject)->text, c.caption);
    EXPECT_TRUE(standalone::Host().assertions.empty());
    Close();
  }
}

}  // namespace
}  // namespace module_test

namespace module_test {
namespace {

// A core that passes everything to the standalone one and notes, when the panel page is
// deleted, whether the Pick Object button was still shown pressed.
class WatchingCore final : public Interface {
 public:
  explicit WatchingCore(standalone::Core& core) : core_(core) {}
  TimeValue GetTime() override { return core_.GetTime(); }
  HWND GetMAXHWnd() override { return core_.GetMAXHWnd(); }
  INode* GetRootNode() override { return core_.GetRootNode(); }
  void SetPickMode(PickModeCallback* mode) override { core_.SetPickMode(mode); }
  void ClearPickMode() override {
    calls += "clear ";
    core_.ClearPickMode();
  }
  INode* PickNode(HWND hwnd, IPoint2 p, PickNodeCallback* filter) override {
    return core_.PickNode(hwnd, p, filter);
  }
  HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title, LPARAM param,
                     DWORD flags, int category) override {
    HWND page = core_.AddRollupPage(module, dialogId, proc, title, param, flags, category);
    if (!page_) page_ = page;  // the main page; the Extras page follows it
    return page;
  }
  void DeleteRollupPage(HWND page) override {
    if (page == page_) {
      calls += "delete ";
      buttonPressedAtDelete = standalone::FindControl(page, kPickObject)->pressed;
    }
    core_.DeleteRollupPage(page);
  }
  HWND page() const { return page_; }
  std::string calls;
  bool buttonPressedAtDelete = true;

 private:
  standalone::Core& core_;
  HWND page_ = nullptr;
};

TEST_F(PickingTest, EndEditEndsThePickModeBeforeThePageGoes) {
  WatchingCore watching(core);
  auto* utility = static_cast<UtilityObj*>(module->classDesc()->Create(FALSE));
  utility->BeginEdit(&watching, nullptr);
  ASSERT_TRUE(watching.page());
  ASSERT_TRUE(standalone::ClickControl(watching.page(), kPickObject));
  ASSERT_TRUE(core.pickMode());
  ASSERT_TRUE(standalone::FindControl(watching.page(), kPickObject)->pressed);
  utility->EndEdit(&watching, nullptr);
  EXPECT_EQ(watching.calls, "clear delete ");
  EXPECT_FALSE(watching.buttonPressedAtDelete);
  EXPECT_FALSE(core.pickMode());
  EXPECT_TRUE(core.rollupPages().empty());
}

}  // namespace
}  // namespace module_test

namespace module_test {
namespace {

// The texture search's warning has no owner window, so the user can close the panel while it
// is up; the render must then stop instead of reading the released controls.
TEST_F(PickingTest, PanelClosedDuringAMapChannelWarning) {
  SceneNode* node = AddTriangleNode("Triangle", 0);
  // A render mesh the host hands over for deletion: the early end must release it.
  Geom(node)->SetRenderMeshMode(GeomObject::RenderMeshMode::Copy);
  auto texture = std::make_shared<standalone::BitmapTexture>();
  texture->SetMapChannel(5);  // the mesh has no channel 5
  auto material = std::make_shared<standalone::StdMaterial>();
  material->diffuse = texture;
  node->SetMaterial(material);
  Open();
  standalone::Script().answerMessageBox = [this](const standalone::MessageBoxRecord&) {
    Close();
    return IDOK;
  };
  Click(kPickObject);
  core.ClickViewport(core.ScreenPointOf(node));
  ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
  EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Map Channel Warning!");
  EXPECT_FALSE(module->utilityOpen());
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
}

}  // namespace
}  // namespace module_test
