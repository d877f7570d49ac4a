// Checks of a node and of a rendered image for the command line's warnings.
#include "standalone/cli/render_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "standalone/cli/texture_checks.h"

namespace standalone {
namespace {

// A layout corner this far beyond 0..1 is outside the tile; closer, it is rounding.
constexpr double kTileSlack = 1e-4;

// Four significant digits: 0.99951 becomes 0.9995 and 12345.6 becomes 1.235e+04.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// Faces with a layout corner outside the 0..1 tile: the image shows them wrapped into it,
// one tile over another, which only --tiles udim draws apart.
// Whether any face has a corner outside the tile: each map vertex is judged once, then the
// faces look their corners up (most layouts have none outside, and need nothing more).
bool AnyFaceOutsideTheTile(const Mesh& mesh, int channel) {
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  // A negative count would turn into a huge size in the vector below.
  const int vertCount = std::max(mesh.getNumMapVerts(channel), 0);
  std::vector<unsigned char> out(static_cast<std::size_t>(vertCount));
  bool anyVertex = false;
  for (int v = 0; v < vertCount; ++v) {
    const Point3& p = mapVerts[v];
    // With the slack, 1.00005 is still inside and 1.001 is outside. The finite test keeps an
    // infinite coordinate from counting as outside.
    const bool o = std::isfinite(p.x) && std::isfinite(p.y) &&
                   (p.x < -kTileSlack || p.x > 1 + kTileSlack || p.y < -kTileSlack || p.y > 1 + kTileSlack);
    out[static_cast<std::size_t>(v)] = o;
    anyVertex = anyVertex || o;
  }
  if (!anyVertex) return false;
  // A vertex outside the tile may belong to no face, so the corners decide. An index past the last
  // map vertex is skipped before it can be used to read out.
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k)
      if (mapFaces[f].t[k] < static_cast<DWORD>(vertCount) && out[mapFaces[f].t[k]]) return true;
  return false;
}

// Needs both map faces and map vertices in the channel, which CheckLayout tests before the call.
// The quick test comes first, so the UV range is worked out only when there is something to
// report.
void CheckOutsideTheTile(const Mesh& mesh, int channel, const std::string& label, LayoutChecks* checks) {
  if (!AnyFaceOutsideTheTile(mesh, channel)) return;
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  // Held as long long so that the unsigned corner indices are compared with it as signed 64-bit
  // values.
  const long long vertCount = mesh.getNumMapVerts(channel);
  long long outside = 0;
  double minU = 0, maxU = 0, minV = 0, maxV = 0;
  bool first = true;
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    bool out = false;
    for (int k = 0; k < 3; ++k) {
      if (mapFaces[f].t[k] >= vertCount) continue;
      const Point3& p = mapVerts[mapFaces[f].t[k]];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      // The range starts at the first finite corner rather than at 0; otherwise a layout from u
      // 1.2 to 1.8 would be reported as starting at 0. It covers the corners of all faces, also
      // those inside the tile.
      if (first) minU = maxU = p.x, minV = maxV = p.y, first = false;
      minU = std::min<double>(minU, p.x), maxU = std::max<double>(maxU, p.x);
      minV = std::min<double>(minV, p.y), maxV = std::max<double>(maxV, p.y);
      out = out || p.x < -kTileSlack || p.x > 1 + kTileSlack || p.y < -kTileSlack || p.y > 1 + kTileSlack;
    }
    // A face counts once, however many of its corners are outside.
    outside += out;
  }
  if (outside == 0) return;
  checks->warnings.push_back(std::to_string(outside) + " of " + std::to_string(mesh.getNumFaces()) + " faces of " + label +
                             " lie outside the 0..1 tile (u from " + Number(minU) + " to " + Number(maxU) + ", v from " +
                             Number(minV) + " to " + Number(maxV) +
                             "): the image shows them folded into it; --tiles udim draws each tile in its own image");
  // One face inside the tile could still be drawn, so this explains an empty image only when all
  // are outside, and it does not replace a cause found earlier.
  if (outside == mesh.getNumFaces() && checks->emptyCause.empty())
    checks->emptyCause = "every face of " + label + " lies outside the 0..1 tile, where the bake reaches none of it "
                         "(--tiles udim draws the tiles)";
}

}  // namespace

// Looks at the material's own map 1 and then at map 1 of each slot; it does not go through the
// slots of a multi-material nested in a slot. The cast of a null map gives null, so a material
// without one needs no test.
bool HasBitmapTexture(Material* material) {
  if (!material) return false;
  if (dynamic_cast<BitmapTexture*>(material->GetSubTexmap(1))) return true;
  if (auto* multi = dynamic_cast<MultiMaterial*>(material))
    for (const std::shared_ptr<Material>& slot : multi->slots)
      if (slot && dynamic_cast<BitmapTexture*>(slot->GetSubTexmap(1))) return true;
  return false;
}

// Leaves width and height untouched when it answers false; ApplyTemplateDefaults relies on this to
// keep its preset sizes.
bool LargestTextureSize(Material* material, int* width, int* height) {
  // May hold nulls, from a node without material or from empty slots; the loop below tests for
  // them.
  std::vector<Material*> materials = {material};
  if (auto* multi = dynamic_cast<MultiMaterial*>(material))
    for (const std::shared_ptr<Material>& slot : multi->slots) materials.push_back(slot.get());
  long long best = 0;
  for (Material* m : materials) {
    auto* bitmap = dynamic_cast<BitmapTexture*>(m ? m->GetSubTexmap(1) : nullptr);
    MemoryBitmap* image = bitmap ? bitmap->bitmap() : nullptr;
    // Areas are compared in 64 bits, since 65536 x 65536 overflows an int. On a tie the first
    // image stays: 1024 x 512 followed by 512 x 1024 gives 1024 x 512. An image of zero area is
    // never picked, so the sizes given can serve as divisors.
    if (!image || static_cast<long long>(image->Width()) * image->Height() <= best) continue;
    best = static_cast<long long>(image->Width()) * image->Height();
    *width = image->Width();
    *height = image->Height();
  }
  return best > 0;
}

// Fills in only what the options leave unset, and nothing at all with asWritten. A size given in
// full is kept; half a size is completed in the proportions of the largest texture.
void ApplyTemplateDefaults(SceneNode& node, RenderOptions* options) {
  if (options->extras.asWritten) return;
  int w = kTemplateSide, h = kTemplateSide;
  LargestTextureSize(node.material(), &w, &h);
  if (!options->width && !options->height) {
    options->width = w;
    options->height = h;
  } else if (!options->height) {
    // For a 2048 x 1024 texture, a width of 1000 gives 1000 * 1024 / 2048 = 500. The lower limit
    // of 1 matters for very flat textures, where the result would round to 0.
    options->height = std::max(1, static_cast<int>(std::lround(static_cast<double>(*options->width) * h / w)));
  } else if (!options->width) {
    options->width = std::max(1, static_cast<int>(std::lround(static_cast<double>(*options->height) * w / h)));
  }
  // Overlay Wireframe can be ticked only while textures are drawn.
  if (!options->overlayWireframe && options->textureMapTriangles.value_or(kPanelDefaults.textureMapTriangles))
    options->overlayWireframe = true;
}

// Gathers warnings and one emptyCause, the explanation to use should the image turn out blank. The
// later tests here look for a cause only while none is set, so their order is their priority. A
// cause is present on every return, even for a sound layout, so it does not by itself mean that
// something is wrong. The node's object must be a GeomObject, as the cast is not checked.
LayoutChecks CheckLayout(SceneNode& node, const std::string& label, const RenderOptions& options) {
  LayoutChecks checks;
  const Mesh& mesh = static_cast<GeomObject*>(node.object())->mesh();
  // An option not given is judged by the panel's default, here and in the tests below.
  const int channel = options.channel.value_or(kPanelDefaults.channel);
  const bool textures = options.textureMapTriangles.value_or(kPanelDefaults.textureMapTriangles);

  // The layout channel: present, with faces, with area.
  if (!mesh.mapSupport(channel)) {
    std::string present;
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
      if (mesh.mapSupport(ch)) present += (present.empty() ? "" : ", ") + std::to_string(ch);
    // A file whose UVs the import left out says why, in this line rather than its own.
    const std::string& dropped = static_cast<GeomObject*>(node.object())->uvProblem;
    if (!dropped.empty()) checks.said.push_back(dropped);
    checks.warnings.push_back(label + " has no map channel " + std::to_string(channel) + " (" +
                              (!present.empty()   ? "it has " + present
                               : dropped.empty() ? "it has none: the model has no UVs"
                                                 : "it has none: " + dropped) +
                              "); the image shows only the background");
    checks.emptyCause = label + " has no map channel " + std::to_string(channel);
    // The remaining checks build on this channel's UVs, so they would only add follow-on warnings.
    return checks;
  }
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  const long long mapVertCount = mesh.getNumMapVerts(channel);
  double area = 0;
  if (mapFaces && mapVerts)
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
      const TVFace& t = mapFaces[f];
      // A face with a corner index past the map vertices adds no area and is not read.
      if (t.t[0] >= mapVertCount || t.t[1] >= mapVertCount || t.t[2] >= mapVertCount) continue;
      const Point3 &a = mapVerts[t.t[0]], &b = mapVerts[t.t[1]], &c = mapVerts[t.t[2]];
      // Twice the triangle's area: corners (0,0), (1,0) and (0,1) add 1. The absolute value keeps
      // mirrored faces from cancelling the others, and the factor of two is harmless because only
      // a sum of zero matters.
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

  // With --tiles udim the other tiles get images of their own, so lying outside 0..1 is no cause
  // for a warning.
  if (options.tiles != TileMode::Udim && mapFaces && mapVerts) CheckOutsideTheTile(mesh, channel, label, &checks);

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
  // Comparing the optional with false matches only an option explicitly turned off; an unset one
  // does not count.
  if (checks.missingTexture && checks.emptyCause.empty() && options.overlayWireframe == false)
    checks.emptyCause = "a texture image is missing and --no-overlay-wireframe leaves out the wireframe";

  // Should nothing be drawn, what is likeliest to blame.
  if (checks.emptyCause.empty() && options.useMatId.value_or(kPanelDefaults.useMatId) && !textures) {
    const int m = options.matId.value_or(kPanelDefaults.matId);
    bool any = false;
    // Faces store material IDs from 0 while the option counts from 1: --mat-id 3 looks for a
    // stored 2.
    for (int f = 0; f < mesh.getNumFaces() && !any; ++f) any = mesh.faces()[f].getMatID() + 1 == m;
    if (!any) checks.emptyCause = "--use-mat-id: no face has material ID " + std::to_string(m);
  }
  if (checks.emptyCause.empty() && !options.drawAllEdges.value_or(kPanelDefaults.drawAllEdges)) {
    bool visible = false;
    // Any one of a face's edge bits is enough, and the search ends at the first such face.
    for (int f = 0; f < mesh.getNumFaces() && !visible; ++f) visible = (mesh.faces()[f].flags & EDGE_ALL) != 0;
    if (!visible) checks.emptyCause = "no edge of " + label + " is visible (--all-edges draws the hidden ones)";
  }
  if (checks.emptyCause.empty() && mesh.getNumFaces() == 0) checks.emptyCause = label + " has no faces";
  // The last resort, which guarantees the caller a reason to print.
  if (checks.emptyCause.empty()) checks.emptyCause = "nothing of the layout was drawn; check --channel and the UVs";
  return checks;
}

// Alpha alone decides, so an opaque black pixel counts as drawn. The sizes are widened before they
// are multiplied, to keep the product out of int range, and an image without pixels counts as
// empty.
bool NothingDrawn(const BMM_Color_64* pixels, int width, int height) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i)
    if (pixels[i].a != 0) return false;
  return true;
}

}  // namespace standalone
