// The Extras page's options: registered on `maploom render`, and applied to the page's
// controls through the page's own dialog procedure.
#include "standalone/cli/extras_options.h"

#include <CLI/CLI.hpp>

#include "standalone/cli/cli_flags.h"
#include "standalone/cli/render_options.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/scene.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Controls of the Extras page's dialog template (104).
constexpr int kExtrasTemplate = 104;
constexpr int kBakeMirrored = 1501, kSubMaterialsByMatId = 1502, kTransparentBackground = 1503,
              kFillMaterial = 1504, kFillIsland = 1505, kFillCheck = 1506, kAntialias = 1507, kClipLines = 1508;
constexpr int kPaddingSpinner = 1511, kFillOpacitySpinner = 1513, kLineWidthSpinner = 1515;

// One of several words.
template <typename T>
void AddChoice(CLI::App* app, const std::string& flag, std::optional<T>& target,
               const std::vector<std::pair<std::string, T>>& words, const std::string& help) {
  std::string list;
  for (const auto& [word, value] : words) list += (list.empty() ? "" : ", ") + word;
  app->add_option_function<std::string>(
         flag,
         [&target, flag, words, list](const std::string& text) {
           for (const auto& [word, value] : words)
             if (text == word) {
               target = value;
               return;
             }
           throw CLI::ValidationError(flag + ": \"" + text + "\" is not one of " + list);
         },
         help + " (" + list + ")")
      ->type_name("WORD");
}

HWND ExtrasPage(Core& core) {
  for (const Core::RollupPage& page : core.rollupPages())
    if (page.window && page.window->id == kExtrasTemplate) return page.window;
  return nullptr;
}

void SetBox(HWND page, int id, bool on) {
  HWND__* box = FindControl(page, id);
  if (box && box->checked != on) ClickControl(page, id);
}

bool SetSpinner(HWND page, int id, const char* flag, int value, std::string* error) {
  HWND__* spinner = FindControl(page, id);
  if (!spinner) {
    *error = std::string("the Extras page has no control for ") + flag;
    return false;
  }
  if (value < spinner->minimum || value > spinner->maximum) {
    *error = std::string(flag) + " must lie between " + std::to_string(spinner->minimum) + " and " +
             std::to_string(spinner->maximum);
    return false;
  }
  if (spinner->value != value) SpinnerChangedByUser(page, id, value);
  return true;
}

bool AnyGiven(const ExtrasOptions& o) {
  return o.asWritten || o.bakeMirrored || o.transparentBackground || o.antialias || o.clipLines ||
         o.subMaterialsByMatId || o.padding || o.fillOpacity || o.lineWidth || o.fill;
}

// A multi/sub-object material that a model file made (one material per face), as opposed to
// a projection rig, whose sub-materials are photos chosen by face normal.
bool HasPerFaceMaterials(SceneNode* node) {
  auto* multi = node ? dynamic_cast<MultiMaterial*>(node->material()) : nullptr;
  return multi && !multi->projection;
}

}  // namespace

void AddExtrasOptions(CLI::App* render, ExtrasOptions& o) {
  AddSwitch(render, "bake-mirrored", o.bakeMirrored, "Fill mirrored (clockwise) layout faces too (default)",
            "Leave mirrored layout faces unfilled, as the plug-in does by default");
  AddChoice<bool>(render, "--sub-materials", o.subMaterialsByMatId, {{"normal", false}, {"material-id", true}},
                  "What a multi/sub-object material's sub-materials mean: projections chosen by face normal, or "
                  "one per material ID (default: normal for a \"projection\" material, material-id otherwise)");
  AddNumber(render, "--padding", o.padding, 0, 64,
            "Spread the bake this many pixels into the gaps around it (default 0)");
  AddSwitch(render, "transparent-background", o.transparentBackground,
            "Pixels no face covers keep the background with alpha 0, also after --spline",
            "Spline blending decides every pixel (default)");
  AddChoice<int>(render, "--fill", o.fill, {{"off", 0}, {"material", 1}, {"island", 2}, {"check", 3}},
                 "Fill the layout's faces by material ID, by UV island, or check them: flipped red, "
                 "overlapping orange, outside 0-1 blue, the rest grey (default off)");
  AddNumber(render, "--fill-opacity", o.fillOpacity, 0, 100, "Opacity of the face fill in percent (default 50)");
  AddNumber(render, "--line-width", o.lineWidth, 1, 16, "Width of the wireframe and tick strokes (default 1)");
  AddSwitch(render, "antialias", o.antialias, "Anti-aliased wireframe and tick strokes",
            "Plain pixel lines (default)");
  AddSwitch(render, "clip-lines", o.clipLines, "Cut the wireframe at the image edge",
            "Lines leaving the image re-enter on the other side (default)");
  render->add_flag("--as-written", o.asWritten,
                   "Every Extras control at the plug-in's default (no mirrored faces, sub-materials by normal), "
                   "whatever the scene; options given still apply");
}

bool ApplyExtrasOptions(Core& core, SceneNode* node, const ExtrasOptions& o, std::string* error) {
  HWND page = ExtrasPage(core);
  if (!page) {
    if (!AnyGiven(o)) return true;  // an older module: its render is as written anyway
    *error = "the plug-in module has no Extras page for --as-written and the Extras options";
    return false;
  }
  const bool mirrored = o.bakeMirrored.value_or(!o.asWritten);
  const bool byMatId = o.subMaterialsByMatId.value_or(!o.asWritten && HasPerFaceMaterials(node));
  SetBox(page, kBakeMirrored, mirrored);
  SetBox(page, kSubMaterialsByMatId, byMatId);
  if (o.transparentBackground) SetBox(page, kTransparentBackground, *o.transparentBackground);
  if (o.antialias) SetBox(page, kAntialias, *o.antialias);
  if (o.clipLines) SetBox(page, kClipLines, *o.clipLines);
  if (o.fill) {
    const int boxes[] = {0, kFillMaterial, kFillIsland, kFillCheck};
    if (*o.fill == 0) {
      for (int box : {kFillMaterial, kFillIsland, kFillCheck}) SetBox(page, box, false);
    } else {
      SetBox(page, boxes[*o.fill], true);
    }
  }
  return (!o.padding || SetSpinner(page, kPaddingSpinner, "--padding", *o.padding, error)) &&
         (!o.fillOpacity || SetSpinner(page, kFillOpacitySpinner, "--fill-opacity", *o.fillOpacity, error)) &&
         (!o.lineWidth || SetSpinner(page, kLineWidthSpinner, "--line-width", *o.lineWidth, error));
}

bool TickClipLines(Core& core) {
  for (const Core::RollupPage& page : core.rollupPages()) {
    HWND__* box = page.window ? FindControl(page.window, kClipLines) : nullptr;
    if (!box) continue;
    if (!box->checked) ClickControl(page.window, kClipLines);
    return box->checked;
  }
  return false;
}

}  // namespace standalone
