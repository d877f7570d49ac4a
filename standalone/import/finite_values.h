// Geometry that arithmetic can work with: every coordinate of a mesh, its map channels and
// its node's transform a finite number. Infinities and NaN (from a model file, or from
// values past the float range) are refused on import with a message naming the element,
// rather than turning into positions nothing can place or draw.
#pragma once

#include <string>

#include "host/geom.h"
#include "host/mesh.h"

namespace standalone {

// "" when every vertex and every map vertex of `mesh` is finite; else what is not, as
// "vertex 12 is (inf, 0, 0)" or "map channel 1 vertex 3 is (nan, 0, 0)".
std::string NonFiniteInMesh(const Mesh& mesh);

// "" when every value of `tm` is finite; else "its transform holds inf".
std::string NonFiniteInTransform(const Matrix3& tm);

}  // namespace standalone
