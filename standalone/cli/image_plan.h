// The images one render writes: one for the picked node's mesh as it is, or one per
// occupied UDIM tile of its layout (--tiles udim), each with its output file prepared.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/mesh.h"
#include "standalone/cli/output_file.h"
#include "standalone/cli/render_options.h"
#include "standalone/cli/udim_tiles.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// One image to draw.
struct ImageJob {
  std::string udim;  // empty without tiles
  OutputFile output;
  bool empty = false;  // not one pixel was drawn
};

struct ImagePlan {
  std::vector<ImageJob> jobs;
  std::vector<UdimTile> tiles;  // empty without tiles; else one per job
  GeomObject* geom = nullptr;   // the picked node's object, when geometric
  Mesh whole;                   // with tiles: the node's own mesh, put back at the end

  // Gives the node the mesh of job i: its tile's faces (the whole mesh without tiles).
  void ShowTile(std::size_t i, int channel);
  // Puts the node's own mesh back after tiles.
  void RestoreMesh();
};

// Plans the images for `node` (named nodeName in -o's {node}): splits the layout into UDIM
// tiles when asked, saying through `warn` how many faces lie outside every tile, and
// prepares each job's output file. False with *error when there is nothing to write or an
// output cannot be prepared.
bool PlanImages(SceneNode& node, const std::string& nodeName, const std::string& label, const RenderOptions& options,
                ImagePlan* plan, std::string* error, const std::function<void(const std::string&)>& warn);

}  // namespace standalone
