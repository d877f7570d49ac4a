// What a user must know about a render that the image alone would hide: checks of the node
// before the render (missing texture images, a missing or flat layout channel, tick marks
// without a selection) and of the image after it (not one pixel drawn).
#pragma once

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "standalone/cli/render_options.h"
#include "standalone/runtime/scene.h"

namespace standalone {

struct LayoutChecks {
  std::vector<std::string> warnings;  // one line each, without the "warning: " prefix
  bool missingTexture = false;        // some faces' texture image is missing
  std::string emptyCause;             // the likeliest reason should the image stay empty
  std::vector<std::string> said;      // import warnings these lines include (missing images)
};

// Checks node (a geometric node) for the render the options describe. `label` names the
// node in messages.
LayoutChecks CheckLayout(SceneNode& node, const std::string& label, const RenderOptions& options);

// Whether the material gives any face a bitmap texture to bake (its diffuse map, or that of
// any sub-material). Without one the texture pass bakes nothing, and the panel's rule that
// Use Mat ID is on while textures are drawn would keep the wireframe to material ID 1.
bool HasBitmapTexture(Material* material);

// The size of the largest texture image the node's material gives (its diffuse map, or any
// sub-material's); false when it gives none with an image.
bool LargestTextureSize(Material* material, int* width, int* height);

// The command line's own defaults where the panel's make a poor template: without --width
// and --height the size of the node's largest texture image, else 1024 x 1024 (one of the
// two given: the other from the texture's proportions, or the same); the wireframe over the
// bake unless --no-overlay-wireframe. --as-written keeps the panel's (640 x 480, no overlay).
inline constexpr int kTemplateSide = 1024;
void ApplyTemplateDefaults(SceneNode& node, RenderOptions* options);

// Whether no pixel of the image was drawn: every pixel still has alpha 0 (the background's).
bool NothingDrawn(const BMM_Color_64* pixels, int width, int height);

}  // namespace standalone
