// The camera projection inside a render: the picked node's mesh and layout, every geometric
// node of the scene as an occluder, and the photos of the host's cameras, projected into the
// output bitmap; the report and the label image handed to the host's sink.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/cameras/projection_scene.h"
#include "host/core.h"
#include "host/mesh.h"
#include "host/scene.h"

// The number of the host's cameras that carry a photo (0 when cameras is null).
int CamerasWithPhotos(IPhotoCameras* cameras);

struct HostProjectionScene {
  INode* node = nullptr;  // the picked node (its own mesh is `mesh`)
  Mesh* mesh = nullptr;
  const Matrix3* nodeTransform = nullptr;
  const TVFace* layoutFaces = nullptr;
  const Point3* layoutVerts = nullptr;
  int layoutVertCount = 0;
};

// Projects the photos of `cameras` into output (texels no camera sees keep what they had)
// and hands the report and labels to the cameras' sink, if any. covered, when not null:
// output-sized, one byte per pixel (row 0 at the top), set to 1 where a texel was written.
// Answers false after a "Memory Error!" message when memory runs out (output untouched).
bool ProjectHostCameras(Bitmap* output, const HostProjectionScene& scene, Interface* host,
                        IPhotoCameras* cameras, const ProjectionSettings& settings,
                        std::vector<std::uint8_t>* covered);
