// The image window and saving: size changes with and without a node, a window the user
// closed, the save through the host's file dialog, cancelled, and with nothing picked.
#include <filesystem>

#include "module_fixture.h"
#include "standalone/imageio/image_file.h"

namespace module_test {
namespace {

class ImageWindowTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("maploom_module_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ModuleTest::TearDown();
  }
  // The user picks `file` as PNG in the output-file dialog (or cancels when empty).
  void ChooseFile(const std::string& file) {
    standalone::Script().selectOutputFile = [this, file](BitmapInfo& info, const std::string& title) {
      titles.push_back(title);
      if (file.empty()) return false;
      info.SetName((folder / file).string().c_str());
      info.SetDevice("png");
      return true;
    };
  }
  std::filesystem::path folder;
  std::vector<std::string> titles;
};

TEST_F(ImageWindowTest, SizeChangesRebuildTheImage) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));

  struct Step {
    const char* name;
    bool spinner;  // else Enter in the edit field
    int control, value;
    int width, height;
    bool rebuilt;
  };
  const Step steps[] = {
      {"width 800", true, kWidthSpinner, 800, 800, 480, true},
      {"back to 640", true, kWidthSpinner, 640, 640, 480, true},
      {"the same width entered", false, kWidthEdit, 640, 640, 480, false},
      {"height entered", false, kHeightEdit, 200, 640, 200, true},
      {"the same height spun", true, kHeightSpinner, 200, 640, 200, false},
      // Above 65535 the stored width never equals the spinner: every notification rebuilds.
      {"width 70000", true, kWidthSpinner, 70000, 4464, 200, true},
      {"width 70000 again", false, kWidthEdit, 70000, 4464, 200, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const int created = ImagesCreated();
    if (s.spinner)
      Spin(s.control, s.value);
    else
      Enter(s.control, s.value);
    EXPECT_EQ(ImagesCreated(), created + (s.rebuilt ? 1 : 0));
    MemoryBitmap* image = Image();
    EXPECT_EQ(image->Width(), s.width);
    EXPECT_EQ(image->Height(), s.height);
    EXPECT_TRUE(image->WindowShown());
    if (s.rebuilt) {
      EXPECT_EQ(image->displayCount(), 1);
    }
    EXPECT_EQ(MemoryBitmap::LiveCount(), liveBitmapsAtStart + 1) << "the old image was freed";
  }
}

TEST_F(ImageWindowTest, ASizeChangeReopensAClosedWindow) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  Image()->CloseWindowByUser();
  Spin(kHeightSpinner, 300);
  EXPECT_TRUE(Image()->WindowShown());
  EXPECT_EQ(Image()->Height(), 300);
}

TEST_F(ImageWindowTest, ASizeChangeWithoutANodeChangesNothing) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  Spin(kWidthSpinner, 320);
  Enter(kHeightEdit, 200);
  EXPECT_EQ(ImagesCreated(), 0);
  // The next pick takes the spinners' values.
  ASSERT_TRUE(PickByClick(node));
  EXPECT_EQ(Image()->Width(), 320);
  EXPECT_EQ(Image()->Height(), 200);
}

TEST_F(ImageWindowTest, SaveWritesTheCurrentStateAndLeavesAClosedWindowClosed) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  MemoryBitmap* image = Image();
  image->CloseWindowByUser();
  PickColor(kBackgroundSwatch, 0x0000FF);  // not drawn yet: the window is closed
  ChooseFile("layout.png");
  Click(kSaveImage);

  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Select File");
  EXPECT_FALSE(image->WindowShown());
  EXPECT_EQ(image->displayCount(), 1);
  EXPECT_EQ(image->writeCount(), 1);
  EXPECT_TRUE(standalone::Host().errors.empty()) << standalone::Host().errors.front();

  // The file holds the image as drawn for the save, red background included, bit for bit.
  standalone::ImageData file;
  std::string error;
  ASSERT_TRUE(standalone::ReadImageFile((folder / "layout.png").string(), &file, &error)) << error;
  ASSERT_EQ(file.width, image->Width());
  ASSERT_EQ(file.height, image->Height());
  EXPECT_EQ(file.pixels[0], (BMM_Color_64{0xFF00, 0, 0, 0}));
  for (int y = 0; y < file.height; ++y)
    for (int x = 0; x < file.width; ++x)
      ASSERT_EQ(file.pixels[static_cast<std::size_t>(y) * file.width + x], image->At(x, y)) << x << ", " << y;

  // The choice is kept for the next save, which asks again and overwrites.
  Click(kSaveImage);
  EXPECT_EQ(image->writeCount(), 2);
  EXPECT_EQ(titles.size(), 2u);
}

TEST_F(ImageWindowTest, CancelledSaveRendersButWritesNothing) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  ChooseFile("");
  const int requests = Geom(node)->renderMeshRequests();
  Click(kSaveImage);
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(Geom(node)->renderMeshRequests(), requests + 1);
  EXPECT_EQ(Image()->writeCount(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_TRUE(Image()->WindowShown());
}

TEST_F(ImageWindowTest, SaveWithNothingPickedWritesNoFile) {
  AddTriangleNode("Tri", 0);
  Open();
  ChooseFile("nothing.png");
  Click(kSaveImage);
  EXPECT_EQ(ImagesCreated(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

// A save cancelled after an earlier one: the earlier choice is still in the description,
// but a cancel writes nothing, so the earlier file keeps what it was saved with.
TEST_F(ImageWindowTest, ACancelAfterASaveLeavesTheEarlierFile) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  ChooseFile("layout.png");
  Click(kSaveImage);
  ASSERT_EQ(Image()->writeCount(), 1);

  PickColor(kBackgroundSwatch, 0x0000FF);
  ChooseFile("");
  Click(kSaveImage);
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_EQ(Image()->writeCount(), 1);
  standalone::ImageData file;
  std::string error;
  ASSERT_TRUE(standalone::ReadImageFile((folder / "layout.png").string(), &file, &error)) << error;
  EXPECT_EQ(file.pixels[0], kBlackBackground) << "the cancelled save overwrote the file";
}

// The picked node has left the scene: nothing current can be saved, so no file is asked for
// and the user is told why. Whether an earlier redraw has already forgotten the node or the
// save finds it gone makes no difference.
TEST_F(ImageWindowTest, SaveAfterThePickedNodeWasDeletedAsksNothingAndSaysWhy) {
  for (bool forgottenBefore : {false, true}) {
    SCOPED_TRACE(forgottenBefore ? "forgotten by a redraw first" : "found gone by the save");
    Reload();
    titles.clear();
    SceneNode* node = AddTriangleNode("Tri", 0);
    Open();
    ASSERT_TRUE(PickByClick(node));
    core.root().Detach(node).reset();
    if (forgottenBefore) PickColor(kLineSwatch, 0x123456);
    ChooseFile("stale.png");
    standalone::Host().messageBoxes.clear();
    Click(kSaveImage);

    EXPECT_TRUE(titles.empty()) << "no file dialog";
    EXPECT_EQ(Image()->writeCount(), 0) << "the image shows a node that no longer exists";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    const auto& boxes = standalone::Host().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Save Image");
    EXPECT_EQ(boxes[0].text,
              "The picked object is no longer in the scene, so there is no image to save.\n"
              "Pick an object, then save again.\n");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    Close();
  }

  // A new pick saves normally again.
  SceneNode* other = AddTriangleNode("Other", 0);
  Open();
  ASSERT_TRUE(PickByClick(other));
  Click(kSaveImage);
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(Image()->writeCount(), 1);
}

}  // namespace
}  // namespace module_test
