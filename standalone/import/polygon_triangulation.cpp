// Ear clipping of one polygon in the plane that best fits it (Newell's normal picks the
// axis to drop), with a fan for what cannot be clipped; sides of the polygon stay visible.
#include "standalone/import/polygon_triangulation.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace standalone {
namespace {

using P2 = TriangulationScratch::PlanePoint;

double Cross(const P2& a, const P2& b, const P2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether p lies inside or on triangle a, b, c that is wound counter-clockwise (after the
// orientation sign s has been applied).
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c, double s) {
  return s * Cross(a, b, p) >= 0 && s * Cross(b, c, p) >= 0 && s * Cross(c, a, p) >= 0;
}

bool SamePoint(const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }

// The n corners at `points` in their plane (Newell's normal, its largest component dropped)
// into flat[0 .. n - 1]; answers the orientation there (1 or -1), 0 when the polygon has no
// plane. `Count` is int, or a constant for quads (the same sums, without a division).
template <typename Count>
double FlattenToPlane(const Point3* points, Count n, P2* flat) {
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const Point3& a = points[static_cast<std::size_t>(i)];
    const Point3& b = points[static_cast<std::size_t>((i + 1) % n)];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  if (!(ax + ay + az > 0) || !std::isfinite(ax + ay + az)) return 0;
  for (int i = 0; i < n; ++i) {
    const Point3& p = points[static_cast<std::size_t>(i)];
    if (az >= ax && az >= ay)
      flat[static_cast<std::size_t>(i)] = {p.x, p.y};
    else if (ax >= ay)
      flat[static_cast<std::size_t>(i)] = {p.y, p.z};
    else
      flat[static_cast<std::size_t>(i)] = {p.z, p.x};
  }
  if (az >= ax && az >= ay) return nz > 0 ? 1 : -1;
  if (ax >= ay) return nx > 0 ? 1 : -1;
  return ny > 0 ? 1 : -1;
}

}  // namespace

std::vector<PolygonTriangle> TriangulatePolygon(const std::vector<Point3>& points) {
  std::vector<PolygonTriangle> out;
  TriangulationScratch scratch;
  TriangulatePolygon(points, out, scratch);
  return out;
}

void TriangulatePolygon(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                        TriangulationScratch& scratch) {
  if (points.size() == 4) {
    TriangulateQuad(points, out, scratch);
    return;
  }
  TriangulateByEarClipping(points, out, scratch);
}

void TriangulateQuad(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                     TriangulationScratch& /*scratch: four corners need none*/) {
  // The clipping below for four corners, unrolled: the first corner in order whose ear is
  // convex and holds neither the fourth corner (unless that repeats one of the ear's) is
  // clipped, and the three corners left make the second triangle; with no such corner, the
  // fan from corner 0.
  out.clear();
  auto emit = [&](int a, int b, int c) {
    auto neighbours = [](int i, int j) { return ((i + 1) & 3) == j || ((j + 1) & 3) == i; };
    DWORD edges = 0;
    if (neighbours(a, b)) edges |= EDGE_A;
    if (neighbours(b, c)) edges |= EDGE_B;
    if (neighbours(c, a)) edges |= EDGE_C;
    out.push_back(PolygonTriangle{{a, b, c}, edges});
  };
  P2 flat[4];
  const double s = FlattenToPlane(points.data(), std::integral_constant<int, 4>{}, flat);
  if (s != 0) {
    for (int i = 0; i < 4; ++i) {
      const int ia = (i + 3) & 3, ib = i, ic = (i + 1) & 3, ip = (i + 2) & 3;
      const P2 &a = flat[static_cast<std::size_t>(ia)], &b = flat[static_cast<std::size_t>(ib)],
               &c = flat[static_cast<std::size_t>(ic)], &p = flat[static_cast<std::size_t>(ip)];
      if (!(s * Cross(a, b, c) > 0)) continue;
      if (!(SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, c)) && InTriangle(p, a, b, c, s)) continue;
      emit(ia, ib, ic);
      int left[3], k = 0;
      for (int j = 0; j < 4; ++j)
        if (j != i) left[k++] = j;
      emit(left[0], left[1], left[2]);
      return;
    }
  }
  emit(0, 1, 2);
  emit(0, 2, 3);
}

void TriangulateByEarClipping(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                              TriangulationScratch& scratch) {
  out.clear();
  const int n = static_cast<int>(points.size());
  if (n < 3) return;

  auto neighbours = [n](int i, int j) { return (i + 1) % n == j || (j + 1) % n == i; };
  auto emit = [&](int a, int b, int c) {
    DWORD edges = 0;
    if (neighbours(a, b)) edges |= EDGE_A;
    if (neighbours(b, c)) edges |= EDGE_B;
    if (neighbours(c, a)) edges |= EDGE_C;
    out.push_back(PolygonTriangle{{a, b, c}, edges});
  };

  std::vector<int>& rest = scratch.rest;
  rest.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rest[static_cast<std::size_t>(i)] = i;
  auto fanRest = [&]() {
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) emit(rest[0], rest[i], rest[i + 1]);
  };
  if (n == 3 || n > kMaxEarClippingCorners) {
    fanRest();
    return;
  }

  std::vector<P2>& flat = scratch.flat;
  flat.resize(static_cast<std::size_t>(n));
  const double s = FlattenToPlane(points.data(), n, flat.data());
  if (s == 0) {
    fanRest();
    return;
  }

  // Clip ears until a triangle is left; a sweep that finds none hands the rest to the fan.
  while (rest.size() > 3) {
    const std::size_t m = rest.size();
    bool clipped = false;
    for (std::size_t i = 0; i < m && !clipped; ++i) {
      const int ia = rest[(i + m - 1) % m], ib = rest[i], ic = rest[(i + 1) % m];
      const P2 &a = flat[static_cast<std::size_t>(ia)], &b = flat[static_cast<std::size_t>(ib)],
               &c = flat[static_cast<std::size_t>(ic)];
      if (!(s * Cross(a, b, c) > 0)) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t j = 0; j < m && empty; ++j) {
        const int ip = rest[j];
        if (ip == ia || ip == ib || ip == ic) continue;
        const P2& p = flat[static_cast<std::size_t>(ip)];
        // A repeated corner at a, b or c does not block the ear.
        if (SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, c)) continue;
        if (InTriangle(p, a, b, c, s)) empty = false;
      }
      if (!empty) continue;
      emit(ia, ib, ic);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) break;
  }
  fanRest();
}

}  // namespace standalone
