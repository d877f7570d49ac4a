// The host's scene services: time, class identities, nodes, objects and their evaluated
// state, the view record of render-mesh requests, materials, textures and parameter blocks.
#pragma once

#include "host/bitmap.h"
#include "host/geom.h"
#include "host/mesh.h"

using TimeValue = int;
using SClass_ID = unsigned long;

constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID UTILITY_CLASS_ID = 0x1020;

constexpr TimeValue TIME_NegInfinity = -0x7FFFFFFF - 1;
constexpr TimeValue TIME_PosInfinity = 0x7FFFFFFF;

struct Interval {
  TimeValue start = TIME_NegInfinity;
  TimeValue end = TIME_PosInfinity;
};
constexpr Interval FOREVER{TIME_NegInfinity, TIME_PosInfinity};

class Class_ID {
 public:
  constexpr Class_ID() = default;
  constexpr Class_ID(unsigned long a, unsigned long b) : a_(a & 0xFFFFFFFFu), b_(b & 0xFFFFFFFFu) {}
  constexpr unsigned long PartA() const { return a_; }
  constexpr unsigned long PartB() const { return b_; }
  constexpr bool operator==(const Class_ID&) const = default;

 private:
  unsigned long a_ = 0xFFFFFFFFu;
  unsigned long b_ = 0xFFFFFFFFu;
};

constexpr Class_ID STANDARD_MATERIAL_CLASS_ID{0x2, 0};
constexpr Class_ID MULTI_MATERIAL_CLASS_ID{0x200, 0};
constexpr Class_ID BITMAP_TEXTURE_CLASS_ID{0x240, 0};

class INode;

// The view record a caller hands over with a render-mesh request.
class View {
 public:
  float screenW = 0.0f;
  float screenH = 0.0f;
  Matrix3 worldToView;

  virtual ~View() = default;
  virtual Point2 ViewToScreen(Point3 p) = 0;
  virtual BOOL CheckForRenderAbort() = 0;
  virtual int Execute(int command, void* argument) = 0;
};

class Object {
 public:
  virtual SClass_ID SuperClassID() = 0;
  // Whether the object can make a render mesh (the pick filter's second test).
  virtual BOOL IsRenderable() = 0;
  // The mesh to render at time t, or null. needDelete tells the caller to release the mesh
  // with Mesh::DeleteThis when done.
  virtual Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete) = 0;

 protected:
  virtual ~Object() = default;
};

// The result of evaluating a node: its object at that time. Copied by value.
struct ObjectState {
  Object* obj = nullptr;
};

class IParamBlock {
 public:
  // Parameter id at time t as a float; answers nonzero when the block has it.
  virtual BOOL GetValue(int id, TimeValue t, float& value, Interval& valid, int tabIndex) = 0;

 protected:
  virtual ~IParamBlock() = default;
};

class Texmap {
 public:
  virtual Class_ID ClassID() = 0;
  virtual int GetUVWSource() = 0;  // 0: an explicit map channel
  virtual int GetMapChannel() = 0;
  virtual Bitmap* GetBitmap(TimeValue t) = 0;  // null for textures without an image
  virtual IParamBlock* GetParamBlock(int i) = 0;

 protected:
  virtual ~Texmap() = default;
};

class Mtl {
 public:
  virtual Class_ID ClassID() = 0;
  virtual int NumSubMtls() = 0;
  virtual Mtl* GetSubMtl(int i) = 0;          // null for an empty slot
  virtual Texmap* GetSubTexmap(int i) = 0;    // 1: the diffuse map; null when absent

 protected:
  virtual ~Mtl() = default;
};

class INode {
 public:
  virtual const char* GetName() = 0;
  virtual int NumberOfChildren() = 0;
  virtual INode* GetChildNode(int i) = 0;
  virtual ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE) = 0;
  virtual Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr) = 0;
  virtual Mtl* GetMtl() = 0;

 protected:
  virtual ~INode() = default;
};
