// One slot of the render's texture-source table: a texture to bake, the map channel that
// addresses it, and the rectangle of it that is used.
#pragma once

#include "host/bitmap.h"
#include "host/mesh.h"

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
