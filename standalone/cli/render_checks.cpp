// Checks of a node and of a rendered image for the command line's warnings.
#include "standalone/cli/render_checks.h"

#include <cmath>

namespace standalone {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Faces(long long n) { return std::to_string(n) + (n == 1 ? " face" : " faces"); }
std::string Stay(long long n) { return n == 1 ? " stays" : " stay"; }

// A bitmap texture that names an image but has none: its faces are left undrawn.
const BitmapTexture* MissingImage(Material* material) {
  Texmap* map = material ? material->GetSubTexmap(1) : nullptr;
  auto* bitmap = dynamic_cast<BitmapTexture*>(map);
  return bitmap && !bitmap->bitmap() ? bitmap : nullptr;
}

// The start of the line about a missing image: the import's warning when it gave one (which
// names the file and why), noted in `said` so that it is not printed again on its own.
std::string MissingImageText(const BitmapTexture& texture, std::size_t slot, LayoutChecks* checks) {
  const std::string subMaterial = slot ? "sub-material " + std::to_string(slot) : "";
  if (texture.imageProblem.empty()) {
    const std::string of = slot ? " of " + subMaterial : "";
    return texture.imagePath.empty() ? "the texture" + of + " names no image"
                                     : "texture image " + Quoted(texture.imagePath) + of + " is missing";
  }
  checks->said.push_back(texture.imageProblem);
  return texture.imageProblem + (slot ? " (" + subMaterial + ")" : "");
}

// Missing images of the node's material, with the faces they leave empty.
void CheckTextures(SceneNode& node, const std::string& label, const RenderOptions& options, LayoutChecks* checks) {
  const Mesh& mesh = static_cast<GeomObject*>(node.object())->mesh();
  const long long faces = mesh.getNumFaces();
  const std::string wireframeNote =
      std::string(options.scene.textureDirs.empty() ? " (--texture-dir DIR looks in more folders)" : "") +
      (options.overlayWireframe.has_value() ? "" : "; the wireframe is drawn over the image (--no-overlay-wireframe leaves it out)");
  Material* material = node.material();
  if (const BitmapTexture* missing = MissingImage(material)) {
    checks->warnings.push_back(MissingImageText(*missing, 0, checks) + ": " + (faces == 1 ? "the 1 face" : "all " + Faces(faces)) +
                               " of " + label + Stay(faces) + " empty" + wireframeNote);
    checks->missingTexture = true;
    return;
  }
  auto* multi = dynamic_cast<MultiMaterial*>(material);
  if (!multi || multi->slots.empty()) return;
  const bool byMatId = SubMaterialsByMatId(options.extras, multi->projection);
  if (!byMatId) {
    // By normal: slots 2 to 7 are photos of the six sides, slot 1 stands in when none is
    // usable; which faces a side takes depends on their normals.
    for (std::size_t s = 0; s < multi->slots.size(); ++s)
      if (const BitmapTexture* missing = MissingImage(multi->slots[s].get())) {
        checks->warnings.push_back(MissingImageText(*missing, s + 1, checks) + ": the faces of " + label +
                                   " that would take it stay empty" + wireframeNote);
        checks->missingTexture = true;
      }
    return;
  }
  // By material ID: faces take sub-material (material ID mod slot count) + 1.
  const std::size_t slots = multi->slots.size();
  std::vector<long long> perSlot(slots, 0);
  for (long long f = 0; f < faces; ++f) ++perSlot[mesh.faces()[f].getMatID() % slots];
  for (std::size_t s = 0; s < slots; ++s) {
    const BitmapTexture* missing = MissingImage(multi->slots[s].get());
    if (!missing) continue;
    checks->warnings.push_back(MissingImageText(*missing, s + 1, checks) + ": " + Faces(perSlot[s]) + " of " + label + Stay(perSlot[s]) + " empty" + wireframeNote);
    checks->missingTexture = true;
  }
}

}  // namespace

bool HasBitmapTexture(Material* material) {
  if (!material) return false;
  if (dynamic_cast<BitmapTexture*>(material->GetSubTexmap(1))) return true;
  if (auto* multi = dynamic_cast<MultiMaterial*>(material))
    for (const std::shared_ptr<Material>& slot : multi->slots)
      if (slot && dynamic_cast<BitmapTexture*>(slot->GetSubTexmap(1))) return true;
  return false;
}

LayoutChecks CheckLayout(SceneNode& node, const std::string& label, const RenderOptions& options) {
  LayoutChecks checks;
  const Mesh& mesh = static_cast<GeomObject*>(node.object())->mesh();
  const int channel = options.channel.value_or(kPanelDefaults.channel);
  const bool textures = options.textureMapTriangles.value_or(kPanelDefaults.textureMapTriangles);

  // The layout channel: present, with faces, with area.
  if (!mesh.mapSupport(channel)) {
    std::string present;
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
      if (mesh.mapSupport(ch)) present += (present.empty() ? "" : ", ") + std::to_string(ch);
    checks.warnings.push_back(label + " has no map channel " + std::to_string(channel) + " (" +
                              (present.empty() ? "it has none: the model has no UVs" : "it has " + present) +
                              "); the image shows only the background");
    checks.emptyCause = label + " has no map channel " + std::to_string(channel);
    return checks;
  }
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  const long long mapVertCount = mesh.getNumMapVerts(channel);
  double area = 0;
  if (mapFaces && mapVerts)
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
      const TVFace& t = mapFaces[f];
      if (t.t[0] >= mapVertCount || t.t[1] >= mapVertCount || t.t[2] >= mapVertCount) continue;
      const Point3 &a = mapVerts[t.t[0]], &b = mapVerts[t.t[1]], &c = mapVerts[t.t[2]];
      area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
    }
  if (!mapFaces && mesh.getNumFaces() > 0) {
    checks.warnings.push_back(label + ": map channel " + std::to_string(channel) +
                              " has map vertices but no map faces; no face can be drawn");
    checks.emptyCause = "map channel " + std::to_string(channel) + " of " + label + " has no map faces";
  } else if (mesh.getNumFaces() > 0 && !(area > 0)) {
    checks.warnings.push_back(label + ": the UVs of map channel " + std::to_string(channel) +
                              " have no area (every face lies on a point or a line of the layout)" +
                              (textures ? "; no texture can be baked" : ""));
    checks.emptyCause = "the UVs of map channel " + std::to_string(channel) + " have no area";
  }

  // Tick marks need a selection, which model files never carry.
  if (options.tickMarks.value_or(kPanelDefaults.tickMarks)) {
    bool any = false;
    for (int v = 0; v < mesh.getNumVerts() && !any; ++v) any = mesh.vertSel()[v] != 0;
    if (!any)
      checks.warnings.push_back("--ticks: " + label +
                                " has no selected vertices, so no tick marks are drawn (model files carry no "
                                "selection; a scene file's \"selection\" gives one)");
  }

  // The camera projection fills the layout from photos: the material's textures are not used.
  if (textures && !options.projectFromCameras) CheckTextures(node, label, options, &checks);
  if (checks.missingTexture && checks.emptyCause.empty() && options.overlayWireframe == false)
    checks.emptyCause = "a texture image is missing and --no-overlay-wireframe leaves out the wireframe";

  // Should nothing be drawn, what is likeliest to blame.
  if (checks.emptyCause.empty() && options.useMatId.value_or(kPanelDefaults.useMatId) && !textures) {
    const int m = options.matId.value_or(kPanelDefaults.matId);
    bool any = false;
    for (int f = 0; f < mesh.getNumFaces() && !any; ++f) any = mesh.faces()[f].getMatID() + 1 == m;
    if (!any) checks.emptyCause = "--use-mat-id: no face has material ID " + std::to_string(m);
  }
  if (checks.emptyCause.empty() && !options.drawAllEdges.value_or(kPanelDefaults.drawAllEdges)) {
    bool visible = false;
    for (int f = 0; f < mesh.getNumFaces() && !visible; ++f) visible = (mesh.faces()[f].flags & EDGE_ALL) != 0;
    if (!visible) checks.emptyCause = "no edge of " + label + " is visible (--all-edges draws the hidden ones)";
  }
  if (checks.emptyCause.empty() && mesh.getNumFaces() == 0) checks.emptyCause = label + " has no faces";
  if (checks.emptyCause.empty()) checks.emptyCause = "nothing of the layout was drawn; check --channel and the UVs";
  return checks;
}

bool NothingDrawn(const BMM_Color_64* pixels, int width, int height) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i)
    if (pixels[i].a != 0) return false;
  return true;
}

}  // namespace standalone
