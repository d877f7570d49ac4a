// The view record handed to the host with every render-mesh request: a 640 x 480 screen,
// identity world-to-view transform, a projection that keeps x and y, and 0 for every other
// request of the view interface.
#pragma once

#include "host/scene.h"

class RenderMeshView final : public View {
 public:
  RenderMeshView() {
    screenW = 640.0f;
    screenH = 480.0f;
    worldToView.IdentityMatrix();
  }
  Point2 ViewToScreen(Point3 p) override { return {p.x, p.y}; }
  BOOL CheckForRenderAbort() override { return 0; }
  int Execute(int, void*) override { return 0; }
};
