// Planning the images of a render: tiles, output names, pending files.
#include "standalone/cli/image_plan.h"

#include <filesystem>

#include "standalone/cli/scene_nodes.h"

namespace fs = std::filesystem;

namespace standalone {

// Tiles are cut from `whole`, not from the mesh now on the node, so they can be shown in any
// order. `channel` must be the one PlanImages split by.
void ImagePlan::ShowTile(std::size_t i, int channel) {
  if (!tiles.empty()) geom->mesh() = TileMesh(whole, channel, tiles[i]);
}

// Moves `whole` out, so this comes once, after the last ShowTile.
void ImagePlan::RestoreMesh() {
  if (!tiles.empty()) geom->mesh() = std::move(whole);
}

bool PlanImages(SceneNode& node, const std::string& nodeName, const std::string& label, const RenderOptions& options,
                ImagePlan* plan, std::string* error, const std::function<void(const std::string&)>& warn) {
  // A null geom leaves `tiles` empty, which keeps ShowTile and RestoreMesh from dereferencing it.
  plan->geom = IsGeometric(node) ? static_cast<GeomObject*>(node.object()) : nullptr;
  if (options.tiles == TileMode::Udim && plan->geom) {
    long long outside = 0;
    plan->tiles = SplitIntoUdimTiles(plan->geom->mesh(), options.channel.value_or(kPanelDefaults.channel), &outside);
    if (outside > 0)
      warn(std::to_string(outside) + (outside == 1 ? " face" : " faces") + " of " + label +
           " lie outside the UDIM tiles (u from 0 to 10, v from 0) and are left out");
    // Must stop here: further down, empty `tiles` means a plain render and would yield one job.
    if (plan->tiles.empty()) {
      *error = label + ": no face lies in a UDIM tile, so there is no image to write";
      return false;
    }
    // Copied before any ShowTile replaces the node's mesh.
    plan->whole = plan->geom->mesh();
  }
  const std::string stem = fs::path(options.scenePath).stem().string();
  // Jobs follow the order of `tiles`, so index i means the same in both: tiles 1001 and 1002 give
  // jobs 0 and 1.
  const std::size_t count = plan->tiles.empty() ? 1 : plan->tiles.size();
  for (std::size_t i = 0; i < count; ++i) {
    ImageJob job;
    if (!plan->tiles.empty()) job.udim = std::to_string(plan->tiles[i].udim);
    // A node named "" still fills {node}: with a character a file name can hold.
    const std::string path = ExpandOutputPattern(options.outputPath, stem, nodeName.empty() ? "_" : nodeName, job.udim);
    if (!job.output.Prepare(path, error)) return false;
    plan->jobs.push_back(std::move(job));
  }
  return true;
}

}  // namespace standalone
