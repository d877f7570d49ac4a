// The pick of a command-line render, drawn as cheaply as the saved image allows; see
// headless_pick.h.
#include "standalone/cli/headless_pick.h"

#include "panel/panel_controls.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// A material ID no face has: the filter compares a face's ID + 1, which is never 0.
constexpr int kNoFaceMatId = 0;

bool IsChecked(HWND panel, int id) {
  const HWND__* box = FindControl(panel, id);
  return box && box->checked;
}

}  // namespace

std::vector<HeadlessPick::ControlState> HeadlessPick::Snapshot(HWND panel) {
  std::vector<ControlState> state;
  for (const auto& c : panel->children) {
    // The Pick Object button shows the picked node: the pick changes it, nothing else may.
    if (c->kind != HWND__::Kind::Control || c->id == kPickObjectButton) continue;
    state.push_back({c->id, c->checked, c->enabled, c->value, c->text});
  }
  return state;
}

void HeadlessPick::Before(HWND panel) {
  before_ = Snapshot(panel);
  textureUnticked_ = useMatIdTicked_ = matIdChanged_ = false;
  // No texture pass: the pick draws the wireframe pass instead, under the material filter.
  if (IsChecked(panel, kTextureMapTrianglesBox)) {
    ClickControl(panel, kTextureMapTrianglesBox);
    textureUnticked_ = !IsChecked(panel, kTextureMapTrianglesBox);
  }
  if (IsChecked(panel, kTextureMapTrianglesBox)) return;  // the filter holds only without it
  if (!IsChecked(panel, kUseMatIdBox)) {
    ClickControl(panel, kUseMatIdBox);
    useMatIdTicked_ = IsChecked(panel, kUseMatIdBox);
  }
  const HWND__* spinner = FindControl(panel, kMatIdSpinner);
  if (!spinner || !IsChecked(panel, kUseMatIdBox)) return;
  matIdBefore_ = spinner->value;
  if (spinner->value != kNoFaceMatId) matIdChanged_ = SpinnerChangedByUser(panel, kMatIdSpinner, kNoFaceMatId);
}

bool HeadlessPick::After(HWND panel, const std::function<void()>& closeImageWindow, std::string* error) {
  const bool changed = textureUnticked_ || useMatIdTicked_ || matIdChanged_;
  if (changed) closeImageWindow();  // nothing is drawn again while the controls go back
  // In the reverse order: ticking the texture box again forces Use Mat ID on.
  if (matIdChanged_) SpinnerChangedByUser(panel, kMatIdSpinner, matIdBefore_);
  if (useMatIdTicked_) ClickControl(panel, kUseMatIdBox);
  if (textureUnticked_) ClickControl(panel, kTextureMapTrianglesBox);
  textureUnticked_ = useMatIdTicked_ = matIdChanged_ = false;
  if (!changed || Snapshot(panel) == before_) return true;
  *error = "the panel's controls could not be set back as they were after the pick";
  return false;
}

}  // namespace standalone
