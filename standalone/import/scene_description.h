// What `maploom info` prints about a scene: the nodes in hierarchy order, whether each is
// geometric, its mesh (faces, map channels with vertex and face counts, selection) and its
// material with textures, channels and whether each image was found.
#pragma once

#include <string>
#include <vector>

#include "standalone/runtime/scene.h"

namespace standalone {

struct TextureDescription {
  bool bitmap = false;        // the bitmap texture class; false for any other class
  Class_ID classId;
  int uvwSource = 0;
  int channel = 0;
  std::string imagePath;      // the file named or found; empty when none was named
  bool imageFound = false;    // the texture has an image
  int imageWidth = 0, imageHeight = 0;
  bool hasCrop = false;       // parameter block 0 present
  float crop[4] = {0, 0, 1, 1};  // cropU, cropV, cropWidth, cropHeight
};

struct MaterialDescription {
  enum class Kind { Empty, Standard, Multi, Other };
  Kind kind = Kind::Empty;    // Empty: an empty slot of a multi/sub-object material
  std::string name;
  Class_ID classId;
  bool hasDiffuse = false;
  TextureDescription diffuse;  // sub-texture 1, when hasDiffuse
  std::vector<MaterialDescription> slots;  // of a multi/sub-object material, slot 1 first
  bool projection = false;  // a projection rig (a scene file's "projection" material)
};

struct ChannelDescription {
  int channel = 0;
  int mapVerts = 0;
  int mapFaces = 0;  // 0 for a channel with map vertices only
  // The UV bounds of the corners of the map faces (finite ones), when there are any.
  bool hasBounds = false;
  float minU = 0, maxU = 0, minV = 0, maxV = 0;
};

struct NodeDescription {
  std::string name;
  int depth = 0;              // 1 for the nodes directly under the root
  SClass_ID superClass = 0;   // 0 for a node without an object
  bool geometric = false;
  bool renderable = false;
  int verts = 0, faces = 0, selectedVerts = 0;
  std::vector<ChannelDescription> channels;  // supported channels, in channel order
  bool hasMaterial = false;
  MaterialDescription material;
  // For a multi/sub-object material: the faces each slot gives its material to (material ID
  // mod slot count), slot 1 first; empty otherwise (every face takes the one material).
  std::vector<int> slotFaces;
};

struct SceneDescription {
  std::vector<NodeDescription> nodes;  // depth first, parents before children; no root
};

// Describes every node below root (root itself left out).
SceneDescription DescribeScene(SceneNode& root);

// The description as indented text, one line per node, channel, material and texture:
//   Box (geometry, 12 faces, 8 vertices, 2 selected)
//     channel 1: 14 map vertices, 12 map faces
//     material: multi/sub-object, 2 slots
//       slot 1: standard "Red", diffuse bitmap, channel 1, image photo.png (64 x 64)
std::string FormatSceneDescription(const SceneDescription& description);

}  // namespace standalone
