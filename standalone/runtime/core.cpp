// The standalone core interface: scene root, time, rollup pages, pick modes and the
// viewport's hit test.
#include "standalone/runtime/core.h"

#include <algorithm>
#include <cfloat>
#include <map>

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

struct Box {
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  void Add(const Point3& p) {
    minX = std::min(minX, p.x); minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x); maxY = std::max(maxY, p.y);
  }
  bool Empty() const { return minX > maxX; }
};

// The node's hit area in world x, y: its mesh's bounding box, or its position.
Box WorldBox(SceneNode* node, TimeValue t) {
  Box box;
  Matrix3 tm = node->GetObjectTM(t);
  if (auto* geom = dynamic_cast<GeomObject*>(node->object())) {
    const Mesh& mesh = geom->mesh();
    for (int i = 0; i < mesh.getNumVerts(); ++i) box.Add(tm.PointTransform(mesh.verts()[i]));
  }
  if (box.Empty()) box.Add(tm.GetTrans());
  return box;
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
      scene.Add({b.minX, b.minY, 0});
      scene.Add({b.maxX, b.maxY, 0});
    }
    valid = !scene.Empty();
    float spanX = std::max(scene.maxX - scene.minX, 1e-6f), spanY = std::max(scene.maxY - scene.minY, 1e-6f);
    scale = std::min(600.0f / spanX, 440.0f / spanY);
  }
  Point2 ToScreen(float x, float y) const {
    return {320.0f + (x - (scene.minX + scene.maxX) / 2) * scale, 240.0f - (y - (scene.minY + scene.maxY) / 2) * scale};
  }
  Box scene;
  float scale = 1.0f;
  bool valid = false;
};

}  // namespace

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
  if (!fit.valid) return nullptr;
  auto toScreen = [&](float x, float y) { return fit.ToScreen(x, y); };

  // The smallest accepted hit area that contains the point, with a few pixels of slack.
  INode* best = nullptr;
  float bestArea = FLT_MAX;
  for (SceneNode* n : nodes) {
    Box b = WorldBox(n, time_);
    Point2 lo = toScreen(b.minX, b.maxY), hi = toScreen(b.maxX, b.minY);
    const float slack = 3.0f;
    if (p.x < lo.x - slack || p.x > hi.x + slack || p.y < lo.y - slack || p.y > hi.y + slack) continue;
    float area = (hi.x - lo.x) * (hi.y - lo.y);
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
  Point2 p = fit.ToScreen((b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2);
  return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

bool Core::ClickViewport(IPoint2 point) {
  PickModeCallback* mode = pickMode_;
  if (!mode) return false;
  if (!mode->HitTest(this, viewport_.window(), &viewport_, point, 0)) return false;
  if (!mode->Pick(this, &viewport_)) return false;
  if (pickMode_ == mode) ClearPickMode();
  return true;
}

bool Core::PickNodeByName(const std::string& name) {
  SceneNode* node = root_.FindByName(name);
  if (!node || node == &root_) return false;
  aimedAt_ = node;
  bool picked = ClickViewport(ScreenPointOf(node));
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
