// The utility panel: what the first opening shows, settings that survive closing and
// reopening, the Texture Map Triangles rule, and the reaction to every panel message.
#include <functional>

#include "module_fixture.h"

namespace module_test {
namespace {

using PanelTest = ModuleTest;

TEST_F(PanelTest, FirstOpeningShowsTheDefaults) {
  Open();
  EXPECT_EQ(panel()->initAnswer, TRUE) << "the dialog procedure handles its creation";
  struct Spin {
    int spinner, edit, value, minimum, maximum;
  };
  for (const Spin& s :
       {Spin{kWidthSpinner, kWidthEdit, 640, 0, 99999999},
        Spin{kHeightSpinner, kHeightEdit, 480, 0, 99999999}, Spin{kMatIdSpinner, kMatIdEdit, 1, 0, 10000},
        Spin{kChannelSpinner, kChannelEdit, 1, 0, 99}}) {
    SCOPED_TRACE(s.spinner);
    EXPECT_EQ(Control(s.spinner)->value, s.value);
    EXPECT_EQ(Control(s.spinner)->minimum, s.minimum);
    EXPECT_EQ(Control(s.spinner)->maximum, s.maximum);
    EXPECT_EQ(Control(s.spinner)->editId, s.edit);
    EXPECT_EQ(Control(s.edit)->text, std::to_string(s.value));
  }

  struct Box {
    int id;
    bool checked, enabled;
  };
  // Texture Map Triangles is on, so Use Mat ID is forced on and cannot be changed.
  for (const Box& b :
       {Box{kUseMatId, true, false}, Box{kTextureMapTriangles, true, true},
        Box{kOverlayWireframe, false, true}, Box{kDrawAllEdges, false, true}, Box{kMarkOpenEdges, true, true},
        Box{kUseTickMarks, false, true}, Box{kSplineBlending, false, true}}) {
    SCOPED_TRACE(b.id);
    EXPECT_EQ(Checked(b.id), b.checked);
    EXPECT_EQ(Enabled(b.id), b.enabled);
  }

  struct Swatch {
    int id;
    COLORREF colour;
    const char* name;
  };
  for (const Swatch& s :
       {Swatch{kBackgroundSwatch, 0x000000, "Background Color"}, Swatch{kLineSwatch, 0xFFFFFF, "Line Color"},
        Swatch{kTickSwatch, 0x0000FF, "Tick Color"}, Swatch{kOpenEdgeSwatch, 0x00FF00, "Open Edge Color"}}) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(Control(s.id)->color, s.colour);
    EXPECT_EQ(Control(s.id)->colorName, s.name);
  }

  HWND__* pick = Control(kPickObject);
  EXPECT_EQ(pick->text, "Pick Object");
  EXPECT_EQ(pick->buttonType, CBT_CHECK);
  EXPECT_EQ(pick->highlight, GetColorManager()->GetColor(COLOR_HIGHLIGHT_ID));
  EXPECT_FALSE(pick->pressed);
  // One interface on each control the panel works with, none on the others.
  for (int id : {kPickObject, kWidthSpinner, kHeightSpinner, kMatIdSpinner, kChannelSpinner,
                 kBackgroundSwatch, kLineSwatch, kTickSwatch, kOpenEdgeSwatch})
    EXPECT_EQ(Control(id)->interfaces, 1) << id;
  EXPECT_EQ(Control(kSaveImage)->interfaces, 0);
}

TEST_F(PanelTest, SettingsSurviveClosingWithEightBitColours) {
  Open();
  Click(kTextureMapTriangles);  // off, so Use Mat ID can be set by hand
  Click(kUseMatId);
  Click(kDrawAllEdges);
  Click(kMarkOpenEdges);
  Click(kUseTickMarks);
  Spin(kWidthSpinner, 1234);
  Enter(kHeightEdit, 77);
  Spin(kMatIdSpinner, 9);
  Enter(kChannelEdit, 3);
  // Odd bytes on every channel: a float round trip must give back each byte exactly.
  const COLORREF colours[] = {0x010203, 0xFEFDFC, 0x7F8081, 0x336699};
  const int swatches[] = {kBackgroundSwatch, kLineSwatch, kTickSwatch, kOpenEdgeSwatch};
  for (int i = 0; i < 4; ++i) PickColor(swatches[i], colours[i]);
  Close();

  for (int round = 0; round < 2; ++round) {  // twice: a value read back is read back again
    SCOPED_TRACE(round);
    Open();
    EXPECT_FALSE(Checked(kTextureMapTriangles));
    EXPECT_TRUE(Checked(kUseMatId));
    EXPECT_TRUE(Enabled(kUseMatId));
    EXPECT_TRUE(Checked(kDrawAllEdges));
    EXPECT_FALSE(Checked(kMarkOpenEdges));
    EXPECT_TRUE(Checked(kUseTickMarks));
    EXPECT_FALSE(Enabled(kOverlayWireframe));
    EXPECT_FALSE(Enabled(kSplineBlending));
    EXPECT_EQ(Control(kWidthSpinner)->value, 1234);
    EXPECT_EQ(Control(kHeightSpinner)->value, 77);
    EXPECT_EQ(Control(kMatIdSpinner)->value, 9);
    EXPECT_EQ(Control(kChannelSpinner)->value, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Control(swatches[i])->color, colours[i]) << swatches[i];
    Close();
  }
}

TEST_F(PanelTest, TextureMapTrianglesRule) {
  Open();
  // Cleared before the panel was ever closed: Use Mat ID gets the default, clear.
  Click(kTextureMapTriangles);
  EXPECT_FALSE(Checked(kUseMatId));
  EXPECT_TRUE(Enabled(kUseMatId));
  EXPECT_FALSE(Enabled(kOverlayWireframe));
  EXPECT_FALSE(Enabled(kSplineBlending));

  // Ticked: Use Mat ID forced on, the two options from their settings.
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kUseMatId));
  EXPECT_FALSE(Enabled(kUseMatId));
  EXPECT_TRUE(Enabled(kOverlayWireframe));
  EXPECT_TRUE(Enabled(kSplineBlending));
  EXPECT_FALSE(Checked(kOverlayWireframe));

  // Overlay Wireframe is stored by its own click; clearing 1019 leaves its tick as it is.
  Click(kOverlayWireframe);
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kOverlayWireframe));
  EXPECT_FALSE(Enabled(kOverlayWireframe));
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kOverlayWireframe));

  // Closing with 1019 ticked stores the forced tick of Use Mat ID ...
  Close();
  Open();
  EXPECT_TRUE(Checked(kOverlayWireframe));
  // ... so clearing 1019 after reopening leaves Use Mat ID ticked.
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kUseMatId));
  EXPECT_TRUE(Enabled(kUseMatId));
}

// Ticking Texture Map Triangles brings back both of its options from the settings. Within one
// opening the boxes keep their ticks while it is cleared, so only a reopening with it clear
// (which leaves both boxes in their created, cleared state) shows what the tick restores.
TEST_F(PanelTest, TickingTextureMapTrianglesAfterAReopeningRestoresItsOptions) {
  Open();
  Click(kOverlayWireframe);
  Click(kSplineBlending);  // the time warning is answered OK
  ASSERT_TRUE(Checked(kSplineBlending));
  Click(kTextureMapTriangles);
  Close();

  Open();
  EXPECT_FALSE(Checked(kSplineBlending));
  EXPECT_FALSE(Enabled(kSplineBlending));
  EXPECT_FALSE(Enabled(kOverlayWireframe));
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_TRUE(Enabled(kSplineBlending));
  EXPECT_TRUE(Checked(kOverlayWireframe));
  EXPECT_TRUE(Enabled(kOverlayWireframe));
}

// Which panel messages draw. With the image window open each row renders once (and a
// channel change also rebuilds the edge table first); with the window closed only the
// rebuild happens. Each row's preparation runs outside the count.
TEST_F(PanelTest, RedrawsOnlyWhileTheImageIsShown) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  MemoryBitmap* image = Image();
  ASSERT_TRUE(image);

  struct Row {
    const char* name;
    std::function<void()> prepare, act;
    int rebuilds;
  };
  auto textureOff = [&] { SetBox(kTextureMapTriangles, false); };
  auto textureOn = [&] { SetBox(kTextureMapTriangles, true); };
  const Row rows[] = {
      {"Use Mat ID", textureOff, [&] { Click(kUseMatId); }, 0},
      {"Draw all edges", textureOff, [&] { Click(kDrawAllEdges); }, 0},
      {"Mark open edges", textureOff, [&] { Click(kMarkOpenEdges); }, 0},
      {"Use Tick Marks", textureOff, [&] { Click(kUseTickMarks); }, 0},
      {"Texture Map Triangles on", textureOff, [&] { Click(kTextureMapTriangles); }, 0},
      {"Texture Map Triangles off", textureOn, [&] { Click(kTextureMapTriangles); }, 0},
      {"Overlay Wireframe", textureOn, [&] { Click(kOverlayWireframe); }, 0},
      {"Spline Blending on",
       [&] {
         textureOn();
         SetBox(kSplineBlending, false);
       },
       [&] { Click(kSplineBlending); }, 0},
      {"Spline Blending off",
       [&] {
         textureOn();
         SetBox(kSplineBlending, true);
       },
       [&] { Click(kSplineBlending); }, 0},
      {"Mat ID spinner", [] {}, [&] { Spin(kMatIdSpinner, Control(kMatIdSpinner)->value + 1); }, 0},
      {"Mat ID edit", [] {}, [&] { Enter(kMatIdEdit, Control(kMatIdSpinner)->value + 1); }, 0},
      {"Background", [] {}, [&] { PickColor(kBackgroundSwatch, 0x102030); }, 0},
      {"Line", [] {}, [&] { PickColor(kLineSwatch, 0x102030); }, 0},
      {"Tick", [] {}, [&] { PickColor(kTickSwatch, 0x102030); }, 0},
      {"Open edge", [] {}, [&] { PickColor(kOpenEdgeSwatch, 0x102030); }, 0},
      {"Channel spinner", [] {}, [&] { Spin(kChannelSpinner, 1); }, 1},
      {"Channel edit", [] {}, [&] { Enter(kChannelEdit, 1); }, 1},
  };
  for (bool shown : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (shown ? ", window open" : ", window closed"));
      row.prepare();
      if (shown)
        image->Display(nullptr, 5, FALSE, TRUE, nullptr, nullptr);
      else
        image->CloseWindowByUser();
      const int requests = Geom(node)->renderMeshRequests();
      const int refreshes = image->refreshCount();
      row.act();
      const int renders = shown ? 1 : 0;
      EXPECT_EQ(Geom(node)->renderMeshRequests() - requests, renders + row.rebuilds);
      EXPECT_EQ(image->refreshCount() - refreshes, renders);
      EXPECT_EQ(ImagesCreated(), 1) << "setting changes draw into the same image";
    }
  }
}

TEST_F(PanelTest, ABackgroundChangeShowsAtTheNextRenderWhenTheWindowIsClosed) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  MemoryBitmap* image = Image();
  EXPECT_EQ(image->At(0, 0), kBlackBackground);

  PickColor(kBackgroundSwatch, 0x0000FF);  // red, window open: redrawn at once
  EXPECT_EQ(image->At(0, 0), (BMM_Color_64{0xFF00, 0, 0, 0}));

  image->CloseWindowByUser();
  PickColor(kBackgroundSwatch, 0xFF0000);  // blue, window closed: nothing drawn
  EXPECT_EQ(image->At(0, 0), (BMM_Color_64{0xFF00, 0, 0, 0}));

  Click(kSaveImage);  // the save renders first, even though the dialog is cancelled
  EXPECT_EQ(image->At(0, 0), (BMM_Color_64{0, 0, 0xFF00, 0}));
  EXPECT_FALSE(image->WindowShown());
}

TEST_F(PanelTest, UnlistedControlsAnswerOneAndDoNothing) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  const int requests = Geom(node)->renderMeshRequests();
  const int refreshes = Image()->refreshCount();

  struct Message {
    UINT message;
    int control;
  };
  // Notifications naming a control of another kind, or no control of the panel at all.
  for (const Message& m :
       {Message{CC_SPINNER_CHANGE, kWidthEdit}, Message{CC_SPINNER_CHANGE, kBackgroundSwatch},
        Message{CC_SPINNER_CHANGE, 4242}, Message{WM_CUSTEDIT_ENTER, kWidthSpinner},
        Message{WM_CUSTEDIT_ENTER, kChannelSpinner}, Message{CC_COLOR_CHANGE, kMatIdSpinner},
        Message{CC_COLOR_CHANGE, 1043}, Message{CC_COLOR_CHANGE, 1038}, Message{WM_COMMAND, 4242},
        Message{WM_COMMAND, kWidthSpinner}}) {
    SCOPED_TRACE(std::to_string(m.message) + " / " + std::to_string(m.control));
    // The notification code in the high word is never looked at.
    EXPECT_EQ(standalone::SendDialogMessage(panel(), m.message,
                                            MAKEWPARAM(static_cast<WORD>(m.control), 0x5555), 0),
              1);
  }
  EXPECT_EQ(Geom(node)->renderMeshRequests(), requests);
  EXPECT_EQ(Image()->refreshCount(), refreshes);
  EXPECT_EQ(ImagesCreated(), 1);

  // Messages the panel does not know answer 0.
  for (UINT message : {0x0200u, 0x0005u, 1628u})
    EXPECT_EQ(standalone::SendDialogMessage(panel(), message, MAKEWPARAM(kWidthSpinner, 0), 0), 0) << message;
}

TEST_F(PanelTest, HelpOpensTheShippedPageWithTheOpener) {
  Open();
  Click(kHelp);
  const auto& requests = standalone::Host().shellRequests;
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].verb, "open");
  EXPECT_EQ(requests[0].parameters, "") << "the address is the one document the opener gets";
  const std::string& address = requests[0].file;
  const std::string scheme = "file://";
  ASSERT_EQ(address.compare(0, scheme.size(), scheme), 0) << address;
  const std::string suffix = "/max4/maploomUtil/help.html";
  ASSERT_GE(address.size(), suffix.size());
  EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);

  // The page is where the address says and is the one in the repository. (The build
  // folder's path has no characters that need escaping.)
  const std::string path = address.substr(scheme.size());
  auto slurp = [](const std::string& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
  };
  const std::string page = slurp(path);
  EXPECT_FALSE(page.empty()) << "no help page at " << path;
  EXPECT_EQ(page, slurp(MAPLOOM_HELP_PAGE_SOURCE));

  // A failing opener is ignored: no message, and Help works again.
  standalone::Script().openDocument = [](const standalone::ShellRecord&) { return false; };
  Click(kHelp);
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

// A desktop without a document opener: the user is told so, with the page's path to open by
// hand. Nothing is started.
TEST_F(PanelTest, HelpWithoutAnOpenerNamesThePage) {
  Open();
  standalone::ResetHostState();  // the host's own opener policy, not the fixture's stand-in
  standalone::Host().documentOpener = "/nonexistent/maploom-test/xdg-open";
  Click(kHelp);
  const auto& requests = standalone::Host().shellRequests;
  ASSERT_EQ(requests.size(), 1u);
  const std::string scheme = "file://";
  ASSERT_EQ(requests[0].file.compare(0, scheme.size(), scheme), 0) << requests[0].file;
  const std::string path = requests[0].file.substr(scheme.size());  // nothing escaped in the build path

  const auto& boxes = standalone::Host().messageBoxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "No Document Opener");
  EXPECT_EQ(boxes[0].text,
            "There is no program to open documents with (/nonexistent/maploom-test/xdg-open was "
            "not found).\nOpen this file yourself:\n" +
                path + "\n");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

}  // namespace
}  // namespace module_test
