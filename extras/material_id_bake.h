// Sub-materials by material ID: a multi/sub-object material read as what model files mean by
// it, one material per face. Face f takes the texture of sub-material (material ID mod slot
// count) + 1, through that sub-material's own map channel, UVW source and crop rectangle.
#pragma once

#include <vector>

#include "host/scene.h"
#include "layout/render_hooks.h"
#include "layout/texture_source.h"

struct MaterialIdSources {
  std::vector<TextureSource> slots;  // slot i: sub-material i + 1
  std::vector<char> usable;          // per slot: a bitmap texture on a channel the mesh has
  int usableCount = 0;
};

// Whether the search by material ID applies: the setting is on and the material is a
// multi/sub-object material (a standard material gives one texture for all faces as ever).
bool UsesMaterialIds(int subMaterialsByMatId, Mtl* material);

// Walks every sub-material of the multi/sub-object material once, in order, with the texture
// search's rules and messages per slot:
// - an empty slot, or a sub-material without a bitmap texture as sub-texture 1: unusable,
//   nothing said;
// - a texture whose UVW source is not explicit: "UVW mapping must be set to explicit,
//   aborting.." ("Map Error!") and false: the render ends;
// - a texture on a channel the mesh lacks: "There are no faces with map channel %d.\nIgnoring
//   texture map id %d.\n" (channel, sub-material number; "Map Channel Warning!"), that slot
//   unusable, and the walk goes on;
// - otherwise usable, with its channel's map faces, its bitmap at time 0 (may be null: its
//   faces stay unfilled) and its crop rectangle.
// Answers true otherwise; out->usableCount may be 0 (the layout is then drawn without
// texture triangles).
bool FindMaterialIdSources(Mtl* material, Mesh* mesh, MaterialIdSources* out);

// Draws every face whose slot is usable into output, with that slot's texture, alpha 0xFFFF,
// at the bake pass's corner placement; faces whose corners refer outside their channels are
// skipped. One pass, whatever Spline Blending says: there are no projections to merge.
void BakeByMaterialId(Bitmap* output, Mesh* mesh, const TVFace* layoutFaces, const Point3* layoutVerts,
                      int layoutVertCount, const MaterialIdSources& sources, const BakeFaceHook* hook);
