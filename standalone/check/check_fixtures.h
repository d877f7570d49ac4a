// Small drawn layouts for the check's tests: islands as rectangles or single triangles, each
// with map vertices of its own, their world faces a copy of the UV faces scaled by a factor.
#pragma once

#include <vector>

#include "extras/passes/face_fill.h"
#include "extras/passes/face_problems.h"
#include "host/face_report.h"
#include "standalone/check/layout_check.h"

namespace check {

struct DrawnLayout {
  std::vector<TVFace> mapFaces;
  std::vector<Point3> mapVerts;
  std::vector<Face> faces;
  std::vector<Point3> world;
  std::vector<unsigned char> findings;

  // The rectangle u0..u1 x v0..v1 as two counter-clockwise triangles (clockwise when
  // mirrored), its world copy scaled by `scale` (density 1 / scale of a scale-1 twin).
  void Rectangle(double u0, double v0, double u1, double v1, double scale = 1, bool mirrored = false) {
    const int first = static_cast<int>(mapVerts.size());
    for (const auto& [u, v] : {std::pair(u0, v0), std::pair(u1, v0), std::pair(u1, v1), std::pair(u0, v1)}) {
      mapVerts.push_back({float(u), float(v), 0});
      world.push_back({float(u * scale), float(v * scale), 0});
    }
    Triangle(first, first + 1, first + 2, mirrored);
    Triangle(first, first + 2, first + 3, mirrored);
  }
  // One triangle of three new map vertices.
  void Lone(Point3 a, Point3 b, Point3 c) {
    const int first = static_cast<int>(mapVerts.size());
    for (const Point3& p : {a, b, c}) {
      mapVerts.push_back(p);
      world.push_back(p);
    }
    Triangle(first, first + 1, first + 2, false);
  }
  void Triangle(int a, int b, int c, bool mirrored) {
    TVFace t;
    t.t[0] = DWORD(a);
    t.t[1] = DWORD(mirrored ? c : b);
    t.t[2] = DWORD(mirrored ? b : c);
    mapFaces.push_back(t);
    Face f;
    for (int k = 0; k < 3; ++k) f.v[k] = t.t[k];
    faces.push_back(f);
  }

  // The findings as the module's check fill makes them (every face placed).
  LayoutInput Input() {
    FillLayout layout{mapFaces.data(), int(mapFaces.size()), mapVerts.data(), int(mapVerts.size()), nullptr, nullptr};
    std::vector<std::uint8_t> taken(mapFaces.size(), 1), problems;
    FindFaceProblems(layout, taken, &problems, 1);
    findings.assign(problems.begin(), problems.end());
    for (unsigned char& b : findings) b |= kFaceReportPlaced;
    LayoutInput in;
    in.mapFaces = mapFaces.data();
    in.faceCount = int(mapFaces.size());
    in.mapVerts = mapVerts.data();
    in.mapVertCount = int(mapVerts.size());
    in.faces = faces.data();
    in.worldVerts = world.data();
    in.vertCount = int(world.size());
    in.findings = findings.data();
    return in;
  }
};

}  // namespace check
