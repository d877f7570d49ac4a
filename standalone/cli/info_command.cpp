// maploom info: what a scene holds, as the standalone host builds it from the file; as
// indented text or, with --json, the same facts as JSON.
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "standalone/cli/commands.h"
#include "standalone/import/load_scene.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/import/scene_description.h"
#include "standalone/runtime/core.h"

namespace standalone {
namespace {

using nlohmann::json;

// The geometric flag is tested first, so the superclass only matters for nodes that are not
// geometry.
std::string ObjectKind(const NodeDescription& n) {
  if (n.geometric) return "geometry";
  switch (n.superClass) {
    case 0: return "none";
    case CAMERA_CLASS_ID: return "camera";
    case LIGHT_CLASS_ID: return "light";
    case HELPER_CLASS_ID: return "helper";
    default: return "other";
  }
}

json ClassIdJson(const Class_ID& id) { return json::array({id.PartA(), id.PartB()}); }

// Only bitmaps carry the keys after classId, so a reader of the JSON has to check "type" before
// using them.
json TextureJson(const TextureDescription& t) {
  json out;
  out["type"] = t.bitmap ? "bitmap" : "other";
  out["classId"] = ClassIdJson(t.classId);
  if (!t.bitmap) return out;
  out["uvwSource"] = t.uvwSource;
  out["channel"] = t.channel;
  // A bitmap without a path gives null, which sets it apart from one whose path is known but whose
  // file was not found: that one keeps its path, with imageFound false.
  out["image"] = t.imagePath.empty() ? json(nullptr) : json(t.imagePath);
  out["imageFound"] = t.imageFound;
  // Left out when there is no image, so that nobody takes a size of 0 by 0 for a real one.
  if (t.imageFound) out["imageSize"] = json::array({t.imageWidth, t.imageHeight});
  out["paramBlock"] = t.hasCrop;
  out["crop"] = json::array({t.crop[0], t.crop[1], t.crop[2], t.crop[3]});
  return out;
}

// A float as its shortest decimal form says it (0.05, not 0.05000000074505806).
double Short(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::strtod(text, nullptr);
}

// Calls itself for the slots of a multi material, so nested multi materials come out nested too.
json MaterialJson(const MaterialDescription& m) {
  if (m.kind == MaterialDescription::Kind::Empty) return nullptr;
  json out;
  switch (m.kind) {
    case MaterialDescription::Kind::Standard: out["type"] = "standard"; break;
    case MaterialDescription::Kind::Multi: out["type"] = "multi"; break;
    default: out["type"] = "other"; break;
  }
  out["name"] = m.name;
  out["classId"] = ClassIdJson(m.classId);
  if (m.kind == MaterialDescription::Kind::Multi) {
    out["projection"] = m.projection;  // a projection rig: sub-materials 2 to 7 are the sides
    // An empty slot is written as null and not skipped, so a position in the array is still the
    // slot's index: with slots 0 and 2 filled, the array holds a material, null and a material.
    json slots = json::array();
    for (const MaterialDescription& slot : m.slots) slots.push_back(MaterialJson(slot));
    out["slots"] = slots;
  } else {
    out["diffuse"] = m.hasDiffuse ? TextureJson(m.diffuse) : json(nullptr);
  }
  return out;
}

// The nodes as a flat list in hierarchy order, each with its depth (1 below the root), so
// the list reads like the text form.
json SceneJson(const SceneDescription& description) {
  json nodes = json::array();
  for (const NodeDescription& n : description.nodes) {
    json node;
    node["name"] = n.name;
    node["depth"] = n.depth;
    node["object"] = ObjectKind(n);
    if (n.geometric) {
      node["renderable"] = n.renderable;
      node["vertices"] = n.verts;
      node["faces"] = n.faces;
      node["selectedVertices"] = n.selectedVerts;
      json channels = json::array();
      for (const ChannelDescription& c : n.channels) {
        json channel = {{"channel", c.channel}, {"mapVertices", c.mapVerts}, {"mapFaces", c.mapFaces}};
        // The UV bounds of the map faces' corners; null without map faces.
        channel["uvBounds"] = c.hasBounds ? json{{"u", {Short(c.minU), Short(c.maxU)}}, {"v", {Short(c.minV), Short(c.maxV)}}}
                                          : json(nullptr);
        channels.push_back(channel);
      }
      node["channels"] = channels;
      // Faces per slot of a multi/sub-object material (slot 1 first); else every face, one material.
      node["facesPerSlot"] = n.slotFaces.empty() ? json(nullptr) : json(n.slotFaces);
    }
    node["material"] = n.hasMaterial ? MaterialJson(n.material) : json(nullptr);
    nodes.push_back(node);
  }
  return json{{"nodes", nodes}};
}

}  // namespace

int RunInfo(const InfoOptions& options) {
  Core core;
  ImportReport report;
  std::string error;
  bool loaded = LoadSceneIsolated(options.scenePath, core.root(), &report, &error,
                                  options.scene.textures(), options.scene.importLimits);
  for (const std::string& w : report.warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
  if (!loaded) {
    std::fprintf(stderr, "maploom: %s\n", error.c_str());
    return kExitFailed;
  }
  const SceneDescription description = DescribeScene(core.root());
  if (options.json) {
    json out = SceneJson(description);
    out["scene"] = options.scenePath;
    json warnings = json::array();
    for (const std::string& w : report.warnings) warnings.push_back(w);
    out["warnings"] = warnings;
    std::fputs((out.dump(2) + "\n").c_str(), stdout);
  } else {
    std::fputs(FormatSceneDescription(description).c_str(), stdout);
  }
  return kExitWritten;
}

}  // namespace standalone
