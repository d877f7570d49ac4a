// Helpers for the import tests: a scratch folder per test with text and PNG files written
// into it, and mesh queries the tests share (open edges, visible sides).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "standalone/imageio/image_file.h"
#include "standalone/import/load_scene.h"

namespace standalone::testing {

class ImportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("maploom-import-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path p = folder_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // A w x h PNG whose pixel (x, y) is (x * 1000, y * 1000, 7, 0xFFFF).
  std::string WritePng(const std::string& name, int w = 4, int h = 2) const {
    const std::filesystem::path p = folder_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::vector<BMM_Color_64> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back({static_cast<WORD>(x * 1000), static_cast<WORD>(y * 1000), 7, 0xFFFF});
    std::string error;
    EXPECT_TRUE(WriteImageFile(p.string(), "png", pixels.data(), w, h, WriteOptions{}, &error)) << error;
    return p.string();
  }

  std::filesystem::path folder_;
};

// The geometric object of a node, or null.
inline GeomObject* GeomOf(SceneNode* node) { return node ? dynamic_cast<GeomObject*>(node->object()) : nullptr; }

// Number of faces using each undirected edge (vertex pairs) of the mesh.
inline std::map<std::pair<DWORD, DWORD>, int> EdgeUse(const Mesh& mesh) {
  std::map<std::pair<DWORD, DWORD>, int> use;
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    for (int s = 0; s < 3; ++s) {
      DWORD a = mesh.faces()[f].v[s], b = mesh.faces()[f].v[(s + 1) % 3];
      ++use[{std::min(a, b), std::max(a, b)}];
    }
  return use;
}

// Edges of the mesh used by exactly one face.
inline int OpenEdges(const Mesh& mesh) {
  int open = 0;
  for (const auto& [edge, count] : EdgeUse(mesh)) open += count == 1;
  return open;
}

// Visible sides summed over all faces.
inline int VisibleSides(const Mesh& mesh) {
  int n = 0;
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    for (int s = 0; s < 3; ++s) n += mesh.faces()[f].getEdgeVis(s) ? 1 : 0;
  return n;
}

// Where the real model files of Debian's assimp-testmodels are, or "" when not installed.
inline std::string TestModelsFolder() {
  for (const char* dir : {"/usr/share/assimp/models", "/usr/share/assimp-testmodels/models"})
    if (std::filesystem::is_directory(dir)) return dir;
  return "";
}

}  // namespace standalone::testing
