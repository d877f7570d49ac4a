// One slot of the render's texture-source table: a texture to bake, the map channel that
// addresses it, and the rectangle of it that is used.
#pragma once

#include "host/bitmap.h"
#include "host/mesh.h"
#include "host/scene.h"

constexpr int kTextureSourceSlots = 7;  // slots 0-5 projections, slot 6 the fallback while searching

struct TextureSource {
  int channel = 0;
  int textureMapId = 0;           // sub-material number n; 0 for a fallback moved to slot 0
  Bitmap* bitmap = nullptr;        // the texture's image at time 0, not owned; may be null
  const TVFace* channelFaces = nullptr;  // the mesh's map faces of channel, not owned
  float cropU = 0.0f;
  float cropV = 0.0f;
  float cropWidth = 1.0f;
  float cropHeight = 1.0f;
};

// The rectangle of the texture in use: parameters 0 to 3 of block 0 at time 0 into cropU,
// cropV, cropWidth and cropHeight, or 0, 0, 1, 1 when the texture has no block 0.
void ReadCrop(Texmap* texture, TextureSource& slot);
