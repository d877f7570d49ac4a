// Planar projection channels: a map channel filled by projecting a mesh along one of the
// six axis directions onto its bounding box, as a planar UVW map of the modelling
// application does, so that a photo taken of that side of the object lands on it unmirrored.
#pragma once

#include <string_view>

#include "host/mesh.h"

namespace standalone {

// The side of the object a projection looks at: the photo of side +X is taken from +X
// looking towards -X. Ordered as the names "+x", "-x", "+y", "-y", "+z", "-z".
enum class ProjectionAxis { PosX, NegX, PosY, NegY, PosZ, NegZ };

// The axis named "+x", "-x", "+y", "-y", "+z" or "-z" (letter case ignored; "x" means
// "+x"); false for any other name.
bool ParseProjectionAxis(std::string_view name, ProjectionAxis* axis);

// Fills map channel ch (0 .. 99) of `mesh` with one map vertex per mesh vertex and map face
// = mesh face. With the bounding box of the mesh's vertices (object space) and
// X = (x - minX) / (maxX - minX), X' = 1 - X (likewise Y, Y', Z), (u, v) is
//   +z: (X, Y)    -z: (X', Y)    +x: (Y, Z)    -x: (Y', Z)    +y: (X', Z)    -y: (X, Z)
// and w = 0. That is the view from that side with Z up (from +z and -z: Y up), u to the
// right, v up. An extent of zero gives 0.5 along that axis. Replaces what the channel held.
void FillPlanarChannel(Mesh& mesh, int ch, ProjectionAxis axis);

}  // namespace standalone
