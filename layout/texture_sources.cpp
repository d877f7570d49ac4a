// The texture-source search: walks the picked node's material for the bitmap textures the
// bake pass paints. A standard material gives one texture for every face; a multi/sub-object
// material gives up to six projection textures (sub-materials 2 to 7, one per projection
// direction) and a fallback (sub-material 1, else the first textured one from 8 on) used
// only when no projection texture is usable.
#include "host/core.h"
#include "panel/layout_utility.h"

void ReadCrop(Texmap* texture, TextureSource& slot) {
  slot.cropU = 0.0f;
  slot.cropV = 0.0f;
  slot.cropWidth = 1.0f;
  slot.cropHeight = 1.0f;
  IParamBlock* block = texture->GetParamBlock(0);
  if (!block) return;
  float* fields[4] = {&slot.cropU, &slot.cropV, &slot.cropWidth, &slot.cropHeight};
  for (int p = 0; p < 4; ++p) {
    Interval valid = FOREVER;  // asked for, never used
    block->GetValue(p, 0, *fields[p], valid, 0);
  }
}

namespace {

constexpr int kFallbackSlot = 6;

bool IsProjection(int n) { return n >= 2 && n <= 7; }

}  // namespace

bool LayoutUtility::FindTextureSources(INode* node, Mesh* mesh, TextureSource* table) {
  textureSourceCount = 0;

  // A node without a material bakes nothing, like a material without a usable texture:
  // the render goes on and draws the wireframe.
  Mtl* material = node->GetMtl();
  if (!material) return true;

  // What to examine.
  const Class_ID classId = material->ClassID();
  const bool multi = classId == MULTI_MATERIAL_CLASS_ID;
  int materials = 0;
  if (classId == STANDARD_MATERIAL_CLASS_ID) materials = 1;
  else if (multi) materials = material->NumSubMtls();

  // The walk, sub-material number n = i + 1.
  bool fallbackTaken = false;
  int savedCount = 0;
  char text[256];
  for (int i = 0; i < materials; ++i) {
    const int n = i + 1;
    Mtl* examined = multi ? material->GetSubMtl(i) : material;
    if (!examined) continue;
    Texmap* texture = examined->GetSubTexmap(1);
    if (!texture || !(texture->ClassID() == BITMAP_TEXTURE_CLASS_ID)) continue;

    TextureSource* slot = nullptr;
    if (IsProjection(n)) {
      slot = &table[textureSourceCount];  // at most five projections came before this one
    } else {
      if (fallbackTaken) continue;  // only the first fallback candidate is looked at
      fallbackTaken = true;
      savedCount = textureSourceCount;
      slot = &table[kFallbackSlot];
    }

    if (texture->GetUVWSource() != 0) {
      MessageBoxA(nullptr, "UVW mapping must be set to explicit, aborting..", "Map Error!", MB_OK);
      textureSourceCount = 0;
      return false;
    }
    slot->textureMapId = n;
    slot->channel = texture->GetMapChannel();

    // A projection on a channel the mesh lacks ends the walk: later sub-materials are not
    // looked at. The fallback's channel is tested only when it is used.
    if (IsProjection(n) && !mesh->mapSupport(slot->channel)) {
      wsprintfA(text, "There are no faces with map channel %d.\nIgnoring texture map id %d.\n",
                slot->channel, n);
      MessageBoxA(nullptr, text, "Map Channel Warning!", MB_OK);
      break;
    }

    slot->channelFaces = mesh->mapFaces(slot->channel);
    slot->bitmap = texture->GetBitmap(0);
    ReadCrop(texture, *slot);

    if (IsProjection(n)) ++textureSourceCount;
    else textureSourceCount = savedCount;
  }

  // The fallback serves every face, but only when no projection is usable.
  if (fallbackTaken && textureSourceCount == 0) {
    table[0] = table[kFallbackSlot];
    table[0].textureMapId = 0;
    if (mesh->mapSupport(table[0].channel)) {
      textureSourceCount = 1;
    } else {
      wsprintfA(text, "There are no faces with map channel %d.\nIgnoring texture map.\n",
                table[0].channel);
      MessageBoxA(nullptr, text, "Map Channel Warning!", MB_OK);
    }
  }
  return true;
}
