// Fixtures for the camera projection's tests: meshes made of quads with their own layout
// rectangles, cameras placed by eye and target, and a small unlit ray-casting renderer that
// makes the photos (a pixel's colour is the texture's at the surface point it sees; pixels
// that see nothing are unusable).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "extras/cameras/projection_scene.h"

namespace projection_test {

using Vec = std::array<double, 3>;
using Colour = std::array<double, 3>;                       // 0 ... 1
using Texture = std::function<Colour(double u, double v)>;  // layout position to colour

inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec Unit(const Vec& a) {
  const double l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

struct TestMesh {
  std::vector<float> positions, uvs;
  std::vector<int> faces, uvFaces;

  // A quad p0 p1 p2 p3 (counter-clockwise seen from its front) as two faces, laid out on the
  // layout rectangle from (u0, v0) at p0 to (u1, v1) at p2.
  void AddQuad(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, double u0, double v0, double u1,
               double v1) {
    const int base = static_cast<int>(positions.size() / 3), uvBase = static_cast<int>(uvs.size() / 2);
    for (const Vec& p : {p0, p1, p2, p3})
      for (double x : p) positions.push_back(static_cast<float>(x));
    for (double x : {u0, v0, u1, v0, u1, v1, u0, v1}) uvs.push_back(static_cast<float>(x));
    for (int k : {0, 1, 2, 0, 2, 3}) {
      faces.push_back(base + k);
      uvFaces.push_back(uvBase + k);
    }
  }
  // The same quad cut into n x n quads (a parallelogram: p3 = p0 + p2 - p1).
  void AddQuadGrid(const Vec& p0, const Vec& p1, const Vec& p3, double u0, double v0, double u1, double v1,
                   int n) {
    auto at = [&](double a, double b) {
      return Vec{p0[0] + a * (p1[0] - p0[0]) + b * (p3[0] - p0[0]),
                 p0[1] + a * (p1[1] - p0[1]) + b * (p3[1] - p0[1]),
                 p0[2] + a * (p1[2] - p0[2]) + b * (p3[2] - p0[2])};
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double a0 = double(i) / n, a1 = double(i + 1) / n, b0 = double(j) / n, b1 = double(j + 1) / n;
        AddQuad(at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1), u0 + a0 * (u1 - u0), v0 + b0 * (v1 - v0),
                u0 + a1 * (u1 - u0), v0 + b1 * (v1 - v0));
      }
  }
  // An axis-aligned box's sides but the bottom (-z), facing outwards, side s on the layout's
  // u from s / 5 to (s + 1) / 5.
  void AddBox(const Vec& lo, const Vec& hi) {
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    const double w = 0.2;
    AddQuad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, 0 * w, 0, 1 * w, 1);  // +z
    AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, 1 * w, 0, 2 * w, 1);  // -y
    AddQuad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, 2 * w, 0, 3 * w, 1);  // +x
    AddQuad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, 3 * w, 0, 4 * w, 1);  // +y
    AddQuad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, 4 * w, 0, 5 * w, 1);  // -x
  }
  WorldTriangles World() const {
    return {positions.data(), static_cast<int>(positions.size() / 3), faces.data(),
            static_cast<int>(faces.size() / 3)};
  }
  LayoutMesh Layout() const {
    return {World(), uvs.data(), static_cast<int>(uvs.size() / 2), uvFaces.data()};
  }
};

// A pose looking from eye at target, image y pointing along -up.
inline CameraPose LookAt(const Vec& eye, const Vec& target, const Vec& up) {
  const Vec z = Unit(Sub(target, eye));
  const Vec x = Unit(Cross(z, up));  // right
  const Vec y = Cross(z, x);         // down
  CameraPose p;
  for (int i = 0; i < 3; ++i) {
    p.R[i] = x[i];
    p.R[3 + i] = y[i];
    p.R[6 + i] = z[i];
  }
  for (int r = 0; r < 3; ++r)
    p.t[r] = -(p.R[3 * r] * eye[0] + p.R[3 * r + 1] * eye[1] + p.R[3 * r + 2] * eye[2]);
  return p;
}

inline CameraIntrinsics Pinhole(int w, int h, double f) {
  CameraIntrinsics k;
  k.model = CameraModel::Pinhole;
  k.width = w;
  k.height = h;
  k.fx = k.fy = f;
  k.cx = w / 2.0;
  k.cy = h / 2.0;
  return k;
}

inline CameraIntrinsics Orthographic(int w, int h, double worldW, double worldH) {
  CameraIntrinsics k;
  k.model = CameraModel::Orthographic;
  k.width = w;
  k.height = h;
  k.orthoWidth = worldW;
  k.orthoHeight = worldH;
  k.cx = w / 2.0;
  k.cy = h / 2.0;
  return k;
}

struct TexturedMesh {
  const TestMesh* mesh;
  Texture texture;
};

// The photo of the meshes through the camera (no lens distortion), every colour times gain,
// as 64-bit pixels, row 0 at the top; where nothing is seen alpha 0, or with a background
// the background's colour, opaque (as a photo of a real scene has it).
inline std::vector<BMM_Color_64> RenderPixels(const std::vector<TexturedMesh>& scene,
                                              const CameraIntrinsics& k, const CameraPose& pose,
                                              double gain = 1.0, const Colour* background = nullptr) {
  std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(k.width) * k.height);
  const double* R = pose.R;
  auto toWorld = [&](const Vec& c) {  // R^T (c - t)
    const Vec d = {c[0] - pose.t[0], c[1] - pose.t[1], c[2] - pose.t[2]};
    return Vec{R[0] * d[0] + R[3] * d[1] + R[6] * d[2], R[1] * d[0] + R[4] * d[1] + R[7] * d[2],
               R[2] * d[0] + R[5] * d[1] + R[8] * d[2]};
  };
  const Vec axis = {R[6], R[7], R[8]};
  for (int py = 0; py < k.height; ++py)
    for (int px = 0; px < k.width; ++px) {
      Vec origin, dir;
      if (k.model == CameraModel::Orthographic) {
        origin = toWorld(
            {(px + 0.5 - k.cx) * k.orthoWidth / k.width, (py + 0.5 - k.cy) * k.orthoHeight / k.height, -1e3});
        dir = axis;
      } else {
        origin = toWorld({0, 0, 0});
        const Vec far = toWorld({(px + 0.5 - k.cx) / k.fx, (py + 0.5 - k.cy) / k.fy, 1});
        dir = Unit(Sub(far, origin));
      }
      double best = std::numeric_limits<double>::infinity();
      Colour colour{};
      for (const TexturedMesh& tm : scene) {
        const TestMesh& m = *tm.mesh;
        for (std::size_t f = 0; f < m.faces.size() / 3; ++f) {
          Vec p[3];
          for (int c = 0; c < 3; ++c) {
            const float* q = &m.positions[3 * m.faces[3 * f + c]];
            p[c] = {q[0], q[1], q[2]};
          }
          const Vec e1 = Sub(p[1], p[0]), e2 = Sub(p[2], p[0]);
          const Vec h = Cross(dir, e2);
          const double a = Dot(e1, h);
          if (std::fabs(a) < 1e-12) continue;
          const Vec s = Sub(origin, p[0]);
          const double b1 = Dot(s, h) / a;
          const Vec q = Cross(s, e1);
          const double b2 = Dot(dir, q) / a, t = Dot(e2, q) / a;
          if (b1 < 0 || b2 < 0 || b1 + b2 > 1 || t <= 0 || t >= best) continue;
          best = t;
          double u = 0, v = 0;
          const double w[3] = {1 - b1 - b2, b1, b2};
          for (int c = 0; c < 3; ++c) {
            u += w[c] * m.uvs[2 * m.uvFaces[3 * f + c]];
            v += w[c] * m.uvs[2 * m.uvFaces[3 * f + c] + 1];
          }
          colour = tm.texture(u, v);
        }
      }
      BMM_Color_64& out = pixels[static_cast<std::size_t>(py) * k.width + px];
      if (!std::isfinite(best)) {
        if (!background) continue;  // alpha 0: unusable
        colour = *background;
      }
      auto word = [&](double x) {
        return static_cast<WORD>(std::lround(std::fmin(1.0, std::fmax(0.0, x * gain)) * 65535));
      };
      out = {word(colour[0]), word(colour[1]), word(colour[2]), 0xffff};
    }
  return pixels;
}

// The same as a photo of the pass.
inline ProjectionPhoto RenderPhoto(const std::vector<TexturedMesh>& scene, const CameraIntrinsics& k,
                                   const CameraPose& pose, double gain = 1.0,
                                   const Colour* background = nullptr) {
  const std::vector<BMM_Color_64> pixels = RenderPixels(scene, k, pose, gain, background);
  ProjectionPhoto photo;
  photo.Assign(k, pose, k.width, k.height, pixels.data(), nullptr);
  return photo;
}

// A smooth colour field, so that bilinear sampling of the photos is close to exact.
inline Colour SmoothTexture(double u, double v) {
  constexpr double kPi = 3.14159265358979;
  return {0.5 + 0.3 * std::sin(2 * kPi * 2 * u), 0.5 + 0.3 * std::cos(2 * kPi * 1.5 * v),
          0.5 + 0.2 * std::sin(2 * kPi * (u + v))};
}

}  // namespace projection_test
