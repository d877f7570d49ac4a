// The Spline Blending rule and its one "Time Warning" question: declined, accepted, and
// never asked again while the module stays loaded.
#include "module_fixture.h"

namespace module_test {
namespace {

constexpr const char* kWarningText =
    "Spline Image Mosiacing can take a few Minutes, but is far superior in quality\n"
    "Are you sure you want to enable it?\n"
    "This is asked only one time before enabling\n";

class SplineWarningTest : public ModuleTest {
 protected:
  void Answer(int answer) {
    standalone::Script().answerMessageBox = [answer](const standalone::MessageBoxRecord&) { return answer; };
  }
  int Questions() const {
    int n = 0;
    for (const auto& box : standalone::Host().messageBoxes) n += box.caption == "Time Warning";
    return n;
  }
};

TEST_F(SplineWarningTest, TheQuestionToTheLetter) {
  Open();
  Click(kSplineBlending);
  ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
  const auto& box = standalone::Host().messageBoxes[0];
  EXPECT_EQ(box.caption, "Time Warning");
  EXPECT_EQ(box.text, kWarningText);
  EXPECT_EQ(box.type, MB_OKCANCEL);
}

TEST_F(SplineWarningTest, DeclinedChangesNothingAndAsksAgain) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  for (int answer : {IDCANCEL, 0, 7 /* IDNO */}) {
    SCOPED_TRACE(answer);
    Answer(answer);
    const int questions = Questions();
    const int requests = Geom(node)->renderMeshRequests();
    Click(kSplineBlending);
    EXPECT_EQ(Questions(), questions + 1);
    EXPECT_EQ(Geom(node)->renderMeshRequests(), requests) << "a declined warning draws nothing";
    EXPECT_FALSE(Checked(kSplineBlending)) << "the box shows the setting, still off";
  }
  // Still off after closing and reopening.
  Close();
  Open();
  EXPECT_FALSE(Checked(kSplineBlending));
}

TEST_F(SplineWarningTest, AcceptedOnceNeverAskedAgainWhileLoaded) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  Answer(IDOK);
  int requests = Geom(node)->renderMeshRequests();
  Click(kSplineBlending);
  EXPECT_EQ(Questions(), 1);
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_EQ(Geom(node)->renderMeshRequests(), requests + 1) << "accepting redraws the open window";

  // From now on every answer would be "no", but nobody asks.
  Answer(IDCANCEL);
  Click(kSplineBlending);  // off
  EXPECT_FALSE(Checked(kSplineBlending));
  Click(kSplineBlending);  // on again
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_EQ(Questions(), 1);

  // Not after closing and reopening the panel either; the setting came back too.
  Close();
  Open();
  EXPECT_TRUE(Checked(kSplineBlending));
  Click(kSplineBlending);
  Click(kSplineBlending);
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_EQ(Questions(), 1);

  // A freshly loaded module has forgotten the answer, and its setting is off again.
  Close();
  Reload();
  Open();
  EXPECT_FALSE(Checked(kSplineBlending));
  Answer(IDOK);
  Click(kSplineBlending);
  EXPECT_EQ(Questions(), 2);
}

TEST_F(SplineWarningTest, BlendingCanOnlyBeSetWithTextureMapTriangles) {
  Open();
  Click(kTextureMapTriangles);
  EXPECT_FALSE(standalone::ClickControl(panel(), kSplineBlending));
  EXPECT_EQ(Questions(), 0);
  // The box keeps its state while disabled and shows it again with the texture pass.
  Click(kTextureMapTriangles);
  Click(kSplineBlending);
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_FALSE(Enabled(kSplineBlending));
  Click(kTextureMapTriangles);
  EXPECT_TRUE(Checked(kSplineBlending));
  EXPECT_TRUE(Enabled(kSplineBlending));
}

}  // namespace
}  // namespace module_test

namespace module_test {
namespace {

// The question has no owner window, so the host's panel stays usable while it is up: the
// user may close the utility before answering. The answer then finds no panel to show it
// or to draw from.
TEST_F(SplineWarningTest, ThePanelClosedWhileTheQuestionIsUp) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    Reload();
    Open();
    ASSERT_TRUE(PickByClick(node));
    ASSERT_TRUE(Image()->WindowShown());
    const int asked = Questions();
    standalone::Script().answerMessageBox = [this, answer](const standalone::MessageBoxRecord&) {
      Close();
      return answer;
    };
    const int requests = Geom(node)->renderMeshRequests();
    Click(kSplineBlending);
    EXPECT_EQ(Questions(), asked + 1);
    EXPECT_FALSE(module->utilityOpen());
    EXPECT_EQ(Geom(node)->renderMeshRequests(), requests) << "nothing is drawn with the panel gone";

    // The tick belonged to a panel that is gone: reopened, the panel shows the setting as
    // it was, off. An accepted question is not asked again.
    standalone::Script().answerMessageBox = [](const standalone::MessageBoxRecord&) { return IDOK; };
    Open();
    EXPECT_FALSE(Checked(kSplineBlending));
    Click(kSplineBlending);
    EXPECT_TRUE(Checked(kSplineBlending));
    EXPECT_EQ(Questions(), asked + (answer == IDOK ? 1 : 2));
    Close();
  }
}

// Other panel messages are handled while the question is up. A second click clears the
// box (and the setting) before the first one is answered: the late OK leaves both off.
TEST_F(SplineWarningTest, TheBoxClearedWhileTheQuestionIsUp) {
  SceneNode* node = AddTriangleNode("Tri", 0);
  Open();
  ASSERT_TRUE(PickByClick(node));
  standalone::Script().answerMessageBox = [this](const standalone::MessageBoxRecord&) {
    Click(kSplineBlending);
    return IDOK;
  };
  Click(kSplineBlending);
  EXPECT_EQ(Questions(), 1);
  EXPECT_FALSE(Checked(kSplineBlending));
  Close();
  Open();
  EXPECT_FALSE(Checked(kSplineBlending)) << "the setting follows the box";
  Click(kSplineBlending);
  EXPECT_EQ(Questions(), 1) << "the OK was given";
}

}  // namespace
}  // namespace module_test
