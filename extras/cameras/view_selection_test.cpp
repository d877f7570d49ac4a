// The best view per face and the smoothness term, on hand-made score tables over a strip of
// faces, and the faces that share an edge.
#include "extras/cameras/view_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five faces in a row, each sharing an edge with the next:
//   [0]-[1]-[2]-[3]-[4]
const std::vector<std::array<int, 2>> kStrip = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};

TEST(ChooseFaceViews, BestViewAndSmoothness) {
  struct Case {
    std::string name;
    std::vector<std::array<long long, 2>> scores;  // per face: camera 0, camera 1
    double smoothness;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"without smoothness each face takes its best camera",
       {{100, 10}, {100, 10}, {95, 100}, {100, 10}, {100, 10}},
       0,
       {0, 0, 1, 0, 0}},
      {"a face that a camera barely beats takes its neighbours' camera",
       {{100, 10}, {100, 10}, {95, 100}, {100, 10}, {100, 10}},
       0.25,
       {0, 0, 0, 0, 0}},
      {"a face that a camera clearly beats keeps it",
       {{100, 10}, {100, 10}, {10, 100}, {100, 10}, {100, 10}},
       0.25,
       {0, 0, 1, 0, 0}},
      {"a camera that does not see a face is never given to it",
       {{100, 10}, {100, 10}, {0, 100}, {100, 10}, {100, 10}},
       0.25,
       {0, 0, 1, 0, 0}},
      {"a face no camera sees has none",
       {{100, 10}, {0, 0}, {100, 10}, {100, 10}, {100, 10}},
       0.25,
       {0, -1, 0, 0, 0}},
      {"equal scores go to the lower camera",
       {{50, 50}, {50, 50}, {50, 50}, {50, 50}, {50, 50}},
       0.25,
       {0, 0, 0, 0, 0}},
      {"a face between two runs takes the camera that sees it better",
       {{10, 100}, {10, 100}, {100, 90}, {100, 10}, {100, 10}},
       0.25,
       {1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<long long> flat;
    for (const auto& s : c.scores) flat.insert(flat.end(), s.begin(), s.end());
    EXPECT_EQ(ChooseFaceViews(flat, 5, 2, kStrip, c.smoothness), c.expected) << c.name;
  }
}

// Two quads side by side, split into triangles; the faces across the middle share an edge,
// and faces that only touch at a corner are not neighbours:
//   3---4---5
//   | 1/| 3/|
//   |/0 |/2 |
//   0---1---2
TEST(FaceNeighbours, FacesSharingAnEdge) {
  const std::vector<float> positions(18, 0.0f);
  const std::vector<int> faces = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
  const WorldTriangles world{positions.data(), 6, faces.data(), 4};
  const std::vector<std::array<int, 2>> expected = {{0, 1}, {0, 3}, {2, 3}};
  EXPECT_EQ(FaceNeighbours(world), expected);
}

}  // namespace
