// The standalone host's core interface: the scene, the current time, the command panel's
// rollup pages, pick modes and one viewport that answers "the node under this point".
#pragma once

#include <string>
#include <vector>

#include "host/core.h"
#include "standalone/runtime/window.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// A top view of the scene (world x to the right, world y up) fitted into a 640 x 480
// viewport; a node's hit area is its world bounding box, a point for nodes without a mesh.
class Viewport final : public ViewExp {
 public:
  INode* GetClosestHit() override { return closestHit_; }
  void SetClosestHit(INode* node) { closestHit_ = node; }
  HWND window() { return &window_; }

 private:
  INode* closestHit_ = nullptr;
  HWND__ window_{HWND__::Kind::Viewport};
};

// A view as a front end draws it: a world point goes to the pixel
//   x = (row 0 . [p, 1]) / (row 2 . [p, 1]),  y = (row 1 . [p, 1]) / (row 2 . [p, 1]),
// row 2 being (0, 0, 0, 1) for an orthographic view. Points with a divisor at or below
// 1e-6 (behind a perspective camera) have no pixel.
struct ViewProjection {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  // The pixel of world point p (x, y, z); false when it has none.
  bool Project(const double p[3], double* x, double* y) const;
};

class Core final : public Interface {
 public:
  Core();
  ~Core() override;

  TimeValue GetTime() override { return time_; }
  HWND GetMAXHWnd() override { return &mainWindow_; }
  INode* GetRootNode() override { return &root_; }
  void SetPickMode(PickModeCallback* mode) override;
  void ClearPickMode() override;
  INode* PickNode(HWND hwnd, IPoint2 p, PickNodeCallback* filter) override;
  HWND AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title,
                     LPARAM param, DWORD flags, int category) override;
  void DeleteRollupPage(HWND page) override;
  // The host state's stroke recorder while it records strokes (vector output), else none.
  ILineSink* GetLineSink() override;
  // The host state's face-findings recorder while it records them (maploom check), else none.
  IFaceReport* GetFaceReport() override;
  // The calibrated photo cameras of the render, when it has some (borrowed; null: none).
  IPhotoCameras* GetPhotoCameras() override { return photoCameras_; }
  void SetPhotoCameras(IPhotoCameras* cameras) { photoCameras_ = cameras; }

  SceneNode& root() { return root_; }
  void SetTime(TimeValue t) { time_ = t; }
  Viewport& viewport() { return viewport_; }
  PickModeCallback* pickMode() const { return pickMode_; }

  // The panel pages currently shown, in the order added.
  struct RollupPage {
    HWND window;
    std::string title;
    int category;
  };
  const std::vector<RollupPage>& rollupPages() const { return pages_; }

  // What the user does in the viewport while a pick mode is active: the mode's hit test,
  // then its pick, then (when the pick answers nonzero) the end of the mode. Answers
  // whether a node was picked.
  bool ClickViewport(IPoint2 point);
  // The same in a view of the front end's own: the hit test sees each node's hit area as
  // that view shows it (the bounding box of its projected vertices).
  bool ClickViewport(IPoint2 point, const ViewProjection& view);
  // The same, aimed at one node: the hit test sees only that node, so the pick mode's
  // filter still decides. PickNodeByName aims at the first node of that name.
  bool PickNode(SceneNode* node);
  bool PickNodeByName(const std::string& name);
  // Where the node appears in the viewport (the centre of its hit area).
  IPoint2 ScreenPointOf(SceneNode* node);
  // Whether the node has a place in the viewport: its world coordinates are finite (a
  // transform can scale finite vertices past the float range).
  bool CanPlace(SceneNode* node);

 private:
  SceneNode root_{"Scene Root"};
  TimeValue time_ = 0;
  HWND__ mainWindow_{HWND__::Kind::MainWindow};
  Viewport viewport_;
  PickModeCallback* pickMode_ = nullptr;
  std::vector<RollupPage> pages_;
  SceneNode* aimedAt_ = nullptr;  // PickNode's target during its hit test
  const ViewProjection* view_ = nullptr;  // the front end's view during its hit test
  IPhotoCameras* photoCameras_ = nullptr;
};

// The core that GetCOREInterface answers; set by whoever runs the host (null: none).
void SetCore(Core* core);
Core* CurrentCore();

// Module resources registered under an instance handle (see host/resources.h).
void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources);
void UnregisterModuleResources(HINSTANCE module);
const ModuleResources* FindModuleResources(HINSTANCE module);

}  // namespace standalone
