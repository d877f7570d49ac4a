// Distance between convex polygons: a side crossing a side or a corner inside the other
// polygon means they meet; otherwise the closest points include a corner of one of them.
#include "standalone/check/convex_distance.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

double Cross(const TexelPoint& o, const TexelPoint& a, const TexelPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double PointSegment(const TexelPoint& p, const TexelPoint& a, const TexelPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool SegmentsCross(const TexelPoint& a, const TexelPoint& b, const TexelPoint& c, const TexelPoint& d) {
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether the point lies inside or on the convex polygon.
bool Inside(const TexelPoint& point, const TexelPoint* poly, int n) {
  if (n < 3) return false;
  bool positive = false, negative = false;
  for (int i = 0; i < n; ++i) {
    const double c = Cross(poly[i], poly[(i + 1) % n], point);
    positive |= c > 0;
    negative |= c < 0;
  }
  return !(positive && negative);
}

}  // namespace

double ConvexDistance(const TexelPoint* p, int n, const TexelPoint* q, int m) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      if (SegmentsCross(p[i], p[(i + 1) % n], q[j], q[(j + 1) % m])) return 0;
  if (Inside(p[0], q, m) || Inside(q[0], p, n)) return 0;
  double best = INFINITY;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      best = std::min(best, PointSegment(p[i], q[j], q[(j + 1) % m]));
      best = std::min(best, PointSegment(q[j], p[i], p[(i + 1) % n]));
    }
  return best;
}

int ClipToRectangle(const TexelPoint* triangle, double width, double height, TexelPoint* out) {
  TexelPoint a[8], b[8];
  int n = 3;
  std::copy(triangle, triangle + 3, a);
  // Keep the side where value(p) >= 0 of each of the four lines.
  auto clip = [&](auto value) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
      const TexelPoint& s = a[i];
      const TexelPoint& e = a[(i + 1) % n];
      const double vs = value(s), ve = value(e);
      if (vs >= 0) b[k++] = s;
      if ((vs >= 0) != (ve >= 0)) {
        const double t = vs / (vs - ve);
        b[k++] = {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)};
      }
    }
    n = k;
    std::copy(b, b + n, a);
  };
  clip([](const TexelPoint& p) { return p.x; });
  if (n) clip([&](const TexelPoint& p) { return width - p.x; });
  if (n) clip([](const TexelPoint& p) { return p.y; });
  if (n) clip([&](const TexelPoint& p) { return height - p.y; });
  std::copy(a, a + n, out);
  return n;
}

}  // namespace check
