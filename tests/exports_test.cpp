// The module as the host first meets it: loading and unloading, the entry function, the
// four exports, the class descriptor, the string table and dialog template 103.
#include <cstring>
#include <iterator>

#include "module_fixture.h"

namespace module_test {
namespace {

using ExportsTest = ModuleTest;

// Checks the raw exports through the accessors of the loaded module. The descriptor returned for
// index 0 is the reference that the other indexes and the loader's own classDesc() are compared
// with by address.
TEST_F(ExportsTest, ExportsAnswerTheirConstants) {
  EXPECT_EQ(module->description(), "Default MAX Utilities");
  EXPECT_EQ(module->classCount(), 1);
  EXPECT_EQ(module->version(), 0x0FA00800u);
  // The index is never examined.
  ClassDesc* first = module->libClassDesc()(0);
  // Stops the test on null, because the comparisons below would also hold if every call returned
  // null.
  ASSERT_TRUE(first);
  EXPECT_EQ(module->libClassDesc()(5), first);
  EXPECT_EQ(module->libClassDesc()(-1), first);
  EXPECT_EQ(module->classDesc(), first);
}

TEST_F(ExportsTest, DescriptorAnswersAndBaseDefaults) {
  ClassDesc* cd = module->classDesc();
  EXPECT_EQ(cd->IsPublic(), 1);
  ASSERT_TRUE(cd->ClassName());
  EXPECT_STREQ(cd->ClassName(), "Maploom");
  EXPECT_EQ(cd->SuperClassID(), 0x1020u);
  EXPECT_EQ(cd->ClassID().PartA(), 0x4c2b5a6cu);
  EXPECT_EQ(cd->ClassID().PartB(), 0u);
  EXPECT_STREQ(cd->Category(), "");
  EXPECT_EQ(cd->BeginCreate(&core), 0);
  EXPECT_EQ(cd->EndCreate(&core), 0);
  EXPECT_EQ(cd->OkToCreate(&core), TRUE);
  EXPECT_EQ(cd->InitialRollupPageState(), 0x7FFFFFFFu);
  EXPECT_EQ(cd->SubClassID(), Class_ID(0xFFFFFFFF, 0xFFFFFFFF));
}

// Create must return the same address whatever its argument is and however often the panel has
// opened in between. The width set through the spinner shows that the state lives in that object
// and not in the panel's controls, which go away with Close().
TEST_F(ExportsTest, CreateAlwaysAnswersTheOneUtilityWithItsState) {
  ClassDesc* cd = module->classDesc();
  void* first = cd->Create(FALSE);
  ASSERT_TRUE(first);
  EXPECT_EQ(cd->Create(TRUE), first);

  // The utility the host opens is that object, and it keeps what the user set.
  Open();
  EXPECT_EQ(static_cast<void*>(module->utility()), first);
  Spin(kWidthSpinner, 321);
  Close();
  // Asked for again while the panel is closed, so the address does not depend on an open page.
  EXPECT_EQ(cd->Create(FALSE), first);
  Open();
  EXPECT_EQ(Control(kWidthSpinner)->value, 321);
  // Deleting is the host's request for a static object: nothing happens.
  module->utility()->DeleteThis();
  // The panel is still open here, so the spinner can be read again after DeleteThis().
  EXPECT_EQ(Control(kWidthSpinner)->value, 321);
}

TEST_F(ExportsTest, EntryInitialisesTheControlsOnlyOnce) {
  auto& host = standalone::Host();
  // SetUp() resets the host state and then loads the module once, so both counters stand at 1
  // before the test calls anything.
  EXPECT_EQ(host.customControlsInitialised, 1);
  EXPECT_EQ(host.commonControlsInitialised, 1);
  // The entry function is called directly with the module still loaded. Even a second
  // DLL_PROCESS_ATTACH must answer TRUE and leave both counters at 1.
  for (ULONG reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_ATTACH})
    EXPECT_EQ(module->entry()(module->instance(), reason, nullptr), TRUE);
  EXPECT_EQ(host.customControlsInitialised, 1);
  EXPECT_EQ(host.commonControlsInitialised, 1);

  // A module loaded afresh starts with its flag clear again.
  Reload();
  // Reload() replaces the module but does not reset the host state, so the counts add up: one from
  // SetUp() and one from this load make 2.
  EXPECT_EQ(host.customControlsInitialised, 2);
  EXPECT_EQ(host.commonControlsInitialised, 2);
}

#if MAPLOOM_WITH_EXTRAS  // the panel and the Extras page
TEST_F(ExportsTest, StringTableAndPanelPage) {
  char text[256];
  // LoadStringA returns the number of characters copied without the terminating null, so "Maploom"
  // gives 7.
  EXPECT_EQ(LoadStringA(module->instance(), 30619, text, sizeof(text)), 7);
  EXPECT_STREQ(text, "Maploom");
  // The next id has no string, which LoadStringA reports as 0.
  EXPECT_EQ(LoadStringA(module->instance(), 30620, text, sizeof(text)), 0);

  HWND page = Open();
  // The panel, then the Extras page below it.
  ASSERT_EQ(core.rollupPages().size(), 2u);
  // Open() returns the panel's window, which must be the first page. The size assertion above
  // keeps both indexes in range.
  EXPECT_EQ(core.rollupPages()[0].window, page);
  EXPECT_EQ(core.rollupPages()[0].title, "Maploom");
  EXPECT_EQ(core.rollupPages()[0].category, 4000);
  EXPECT_EQ(core.rollupPages()[1].title, "Maploom Extras");
  EXPECT_EQ(core.rollupPages()[1].category, 4000);
  Close();
  EXPECT_TRUE(core.rollupPages().empty());
  EXPECT_FALSE(module->panel());
}
#endif

// Opens and closes the panel without picking a node, so the unload has to cope with an image that
// was never created.
TEST_F(ExportsTest, UnloadWithoutAnImageTouchesNoImage) {
  Open();
  Close();
  // Unloads here so that the checks below see the state afterwards. TearDown() resets the pointer
  // again, which does nothing once it is empty.
  module.reset();
  EXPECT_EQ(ImagesCreated(), 0);
  EXPECT_EQ(MemoryBitmap::LiveCount(), liveBitmapsAtStart);
  EXPECT_TRUE(standalone::Host().errors.empty());
  EXPECT_TRUE(standalone::Host().assertions.empty());
}

TEST_F(ExportsTest, UnloadFreesTheImageAndClosesAnOpenPanel) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  ASSERT_TRUE(Image());
  EXPECT_TRUE(Image()->WindowShown());
  // The output image is the one bitmap added since SetUp() took its count.
  EXPECT_EQ(MemoryBitmap::LiveCount(), liveBitmapsAtStart + 1);
  // Unloading with the panel open closes it first, then the utility frees its image.
  module.reset();
  // The core and the manager belong to the fixture and outlive the module, so the pages can still
  // be read. Image() would now return a pointer to a freed bitmap, so the next check uses the live
  // count instead.
  EXPECT_TRUE(core.rollupPages().empty());
  EXPECT_EQ(MemoryBitmap::LiveCount(), liveBitmapsAtStart);
}

TEST_F(ExportsTest, LoaderReportsFilesThatAreNotModules) {
  struct Case {
    const char* name;
    std::string path;
    // Each of these must occur somewhere in the error text; their order is not checked.
    std::vector<std::string> inMessage;
  };
  // The two cases fail at different stages: the first path cannot be loaded at all, while the
  // second is a library that lacks the module's exports, each of which must be named in the
  // message.
  const Case cases[] = {
      {"missing file", "/nonexistent/MAPLOOM.dlu", {"/nonexistent/MAPLOOM.dlu", "cannot load"}},
      {"a library without the exports",
       MAPLOOM_HOST_LIBRARY_PATH,
       {MAPLOOM_HOST_LIBRARY_PATH, "missing exports", "LibDescription", "LibNumberClasses", "LibClassDesc",
        "LibVersion", "DllMain", "HostModuleResources"}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that no text from the previous case can satisfy this one.
    std::string error;
    EXPECT_FALSE(standalone::PluginModule::Load(c.path, &error)) << c.name;
    for (const std::string& part : c.inMessage)
      EXPECT_NE(error.find(part), std::string::npos) << c.name << ": \"" << part << "\" not in: " << error;
  }
}

// Dialog template 103, control by control in template order.
TEST_F(ExportsTest, PanelTemplateHoldsEveryControlInOrder) {
  using K = ControlKind;
  // Each row gives kind, id, text, x, y, width and height. Labels and group boxes have id -1. An
  // empty text must match exactly, while nullptr accepts any text that is not empty. Rows are
  // compared by position, so a control inserted in the template needs its row at the same index
  // here.
  const DialogControl expected[] = {
      {K::CustButton, 1002, "Pick Object", 18, 327, 66, 13},
      {K::CustEdit, 1028, "", 52, 17, 28, 10},
      {K::SpinnerControl, 1048, "", 76, 17, 10, 10},
      {K::RightText, -1, "Width :", 16, 17, 34, 11},
      {K::RightText, -1, "Height :", 16, 30, 34, 11},
      {K::CustEdit, 1030, "", 52, 30, 28, 10},
      {K::SpinnerControl, 1049, "", 76, 30, 10, 10},
      {K::RightText, -1, "Mat ID :", 8, 100, 33, 11},
      {K::CustEdit, 1031, "", 43, 100, 28, 10},
      {K::SpinnerControl, 1050, "", 67, 100, 10, 10},
      {K::CheckBox, 1015, "Use Mat ID", 15, 117, 71, 10},
      {K::CheckBox, 1016, "Draw all edges", 15, 150, 71, 10},
      {K::CustButton, 1003, "Save Image", 18, 306, 66, 13},
      {K::ColorSwatch, 1039, "", 70, 202, 28, 16},
      {K::RightText, -1, "Background color", 10, 204, 59, 11},
      {K::ColorSwatch, 1040, "", 70, 222, 28, 16},
      {K::RightText, -1, "Line color", 8, 225, 59, 11},
      {K::ColorSwatch, 1041, "", 70, 242, 28, 16},
      {K::RightText, -1, "Tick color", 8, 244, 59, 11},
      {K::CheckBox, 1017, "Mark open edges", 15, 161, 71, 10},
      {K::ColorSwatch, 1042, "", 70, 262, 28, 16},
      {K::RightText, -1, "Open edge color", 8, 265, 59, 11},
      {K::GroupBox, -1, "Channel:", 5, 51, 98, 26},
      {K::CustEdit, 1394, "", 68, 61, 22, 10},
      {K::SpinnerControl, 1395, "", 91, 61, 7, 10},
      {K::GroupBox, -1, "Map Dimensions:", 6, 5, 98, 42},
      {K::GroupBox, -1, "Display Option:", 4, 86, 99, 202},
      {K::GroupBox, -1, "Output Options:", 3, 292, 99, 55},
      {K::GroupBox, -1, "About:", 3, 352, 99, 101},
      {K::CenterText, -1, nullptr, 9, 363, 87, 19},  // product title
      {K::CenterText, -1, nullptr, 9, 383, 87, 8},   // version and rights
      {K::CenterText, -1, nullptr, 9, 417, 87, 17},  // credits, two lines
      {K::RightText, -1, "Map Channel:", 11, 61, 52, 10},
      {K::CustButton, 1004, "Help", 19, 436, 66, 13},
      {K::CheckBox, 1018, "Use Tick Marks", 15, 172, 66, 10},
      {K::CheckBox, 1019, "Texture Map Triangles", 15, 128, 87, 10},
      {K::CheckBox, 1020, "Overlay Wireframe", 15, 139, 74, 10},
      {K::CenterText, -1, nullptr, 9, 393, 87, 17},  // author, two lines
      {K::CheckBox, 1021, "Spline Blending", 15, 183, 65, 10},
  };

  const ModuleResources* r = module->resources();
  ASSERT_TRUE(r);
  const DialogTemplate* panelTemplate = nullptr;
  // Templates are found by id, not by position; the pointer stays null when none has id 103.
  for (int i = 0; i < r->dialogCount; ++i)
    if (r->dialogs[i].id == 103) panelTemplate = &r->dialogs[i];
  ASSERT_TRUE(panelTemplate);
  EXPECT_EQ(panelTemplate->width, 109);
  EXPECT_EQ(panelTemplate->height, 464);
  EXPECT_STREQ(panelTemplate->fontName, "MS Sans Serif");
  EXPECT_EQ(panelTemplate->fontPoints, 8);
  // An assertion, not an expectation: the loop below runs to controlCount and indexes expected
  // with it, so a longer template would read past the array.
  ASSERT_EQ(panelTemplate->controlCount, static_cast<int>(std::size(expected)));

  for (int i = 0; i < panelTemplate->controlCount; ++i) {
    const DialogControl& got = panelTemplate->controls[i];
    const DialogControl& want = expected[i];
    // Names both index and id, since -1 is shared by many rows: the "Width :" label reports as
    // "control 3 (-1)".
    SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(want.id) + ")");
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.id, want.id);
    // A null text in the template counts as empty, so it matches a row with "" but fails a row
    // with nullptr.
    const std::string text = got.text ? got.text : "";
    if (want.text) {
      EXPECT_EQ(text, want.text);
    } else {
      EXPECT_FALSE(text.empty()) << "the About texts are ours to write, but not empty";
    }
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
  }
}

}  // namespace
}  // namespace module_test
