// Finding the first non-finite value of a mesh or a transform, for the import's message.
#include "standalone/import/finite_values.h"

#include <cmath>
#include <cstdio>

namespace standalone {
namespace {

// Looks for the first point holding an infinity or NaN and returns text naming where it is, or an
// empty string when there is none. Mesh vertices are checked before map channels, in index order,
// and both scans share one component test and one formatter.
bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::string Describe(const Point3& p) {
  char text[128];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
  return text;
}

}  // namespace

std::string NonFiniteInMesh(const Mesh& mesh) {
  for (int i = 0; i < mesh.getNumVerts(); ++i)
    if (!Finite(mesh.verts()[i])) return "vertex " + std::to_string(i) + " is " + Describe(mesh.verts()[i]);
  for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
    const Point3* verts = mesh.mapVerts(ch);
    // A channel whose vertex pointer is null gets a count of 0, so it is skipped.
    for (int i = 0, n = verts ? mesh.getNumMapVerts(ch) : 0; i < n; ++i)
      if (!Finite(verts[i]))
        return "map channel " + std::to_string(ch) + " vertex " + std::to_string(i) + " is " + Describe(verts[i]);
  }
  return "";
}

std::string NonFiniteInTransform(const Matrix3& tm) {
  // Row 3 is the translation; the message quotes the whole offending row.
  for (int r = 0; r < 4; ++r)
    if (!Finite(tm.GetRow(r))) return "its transform holds " + Describe(tm.GetRow(r));
  return "";
}

}  // namespace standalone
