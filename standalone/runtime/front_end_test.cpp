// The run's front end: once installed it answers every message box and file dialog and
// hears of every bitmap and host error; without one, the scripted front end answers;
// ResetHostState forgets an installed front end and clears the script.
#include "standalone/runtime/front_end.h"

#include <gtest/gtest.h>

#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"

namespace standalone {
namespace {

class RecordingFrontEnd final : public FrontEnd {
 public:
  int AnswerMessageBox(const MessageBoxRecord& box) override {
    heard += "box " + box.caption + "; ";
    return IDCANCEL;
  }
  bool SelectOutputFile(BitmapInfo& info, const std::string& title) override {
    heard += "file " + title + "; ";
    info.SetName("chosen.png");
    return true;
  }
  void HostError(const std::string& message) override { heard += "error " + message + "; "; }
  void BitmapCreated(int width, int height) override {
    heard += "bitmap " + std::to_string(width) + "x" + std::to_string(height) + "; ";
  }
  std::string heard;
};

TEST(FrontEnd, TheInstalledOneAnswersAndHearsEverything) {
  ResetHostState();
  Script().answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };  // not asked while one is installed
  RecordingFrontEnd frontEnd;
  InstallFrontEnd(&frontEnd);
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Time Warning", MB_OKCANCEL), IDCANCEL);
  BitmapInfo info;
  EXPECT_TRUE(Bitmaps().SelectFileOutput(&info, nullptr, "Save Image", 0));
  EXPECT_STREQ(info.Name(), "chosen.png");
  info.SetWidth(4);
  info.SetHeight(3);
  Bitmap* bitmap = Bitmaps().Create(&info);
  ASSERT_NE(bitmap, nullptr);
  bitmap->DeleteThis();
  ReportHostError("disk full");
  EXPECT_EQ(frontEnd.heard, "box Time Warning; file Save Image; bitmap 4x3; error disk full; ");
  ASSERT_EQ(Host().messageBoxes.size(), 1u);  // the records are kept whoever answers
  EXPECT_EQ(Host().messageBoxes[0].answer, IDCANCEL);
  ASSERT_EQ(Host().errors.size(), 1u);

  // A fresh host state has no front end: the script answers again, and where it has no
  // function the default cancels the file dialog.
  ResetHostState();
  Script().answerMessageBox = [](const MessageBoxRecord&) { return IDCANCEL; };
  EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Question", MB_OKCANCEL), IDCANCEL);
  EXPECT_FALSE(Bitmaps().SelectFileOutput(&info, nullptr, "Save Image", 0));
  EXPECT_EQ(frontEnd.heard, "box Time Warning; file Save Image; bitmap 4x3; error disk full; ");
  ResetHostState();
}

}  // namespace
}  // namespace standalone
