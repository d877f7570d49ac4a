// The standalone core interface: scene root, time, rollup pages, pick modes and the
// viewport's hit test.
#include "standalone/runtime/core.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "standalone/runtime/host_state.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

Core* currentCore = nullptr;

std::map<HINSTANCE, const ModuleResources*>& Registry() {
  static std::map<HINSTANCE, const ModuleResources*> registry;
  return registry;
}

const DialogTemplate* FindTemplate(HINSTANCE module, int id) {
  const ModuleResources* r = FindModuleResources(module);
  if (!r) return nullptr;
  for (int i = 0; i < r->dialogCount; ++i)
    if (r->dialogs[i].id == id) return &r->dialogs[i];
  return nullptr;
}

// Hit areas are worked out in double precision: the corners of a mesh at 3e38 (or a
// transform that scales one past the float range) stay finite, and so do the spans and
// centres made from them. A box holding a non-finite value (a model with infinities or
// NaN) is not finite and is left out of the fit and of the hit test.
struct Box {
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  bool finite = true;
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      finite = false;
      return;
    }
    minX = std::min(minX, x); minY = std::min(minY, y);
    maxX = std::max(maxX, x); maxY = std::max(maxY, y);
  }
  bool Empty() const { return minX > maxX; }
  bool Usable() const { return finite && !Empty(); }
};

// x and y of tm applied to p, in double.
void AddTransformed(Box& box, const Matrix3& tm, const Point3& p) {
  const Point3 &a = tm.GetRow(0), &b = tm.GetRow(1), &c = tm.GetRow(2), &t = tm.GetRow(3);
  const double x = double{p.x} * a.x + double{p.y} * b.x + double{p.z} * c.x + t.x;
  const double y = double{p.x} * a.y + double{p.y} * b.y + double{p.z} * c.y + t.y;
  box.Add(x, y);
}

// While one pick by name runs, every step of it (the point aimed at, the viewport fit, the
// hit test) asks for the same nodes' boxes, and each box is a pass over all of a mesh's
// vertices: the boxes are kept here for the pick's length, until the pick mode's Pick
// (which may change the scene) is called.
struct PickBoxes {
  std::vector<std::pair<const SceneNode*, Box>> boxes;
  TimeValue time = 0;
};
thread_local PickBoxes* pickBoxes = nullptr;

Box MeshWorldBox(SceneNode* node, TimeValue t);

// The node's hit area in world x, y: its mesh's bounding box, or its position.
Box WorldBox(SceneNode* node, TimeValue t) {
  if (!pickBoxes || pickBoxes->time != t) return MeshWorldBox(node, t);
  for (const auto& [known, box] : pickBoxes->boxes)
    if (known == node) return box;
  const Box box = MeshWorldBox(node, t);
  pickBoxes->boxes.emplace_back(node, box);
  return box;
}

Box MeshWorldBox(SceneNode* node, TimeValue t) {
  Box box;
  Matrix3 tm = node->GetObjectTM(t);
  if (auto* geom = dynamic_cast<GeomObject*>(node->object())) {
    const Mesh& mesh = geom->mesh();
    for (int i = 0; i < mesh.getNumVerts(); ++i) AddTransformed(box, tm, mesh.verts()[i]);
  }
  if (box.Empty() && box.finite) AddTransformed(box, tm, Point3(0, 0, 0));
  return box;
}

// A screen coordinate as an int: the fit keeps usable boxes near the 640 x 480 viewport,
// and anything else (far off screen) is clamped well inside the int range.
int ScreenCoordinate(double v) {
  if (!(v == v)) return INT_MIN / 2;  // NaN: far off screen
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

void CollectNodes(SceneNode* node, std::vector<SceneNode*>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    out.push_back(node->child(i));
    CollectNodes(node->child(i), out);
  }
}

// The whole scene fitted into the 640 x 480 viewport, keeping the aspect.
struct ViewportFit {
  ViewportFit(SceneNode& root, TimeValue t) {
    std::vector<SceneNode*> all;
    CollectNodes(&root, all);
    for (SceneNode* n : all) {
      Box b = WorldBox(n, t);
      if (!b.Usable()) continue;
      scene.Add(b.minX, b.minY);
      scene.Add(b.maxX, b.maxY);
    }
    valid = scene.Usable();
    const double spanX = std::max(scene.maxX - scene.minX, 1e-6), spanY = std::max(scene.maxY - scene.minY, 1e-6);
    scale = std::min(600.0 / spanX, 440.0 / spanY);
    // Halved before adding: the sum of two coordinates near the float limit stays finite.
    centreX = scene.minX / 2 + scene.maxX / 2;
    centreY = scene.minY / 2 + scene.maxY / 2;
  }
  void ToScreen(double x, double y, double* sx, double* sy) const {
    *sx = 320.0 + (x - centreX) * scale;
    *sy = 240.0 - (y - centreY) * scale;
  }
  Box scene;
  double scale = 1.0, centreX = 0, centreY = 0;
  bool valid = false;
};

// The node's hit area in a front end's view: the pixel box of its projected vertices (its
// position for nodes without a mesh); empty when nothing of it lies in front of the view.
Box ViewBox(SceneNode* node, TimeValue t, const ViewProjection& view) {
  Box box;
  const Matrix3 tm = node->GetObjectTM(t);
  auto add = [&](const Point3& local) {
    const Point3 &a = tm.GetRow(0), &b = tm.GetRow(1), &c = tm.GetRow(2), &o = tm.GetRow(3);
    const double world[3] = {double{local.x} * a.x + double{local.y} * b.x + double{local.z} * c.x + o.x,
                             double{local.x} * a.y + double{local.y} * b.y + double{local.z} * c.y + o.y,
                             double{local.x} * a.z + double{local.y} * b.z + double{local.z} * c.z + o.z};
    double x, y;
    if (view.Project(world, &x, &y)) box.Add(x, y);
  };
  auto* geom = dynamic_cast<GeomObject*>(node->object());
  if (geom && geom->mesh().getNumVerts() > 0) {
    const Mesh& mesh = geom->mesh();
    for (int i = 0; i < mesh.getNumVerts(); ++i) add(mesh.verts()[i]);
  } else {
    add(Point3(0, 0, 0));
  }
  return box;
}

}  // namespace

bool ViewProjection::Project(const double p[3], double* x, double* y) const {
  auto row = [&](int r) { return m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3]; };
  const double w = row(2);
  if (!(w > 1e-6)) return false;
  *x = row(0) / w;
  *y = row(1) / w;
  return std::isfinite(*x) && std::isfinite(*y);
}

Core::Core() = default;

Core::~Core() {
  while (!pages_.empty()) DeleteRollupPage(pages_.back().window);
  if (currentCore == this) currentCore = nullptr;
}

void Core::SetPickMode(PickModeCallback* mode) {
  if (pickMode_ == mode) return;
  ClearPickMode();
  pickMode_ = mode;
  if (mode) mode->EnterMode(this);
}

void Core::ClearPickMode() {
  PickModeCallback* mode = pickMode_;
  pickMode_ = nullptr;
  if (mode) mode->ExitMode(this);
}

INode* Core::PickNode(HWND, IPoint2 p, PickNodeCallback* filter) {
  viewport_.SetClosestHit(nullptr);
  std::vector<SceneNode*> nodes;
  if (aimedAt_) nodes.push_back(aimedAt_);
  else CollectNodes(&root_, nodes);

  ViewportFit fit(root_, time_);
  if (!view_ && !fit.valid) return nullptr;

  // The smallest accepted hit area that contains the point, with a few pixels of slack.
  INode* best = nullptr;
  double bestArea = DBL_MAX;
  for (SceneNode* n : nodes) {
    // The hit area in pixels: in the front end's view when one is given, else in the top
    // view fitted to the scene.
    double loX, loY, hiX, hiY;
    if (view_) {
      Box b = ViewBox(n, time_, *view_);
      if (!b.Usable()) continue;
      loX = b.minX, loY = b.minY, hiX = b.maxX, hiY = b.maxY;
    } else {
      Box b = WorldBox(n, time_);
      if (!b.Usable()) continue;
      fit.ToScreen(b.minX, b.maxY, &loX, &loY);
      fit.ToScreen(b.maxX, b.minY, &hiX, &hiY);
    }
    const double slack = 3.0;
    if (p.x < loX - slack || p.x > hiX + slack || p.y < loY - slack || p.y > hiY + slack) continue;
    double area = (hiX - loX) * (hiY - loY);
    if (area >= bestArea) continue;
    if (filter && !filter->Filter(n)) continue;
    best = n;
    bestArea = area;
  }
  viewport_.SetClosestHit(best);
  return best;
}

IPoint2 Core::ScreenPointOf(SceneNode* node) {
  ViewportFit fit(root_, time_);
  if (!fit.valid || !node) return {};
  Box b = WorldBox(node, time_);
  if (!b.Usable()) return {INT_MIN / 2, INT_MIN / 2};  // nowhere on screen: nothing is hit
  double x, y;
  fit.ToScreen(b.minX / 2 + b.maxX / 2, b.minY / 2 + b.maxY / 2, &x, &y);
  return {ScreenCoordinate(x), ScreenCoordinate(y)};
}

bool Core::CanPlace(SceneNode* node) { return node && WorldBox(node, time_).Usable(); }

bool Core::ClickViewport(IPoint2 point) {
  PickModeCallback* mode = pickMode_;
  if (!mode) return false;
  if (!mode->HitTest(this, viewport_.window(), &viewport_, point, 0)) return false;
  pickBoxes = nullptr;  // the pick may change the scene: boxes from here on are made afresh
  if (!mode->Pick(this, &viewport_)) return false;
  if (pickMode_ == mode) ClearPickMode();
  return true;
}

bool Core::ClickViewport(IPoint2 point, const ViewProjection& view) {
  view_ = &view;
  bool picked = ClickViewport(point);
  view_ = nullptr;
  return picked;
}

bool Core::PickNodeByName(const std::string& name) { return PickNode(root_.FindByName(name)); }

bool Core::PickNode(SceneNode* node) {
  if (!node || node == &root_) return false;
  aimedAt_ = node;
  PickBoxes boxes{{}, time_};
  pickBoxes = &boxes;
  bool picked = ClickViewport(ScreenPointOf(node));
  pickBoxes = nullptr;
  aimedAt_ = nullptr;
  return picked;
}

HWND Core::AddRollupPage(HINSTANCE module, int dialogId, DLGPROC proc, const char* title, LPARAM param,
                         DWORD, int category) {
  const DialogTemplate* tmpl = FindTemplate(module, dialogId);
  if (!tmpl) {
    ReportHostError("the module has no dialog template " + std::to_string(dialogId));
    return nullptr;
  }
  // The page is listed before the dialog is created, as the real panel lists it before the
  // dialog procedure sees WM_INITDIALOG.
  pages_.push_back({nullptr, title ? title : "", category});
  std::size_t index = pages_.size() - 1;
  HWND window = CreateDialogFromTemplate(*tmpl, proc, param);
  pages_[index].window = window;
  return window;
}

void Core::DeleteRollupPage(HWND page) {
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const RollupPage& p) { return p.window == page; });
  if (it == pages_.end()) return;
  pages_.erase(it);
  DestroyDialog(page);
}

ILineSink* Core::GetLineSink() { return Host().recordStrokes ? &Host().strokeRecorder : nullptr; }

IFaceReport* Core::GetFaceReport() { return Host().recordFaceFindings ? &Host().faceFindings : nullptr; }

void SetCore(Core* core) { currentCore = core; }
Core* CurrentCore() { return currentCore; }

void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources) {
  Registry()[module] = resources;
}
void UnregisterModuleResources(HINSTANCE module) { Registry().erase(module); }
const ModuleResources* FindModuleResources(HINSTANCE module) {
  auto it = Registry().find(module);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace standalone
