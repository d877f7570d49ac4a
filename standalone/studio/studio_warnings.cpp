// The command line's render checks, run on the studio's picked node with the panel's
// settings, in the page's words.
#include "standalone/studio/studio_warnings.h"

#include <optional>

#include "extras/extras_controls.h"
#include "panel/panel_controls.h"
#include "standalone/cli/render_checks.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Turns the panel's current settings into a RenderOptions, runs the command line's layout checks
// on a node with them and rewords the findings for the page. CheckPickedNode leads: BoxTicked and
// SpinnerValue fetch each setting through ControlOnAnyPage, CheckLayout does the checking, and
// InPageTerms replaces flag names. Nothing is kept between calls, so a result is only as current
// as the controls were at that moment. A control found on no page gives nullopt, and a default
// steps in.
HWND__* ControlOnAnyPage(Core& core, int id) {
  for (const Core::RollupPage& page : core.rollupPages())
    if (page.window)
      if (HWND__* control = FindControl(page.window, id)) return control;
  return nullptr;
}

// The flags the checks name, and the controls of the page that set the same.
struct Term {
  const char* flagWords;
  const char* pageWords;
};
// Entries match literally, so a reworded check slips through with its flag name. InPageTerms
// searches from the start after each replacement, so pageWords must not contain its own flagWords
// or the loop never ends; the last entry avoids this because its flagWords begin with "(--".
const Term kTerms[] = {
    {"--ticks: ", "Use Tick Marks: "},
    {"--use-mat-id: ", "Use Mat ID: "},
    {"(--all-edges draws the hidden ones)", "(Draw all edges draws the hidden ones)"},
    {"check --channel and the UVs", "check Map Channel and the UVs"},
    {"--no-overlay-wireframe leaves out the wireframe", "Overlay Wireframe is off"},
    {"(--texture-dir DIR looks in more folders)", "(maploom studio --texture-dir DIR looks in more folders)"},
};

}  // namespace

std::string InPageTerms(const std::string& line) {
  std::string text = line;
  for (const Term& t : kTerms)
    for (std::size_t at; (at = text.find(t.flagWords)) != std::string::npos;)
      text.replace(at, std::string(t.flagWords).size(), t.pageWords);
  return text;
}

std::optional<bool> BoxTicked(Core& core, int id) {
  HWND__* control = ControlOnAnyPage(core, id);
  if (!control) return std::nullopt;
  return control->checked;
}

std::optional<int> SpinnerValue(Core& core, int id) {
  HWND__* control = ControlOnAnyPage(core, id);
  if (!control) return std::nullopt;
  return control->value;
}

NodeWarnings CheckPickedNode(Core& core, SceneNode& node, const std::vector<std::string>& textureDirs) {
  NodeWarnings out;
  // A node whose object is missing or no geometry gets an empty result, without warnings or a
  // cause.
  if (!dynamic_cast<GeomObject*>(node.object())) return out;
  // The settings as given: every control of the page is set one way or the other.
  RenderOptions options;
  options.channel = SpinnerValue(core, kChannelSpinner).value_or(1);
  options.textureMapTriangles = BoxTicked(core, kTextureMapTrianglesBox).value_or(true);
  options.tickMarks = BoxTicked(core, kUseTickMarksBox).value_or(false);
  options.overlayWireframe = BoxTicked(core, kOverlayWireframeBox).value_or(false);
  options.useMatId = BoxTicked(core, kUseMatIdBox).value_or(false);
  options.matId = SpinnerValue(core, kMatIdSpinner).value_or(1);
  options.drawAllEdges = BoxTicked(core, kDrawAllEdgesBox).value_or(false);
  options.extras.given["sub-materials"] = BoxTicked(core, kSubMaterialsByMatIdBox).value_or(false);
  options.scene.textureDirs = textureDirs;
  // Photos projected in place of the textures: a missing texture image leaves nothing empty.
  IPhotoCameras* cameras = core.GetPhotoCameras();
  options.projectFromCameras =
      cameras && cameras->Count() > 0 && BoxTicked(core, kProjectFromCamerasBox).value_or(false);
  LayoutChecks checks = CheckLayout(node, "node \"" + node.name() + "\"", options);
  for (std::string& w : checks.warnings) {
    std::string line = InPageTerms(w);
    // The hint is added only where a texture is missing, the wireframe is off and the line speaks
    // of something empty. Dereferencing overlayWireframe relies on its assignment above.
    if (checks.missingTexture && !*options.overlayWireframe && line.find(" empty") != std::string::npos &&
        line.find("texture") != std::string::npos)
      line += "; tick Overlay Wireframe to see the layout over the image";
    out.warnings.push_back(std::move(line));
  }
  out.said = std::move(checks.said);
  out.emptyCause = InPageTerms(checks.emptyCause);
  return out;
}

bool EmptyImage(const BMM_Color_64* pixels, int width, int height) {
  // A zero or negative size answers false before the pixels are looked at.
  return width > 0 && height > 0 && NothingDrawn(pixels, width, height);
}

std::string EmptyImageText(const std::string& emptyCause) {
  return "the image is empty: not one pixel was drawn: " + emptyCause;
}

}  // namespace standalone
