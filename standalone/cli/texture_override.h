// The command line's own texture images for models that need them: --texture FILE gives the
// node one image whatever its material names (an MD2 without a skin), --texture-map OLD=NEW
// reads an image the model names from another file (".RGB named, .tga shipped").
#pragma once

#include <string>
#include <vector>

#include "standalone/cli/render_options.h"
#include "standalone/import/import_report.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Applies options.textureImage and options.textureMap to the node (a geometric node): the
// import's warnings about the images they stand in for are taken back from *report, and a
// --texture-map whose OLD the node's material never names adds a warning to *warnings.
// False with *error naming the file when an image given cannot be read.
bool ApplyTextureOverrides(SceneNode& node, const RenderOptions& options, ImportReport* report,
                           std::vector<std::string>* warnings, std::string* error);

// Whether `named` (as a model file writes it: any separators, any case) names the image OLD:
// the same path, or the same file name, letter case aside.
bool NamesImage(const std::string& named, const std::string& old);

// `--texture FILE` or `--texture=FILE` (FILE an image file, by its extension) rewritten as
// `--texture-image FILE --texture`; every other argument as it is. Plain --texture stays the
// Texture Map Triangles switch.
std::vector<std::string> TextureFileArguments(const std::vector<std::string>& args);

}  // namespace standalone
