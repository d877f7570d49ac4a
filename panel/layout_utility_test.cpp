// The utility object on its own: defaults, the node-in-scene test, the wait cursor and the
// edge-table rebuild's outcomes.
#include "panel/layout_utility.h"

#include <gtest/gtest.h>

#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/window.h"

namespace {

using standalone::Core;
using standalone::GeomObject;
using standalone::SceneNode;

// A triangle with channel 1: three map vertices, one map face.
Mesh Triangle() {
  // Only indices are set and the vertex positions are left alone: the tests here check slot counts
  // and lists, which come from the map faces and the map vertex count.
  Mesh m;
  m.setNumVerts(3);
  m.setNumFaces(1);
  m.faces()[0].v[0] = 0;
  m.faces()[0].v[1] = 1;
  m.faces()[0].v[2] = 2;
  m.setMapSupport(1);
  m.setNumMapVerts(1, 3);
  m.mapFaces(1)[0] = TVFace{{0, 1, 2}};
  return m;
}

const DialogControl kChannelControls[] = {
    {ControlKind::CustEdit, 1394, "", 0, 0, 1, 1},
    {ControlKind::SpinnerControl, 1395, "", 0, 0, 1, 1},
};
// The last value is the number of entries in kChannelControls and has to change with that array.
const DialogTemplate kChannelPanel{103, 10, 10, "MS Sans Serif", 8, kChannelControls, 2};

// RebuildEdgeTable reads its channel from channelSpinner and reaches the scene through the core
// interface, so the fixture supplies a real spinner on a small dialog and an installed Core,
// without opening the whole panel.
class UtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standalone::ResetHostState();
    standalone::SetCore(&core);
    panel = standalone::CreateDialogFromTemplate(kChannelPanel, nullptr, 0);
    // The range is 0 to 99 and the start value 1, the channel that Triangle() fills.
    utility.channelSpinner = SetupIntSpinner(panel, 1395, 1394, 0, 99, 1);
  }
  void TearDown() override {
    // The spinner is released while its dialog still exists, and the pointer is cleared because
    // utility outlives TearDown.
    ReleaseISpinner(utility.channelSpinner);
    utility.channelSpinner = nullptr;
    standalone::DestroyDialog(panel);
    standalone::SetCore(nullptr);
    standalone::ResetHostState();
  }
  Core core;
  HWND panel = nullptr;
  LayoutUtility utility;
};

TEST(LayoutUtilityDefaults, FreshObject) {
  LayoutUtility u;
  const LayoutSettings& s = u.settings;
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.matId, 1);
  EXPECT_EQ(s.mapChannel, 1);
  auto rgb = [](const Color& c) { return std::vector<float>{c.r, c.g, c.b}; };
  EXPECT_EQ(rgb(s.backgroundColor), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(rgb(s.lineColor), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(rgb(s.tickColor), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(rgb(s.openEdgeColor), (std::vector<float>{0, 1, 0}));
  // Only Mark open edges and Texture Map Triangles are on.
  EXPECT_EQ(std::vector<int>({s.useMatId, s.drawAllEdges, s.markOpenEdges, s.useTickMarks,
                              s.textureMapTriangles, s.overlayWireframe, s.splineBlending}),
            std::vector<int>({0, 0, 1, 0, 1, 0, 0}));
  // The constructor sets the image description separately from LayoutSettings, so the default size
  // stands in two places and both are checked.
  EXPECT_EQ(u.outputInfo.Width(), 640);
  EXPECT_EQ(u.outputInfo.Height(), 480);
  EXPECT_TRUE(u.outputInfo.Flags() & MAP_HAS_ALPHA);
  EXPECT_EQ(u.waitCursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_WAIT_ID)));
  EXPECT_EQ(u.pickedNode, nullptr);
  EXPECT_EQ(u.outputBitmap, nullptr);
  EXPECT_EQ(u.edgeTable.Count(), 0);
}

TEST_F(UtilityTest, NodeInSceneFindsNestedNodesButNotTheRootOrNull) {
  SceneNode* a = core.root().AddChild("a");
  SceneNode* b = a->AddChild("b");
  SceneNode* c = b->AddChild("c");
  EXPECT_EQ(NodeInScene(c), 1);
  EXPECT_EQ(NodeInScene(a), 1);
  // IsDescendant compares only children with the node sought, so the root it starts from never
  // matches.
  EXPECT_EQ(NodeInScene(&core.root()), 0);
  EXPECT_EQ(NodeInScene(nullptr), 0);
  // Holding the detached branch in gone keeps b and c alive. c still hangs below b, but the search
  // walks down from the root and no longer reaches either.
  std::unique_ptr<SceneNode> gone = a->Detach(b);
  EXPECT_EQ(NodeInScene(c), 0);
}

TEST_F(UtilityTest, WaitCursorIsRestored_ButASecondShowRemembersTheWaitCursor) {
  HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_ARROW_ID));
  SetCursor(arrow);
  utility.ShowWaitCursor();
  EXPECT_EQ(standalone::Host().currentCursor, utility.waitCursor);
  utility.RestoreCursor();
  EXPECT_EQ(standalone::Host().currentCursor, arrow);

  utility.ShowWaitCursor();
  // savedCursor holds one handle, not a stack: the first call saves the arrow, the second replaces
  // it with the wait cursor then showing.
  utility.ShowWaitCursor();
  utility.RestoreCursor();
  EXPECT_EQ(standalone::Host().currentCursor, utility.waitCursor);
  utility.RestoreCursor();  // nothing remembered any more
  EXPECT_EQ(standalone::Host().currentCursor, utility.waitCursor);
}

// The steps build on each other: each "unchanged" check relies on the slot count left by the step
// before, first 3, then 5, so reordering them changes the expected numbers.
TEST_F(UtilityTest, RebuildEdgeTableOutcomes) {
  SceneNode* node = standalone::AddMeshNode(core.root(), "tri", Triangle());
  auto* object = static_cast<GeomObject*>(node->object());
  // In this mode the mesh handed out is a copy the caller must delete, so a live count of 0 shows
  // that RebuildEdgeTable honoured needDelete.
  object->SetRenderMeshMode(GeomObject::RenderMeshMode::Copy);

  // A build, releasing the mesh copy it asked for.
  utility.pickedNode = node;
  utility.RebuildEdgeTable();
  EXPECT_EQ(utility.edgeTable.Count(), 3);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);

  // A channel the mesh lacks keeps the earlier table.
  utility.channelSpinner->SetValue(2, FALSE);
  // The mesh itself is found, so the build is still called and the copy still released; only the
  // table stays as it was.
  utility.RebuildEdgeTable();
  EXPECT_EQ(utility.edgeTable.Count(), 3);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);

  // A channel with map vertices but no map faces gives all-empty slots.
  object->mesh().setMapSupport(2, true, /*withFaces=*/false);
  // Five differs from the triangle's three, so the count tells a new build from a kept table.
  object->mesh().setNumMapVerts(2, 5);
  utility.RebuildEdgeTable();
  EXPECT_EQ(utility.edgeTable.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(utility.edgeTable.HasList(i));

  // No render mesh: unchanged.
  utility.channelSpinner->SetValue(1, FALSE);
  // Channel 1 would give 3 slots again, so a count still at 5 proves that no build ran.
  object->SetRenderMeshMode(GeomObject::RenderMeshMode::None);
  utility.RebuildEdgeTable();
  EXPECT_EQ(utility.edgeTable.Count(), 5);

  // Not geometry: an assertion report, unchanged.
  node->SetObject(std::make_shared<standalone::PlainObject>(standalone::LIGHT_CLASS_ID));
  // The superclass test returns before a render mesh is requested, leaving one assertion record
  // behind.
  utility.RebuildEdgeTable();
  ASSERT_EQ(standalone::Host().assertions.size(), 1u);
  EXPECT_EQ(standalone::Host().assertions[0].file, "asciiout");
  EXPECT_EQ(utility.edgeTable.Count(), 5);

  // The node left the scene: forgotten, unchanged.
  std::unique_ptr<SceneNode> gone = core.root().Detach(node);
  // The scene test comes first and clears pickedNode, so the detached node is never evaluated.
  utility.RebuildEdgeTable();
  EXPECT_EQ(utility.pickedNode, nullptr);
  EXPECT_EQ(utility.edgeTable.Count(), 5);
}

}  // namespace
