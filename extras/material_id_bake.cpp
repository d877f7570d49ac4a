// The texture search and the bake by material ID: every sub-material of a multi/sub-object
// material is its own slot, and each face is baked with the slot its material ID names.
#include "extras/material_id_bake.h"

#include "host/thread_count.h"
#include "layout/bake_bands.h"
#include "layout/bake_vertices.h"

// Tested left to right, so a null material answers false before its class is read.
// FindMaterialIdSources uses the material with no null test of its own, so this answer has to come
// first.
bool UsesMaterialIds(int subMaterialsByMatId, Mtl* material) {
  return subMaterialsByMatId && material && material->ClassID() == MULTI_MATERIAL_CLASS_ID;
}

bool FindMaterialIdSources(Mtl* material, Mesh* mesh, MaterialIdSources* out) {
  // A reused struct is emptied before anything can return, so a material with no sub-materials
  // answers true with zero slots, which the bake then leaves at once.
  out->slots.clear();
  out->usable.clear();
  out->usableCount = 0;
  const int count = material->NumSubMtls();
  if (count <= 0) return true;
  try {
    out->slots.resize(static_cast<std::size_t>(count));
    // Every flag starts at 0, so each early continue below leaves its slot unusable while keeping
    // its place; closing the gaps would shift the material IDs onto other slots.
    out->usable.assign(static_cast<std::size_t>(count), 0);
  } catch (const std::bad_alloc&) {
    MessageBoxA(nullptr, "Not enough memory for the sub-material slots.\n", "Memory Error!", MB_OK);
    return false;
  }

  char text[256];
  for (int i = 0; i < count; ++i) {
    const int n = i + 1;
    Mtl* sub = material->GetSubMtl(i);
    if (!sub) continue;
    Texmap* texture = sub->GetSubTexmap(1);
    if (!texture || !(texture->ClassID() == BITMAP_TEXTURE_CLASS_ID)) continue;
    if (texture->GetUVWSource() != 0) {
      MessageBoxA(nullptr, "UVW mapping must be set to explicit, aborting..", "Map Error!", MB_OK);
      // Slots already walked keep their flags here, so the return value and the count tell of the
      // abort, not the flags.
      out->usableCount = 0;
      return false;
    }
    TextureSource& slot = out->slots[static_cast<std::size_t>(i)];
    slot.textureMapId = n;
    slot.channel = texture->GetMapChannel();
    if (!mesh->mapSupport(slot.channel)) {
      wsprintfA(text, "There are no faces with map channel %d.\nIgnoring texture map id %d.\n", slot.channel,
                n);
      MessageBoxA(nullptr, text, "Map Channel Warning!", MB_OK);
      continue;
    }
    slot.channelFaces = mesh->mapFaces(slot.channel);
    slot.bitmap = texture->GetBitmap(0);
    ReadCrop(texture, slot);
    out->usable[static_cast<std::size_t>(i)] = 1;
    ++out->usableCount;
  }
  return true;
}

void BakeByMaterialId(Bitmap* output, Mesh* mesh, const TVFace* layoutFaces, const Point3* layoutVerts,
                      int layoutVertCount, const MaterialIdSources& sources, const BakeFaceHook* hook) {
  const int slotCount = static_cast<int>(sources.slots.size());
  // The slot count is the divisor in prepare, so zero must leave here.
  if (!layoutFaces || !layoutVerts || slotCount == 0) return;
  const int width = output->Width();
  const int height = output->Height();
  const int faceCount = mesh->getNumFaces();
  const Face* faces = mesh->faces();
  // Face f's corners and texture; false when it is not drawn.
  auto prepare = [&](int f, TexVertex corners[3], Bitmap** texture) {
    // With 3 slots, material ID 4 gives 4 % 3 = 1, which is sub-material 2. If that slot is
    // unusable the face is skipped; no other slot stands in.
    const int k = faces[f].getMatID() % slotCount;
    if (!sources.usable[static_cast<std::size_t>(k)]) return false;
    const TextureSource& source = sources.slots[static_cast<std::size_t>(k)];
    if (!source.bitmap) return false;
    if (!PlaceMeshFace(*mesh, f, layoutFaces, layoutVerts, layoutVertCount, source, width, height, corners,
                       hook && hook->AlignsToTexels()))
      return false;
    *texture = source.bitmap;
    return true;
  };

  // On every core, in bands of rows, as the bake pass by normal does (layout/bake_bands.h);
  // one face after another when that cannot be had.
  const int threads = PassThreadCount();
  // The bands share prepare, which only reads the captured data and writes through its arguments;
  // keep it free of shared state. A false answer falls through to the loop below, which starts
  // again from face 0.
  if (threads > 1 && DrawFacesInBands(output, hook, faceCount, threads, [&prepare](int f, BakeFaceDraw& face) {
        face.alpha = 0xFFFF;
        return prepare(f, face.corners, &face.texture);
      }))
    return;
  for (int f = 0; f < faceCount; ++f) {
    TexVertex corners[3];
    Bitmap* texture = nullptr;
    if (prepare(f, corners, &texture)) DrawBakeFace(hook, output, corners, texture, 0xFFFF);
  }
}
