// The texture search and the bake by material ID: every sub-material of a multi/sub-object
// material is its own slot, and each face is baked with the slot its material ID names.
#include "extras/material_id_bake.h"

#include <new>

#include "layout/bake_vertices.h"

namespace {

bool CornersInRange(const TVFace& face, int vertCount) {
  const auto limit = static_cast<DWORD>(vertCount < 0 ? 0 : vertCount);
  return face.t[0] < limit && face.t[1] < limit && face.t[2] < limit;
}

}  // namespace

bool UsesMaterialIds(int subMaterialsByMatId, Mtl* material) {
  return subMaterialsByMatId && material && material->ClassID() == MULTI_MATERIAL_CLASS_ID;
}

bool FindMaterialIdSources(Mtl* material, Mesh* mesh, MaterialIdSources* out) {
  out->slots.clear();
  out->usable.clear();
  out->usableCount = 0;
  const int count = material->NumSubMtls();
  if (count <= 0) return true;
  try {
    out->slots.resize(static_cast<std::size_t>(count));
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
      out->usableCount = 0;
      return false;
    }
    TextureSource& slot = out->slots[static_cast<std::size_t>(i)];
    slot.textureMapId = n;
    slot.channel = texture->GetMapChannel();
    if (!mesh->mapSupport(slot.channel)) {
      wsprintfA(text, "There are no faces with map channel %d.\nIgnoring texture map id %d.\n", slot.channel, n);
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
                      int layoutVertCount, const MaterialIdSources& sources, const BakeExtras* extras) {
  const int slotCount = static_cast<int>(sources.slots.size());
  if (!layoutFaces || !layoutVerts || slotCount == 0) return;
  const int width = output->Width();
  const int height = output->Height();
  const int faceCount = mesh->getNumFaces();
  const Face* faces = mesh->faces();
  for (int f = 0; f < faceCount; ++f) {
    const int k = faces[f].getMatID() % slotCount;
    if (!sources.usable[static_cast<std::size_t>(k)]) continue;
    const TextureSource& source = sources.slots[static_cast<std::size_t>(k)];
    const Point3* textureVerts = mesh->mapVerts(source.channel);
    if (!source.bitmap || !source.channelFaces || !textureVerts) continue;
    const TVFace& layoutFace = layoutFaces[f];
    const TVFace& textureFace = source.channelFaces[f];
    if (!CornersInRange(layoutFace, layoutVertCount) ||
        !CornersInRange(textureFace, mesh->getNumMapVerts(source.channel)))
      continue;
    const Point3 layoutCorners[3] = {layoutVerts[layoutFace.t[0]], layoutVerts[layoutFace.t[1]],
                                     layoutVerts[layoutFace.t[2]]};
    const Point3 textureCorners[3] = {textureVerts[textureFace.t[0]], textureVerts[textureFace.t[1]],
                                      textureVerts[textureFace.t[2]]};
    TexVertex corners[3];
    if (!PlaceBakeFace(layoutCorners, textureCorners, source, width, height, corners)) continue;
    DrawBakeFace(extras, output, corners, source.bitmap, 0xFFFF);
  }
}
