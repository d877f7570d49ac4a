// Geometry value types of the host: points, the 4 x 3 transform, bit arrays and colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/win.h"

struct IPoint2 {
  int x = 0;
  int y = 0;
};

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Point3() = default;
  constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Point3 operator+(const Point3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Point3 operator-(const Point3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const Point3&) const = default;
};

// Row-vector transform: p' = p * M, rows 0..2 the axes, row 3 the translation.
class Matrix3 {
 public:
  Matrix3() { IdentityMatrix(); }
  void IdentityMatrix() {
    rows_[0] = {1, 0, 0};
    rows_[1] = {0, 1, 0};
    rows_[2] = {0, 0, 1};
    rows_[3] = {0, 0, 0};
  }
  const Point3& GetRow(int i) const { return rows_[i]; }
  void SetRow(int i, const Point3& r) { rows_[i] = r; }
  Point3 GetTrans() const { return rows_[3]; }
  void SetTrans(const Point3& t) { rows_[3] = t; }

  // The rotation and scale applied to a vector: no translation, no normalisation.
  Point3 VectorTransform(const Point3& v) const {
    return {v.x * rows_[0].x + v.y * rows_[1].x + v.z * rows_[2].x,
            v.x * rows_[0].y + v.y * rows_[1].y + v.z * rows_[2].y,
            v.x * rows_[0].z + v.y * rows_[1].z + v.z * rows_[2].z};
  }
  Point3 PointTransform(const Point3& p) const { return VectorTransform(p) + rows_[3]; }

  // this * other: first this transform, then other.
  Matrix3 operator*(const Matrix3& other) const {
    Matrix3 m;
    for (int i = 0; i < 3; ++i) m.rows_[i] = other.VectorTransform(rows_[i]);
    m.rows_[3] = other.PointTransform(rows_[3]);
    return m;
  }

 private:
  Point3 rows_[4];
};

// A resizable array of bits; reading a bit past the end answers 0.
class BitArray {
 public:
  BitArray() = default;
  explicit BitArray(int size) { SetSize(size); }
  int GetSize() const { return size_; }
  void SetSize(int size) {
    size_ = size < 0 ? 0 : size;
    words_.resize((static_cast<std::size_t>(size_) + 63) / 64, 0);
    if (size_ % 64 != 0 && !words_.empty()) words_.back() &= (std::uint64_t{1} << (size_ % 64)) - 1;
  }
  int operator[](int i) const {
    if (i < 0 || i >= size_) return 0;
    return static_cast<int>((words_[static_cast<std::size_t>(i) / 64] >> (i % 64)) & 1u);
  }
  void Set(int i, int value = 1) {
    if (i < 0 || i >= size_) return;
    std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (value) words_[static_cast<std::size_t>(i) / 64] |= bit;
    else words_[static_cast<std::size_t>(i) / 64] &= ~bit;
  }
  void Clear(int i) { Set(i, 0); }
  void ClearAll() { words_.assign(words_.size(), 0); }

 private:
  int size_ = 0;
  std::vector<std::uint64_t> words_;
};

// A float colour; from a packed 0x00BBGGRR value each byte becomes byte / 255.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;

  Color() = default;
  Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  explicit Color(DWORD packed)
      : r(static_cast<float>(packed & 0xFF) / 255.0f),
        g(static_cast<float>((packed >> 8) & 0xFF) / 255.0f),
        b(static_cast<float>((packed >> 16) & 0xFF) / 255.0f) {}
};
