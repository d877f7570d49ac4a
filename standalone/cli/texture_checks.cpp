// The texture pass's undrawn faces, grouped by cause. By material ID, each face takes
// sub-material (material ID mod slot count) + 1, so the faces a cause leaves empty are
// counted exactly; by face normal (a projection rig) the faces a side takes are not known
// before the render, and only the sides are named.
#include "standalone/cli/texture_checks.h"

#include <map>

#include "standalone/cli/extras_options.h"

namespace standalone {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string Faces(long long n) { return std::to_string(n) + (n == 1 ? " face" : " faces"); }
std::string Stay(long long n) { return n == 1 ? " stays" : " stay"; }
std::string Get(long long n) { return n == 1 ? " gets" : " get"; }

// A bitmap texture that names an image but has none: its faces are left undrawn.
const BitmapTexture* MissingImage(Material* material) {
  auto* bitmap = dynamic_cast<BitmapTexture*>(material ? material->GetSubTexmap(1) : nullptr);
  return bitmap && !bitmap->bitmap() ? bitmap : nullptr;
}

// The line's head for a missing image: the import's warning when it gave one (which names
// the file and why), noted in `said` so that it is not printed again on its own.
std::string MissingImageHead(const BitmapTexture& texture, LayoutChecks* checks) {
  if (texture.imageProblem.empty())
    return texture.imagePath.empty() ? "a texture names no image" : "texture image " + Quoted(texture.imagePath) + " is missing";
  checks->said.push_back(texture.imageProblem);
  return texture.imageProblem;
}

std::string SubMaterials(const std::vector<std::size_t>& slots) {
  return (slots.size() == 1 ? "sub-material " : "sub-materials ") + SlotList(slots);
}

// One missing image and the sub-materials that use it.
struct MissingGroup {
  std::string head;
  std::vector<std::size_t> slots;
  long long faces = 0;
};

// Missing images of a multi/sub-object material, one line each, and the slots without any
// texture image (or not defined where the model says), with the faces they leave undrawn.
void CheckSlots(MultiMaterial& multi, const Mesh& mesh, bool byMatId, const std::string& label,
                const std::string& wireframeNote, LayoutChecks* checks) {
  const std::size_t slots = multi.slots.size();
  std::vector<long long> perSlot(slots, 0);
  if (byMatId)
    for (int f = 0; f < mesh.getNumFaces(); ++f) ++perSlot[mesh.faces()[f].getMatID() % slots];
  std::vector<MissingGroup> groups;
  std::map<std::string, std::size_t> groupOf;
  std::vector<std::size_t> untextured;
  long long untexturedFaces = 0;
  for (std::size_t s = 0; s < slots; ++s) {
    Material* slot = multi.slots[s].get();
    if (byMatId && perSlot[s] == 0) continue;  // no face takes it
    if (const BitmapTexture* missing = MissingImage(slot)) {
      const std::string head = MissingImageHead(*missing, checks);
      const auto [it, added] = groupOf.emplace(head, groups.size());
      if (added) groups.push_back({head, {}, 0});
      groups[it->second].slots.push_back(s + 1);
      groups[it->second].faces += perSlot[s];
      continue;
    }
    if (!byMatId || dynamic_cast<BitmapTexture*>(slot ? slot->GetSubTexmap(1) : nullptr)) continue;
    if (slot && !slot->undefinedIn.empty()) {
      checks->warnings.push_back("material " + Quoted(slot->name) + " (" + SubMaterials({s + 1}) + ") is not defined in " +
                                 slot->undefinedIn + ": " + Faces(perSlot[s]) + " of " + label + Get(perSlot[s]) + " no texture");
      continue;
    }
    untextured.push_back(s + 1);
    untexturedFaces += perSlot[s];
  }
  for (const MissingGroup& g : groups) {
    checks->missingTexture = true;
    checks->warnings.push_back(g.head + " (" + SubMaterials(g.slots) + "): " +
                               (byMatId ? Faces(g.faces) + " of " + label + Stay(g.faces) + " empty"
                                        : "the faces of " + label + " that would take " +
                                              (g.slots.size() == 1 ? "it" : "them") + " stay empty") +
                               wireframeNote);
  }
  if (untextured.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < untextured.size(); ++i) {
    const Material* slot = multi.slots[untextured[i] - 1].get();
    names += i == 0 ? "" : i + 1 == untextured.size() ? " and " : ", ";
    names += std::to_string(untextured[i]);
    if (slot && !slot->name.empty()) {
      names += " ";
      names += Quoted(slot->name);
    }
    if (untextured.size() > 1) {
      names += " (";
      names += Faces(perSlot[untextured[i] - 1]);
      names += ")";
    }
  }
  checks->warnings.push_back((untextured.size() == 1 ? "sub-material " : "sub-materials ") + names +
                             (untextured.size() == 1 ? " has" : " have") + " no texture image: " +
                             Faces(untexturedFaces) + " of " + label + Get(untexturedFaces) + " no texture");
}

}  // namespace

std::string SlotList(const std::vector<std::size_t>& slots) {
  std::string text;
  for (std::size_t i = 0; i < slots.size();) {
    std::size_t j = i;
    while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(slots[i]);
    // Three or more in a row as a range; two as themselves.
    if (j >= i + 2) text += "-";
    if (j == i + 1) text += ", ";
    if (j > i) text += std::to_string(slots[j]);
    i = j + 1;
  }
  return text;
}

void CheckTextures(SceneNode& node, const std::string& label, const RenderOptions& options, LayoutChecks* checks) {
  const Mesh& mesh = static_cast<GeomObject*>(node.object())->mesh();
  const long long faces = mesh.getNumFaces();
  const std::string wireframeNote =
      std::string(options.scene.textureDirs.empty() ? " (--texture-dir DIR looks in more folders)" : "") +
      (options.overlayWireframe.has_value() ? "" : "; the wireframe is drawn over the image (--no-overlay-wireframe leaves it out)");
  Material* material = node.material();
  if (const BitmapTexture* missing = MissingImage(material)) {
    checks->warnings.push_back(MissingImageHead(*missing, checks) + ": " + (faces == 1 ? "the 1 face" : "all " + Faces(faces)) +
                               " of " + label + Stay(faces) + " empty" + wireframeNote);
    checks->missingTexture = true;
    return;
  }
  auto* multi = dynamic_cast<MultiMaterial*>(material);
  if (!multi || multi->slots.empty()) return;
  CheckSlots(*multi, mesh, SubMaterialsByMatId(options.extras, multi->projection), label, wireframeNote, checks);
}

}  // namespace standalone
