// The points of one render of the layout image where an extension of the plug-in may act, in
// the order the render driver reaches them, and RenderHooks itself, whose every default is
// the plug-in as written: a render through a plain RenderHooks draws exactly what the driver
// draws without any extension.
//
//   background fill -> BeginImage
//   texture search  -> ReplacesBake? then FindSources         (else the search by normal)
//   bake            -> BeforeBake, Bake or the bake pass with BakeFace() on each face, AfterBake
//   wireframe       -> FillFaces (when FillsFaces), WireframeLineMode, BeginStrokes,
//                      Stroke per line, EndStrokes
//   tick marks      -> Stroke per tick
//
// An extension answers one RenderHooks per render (see panel/utility_extension.h). Meant to
// plug in here: a bake of its own in place of the bake pass (ReplacesBake / FindSources /
// Bake, given the node and the host, which may offer photo cameras); a placement of each
// baked face's corners, such as aligning them to texels (BakeFaceHook::PlaceFace); a line
// mode of the wireframe (WireframeLineMode); a report on the faces of the layout
// (FillFaces is handed every face, with the material filter's choice).
#pragma once

#include "host/bitmap.h"
#include "host/line_sink.h"
#include "host/mesh.h"
#include "host/scene.h"
#include "raster/line.h"
#include "raster/row_band_raster.h"
#include "raster/textured_triangle.h"

// What a hook adds to every face the bake pass draws. The pass draws faces one after another
// on the render's thread, or in bands of rows on several threads; a hook gives the same image
// either way.
class BakeFaceHook {
 public:
  virtual ~BakeFaceHook() = default;
  // The corners a face is drawn with, changed in place (turned, moved). Called on several
  // threads at once, and again for each band the face reaches: it must only read shared data
  // and give a face the same corners every time.
  virtual void PlaceFace(TexVertex* corners) const = 0;
  // After a face was drawn one by one with these (placed) corners.
  virtual void FaceDrawn(const TexVertex* corners) const = 0;
  // For the bands: where they mark the pixels they draw (no bytes: nothing is marked), for an
  // image `imageHeight` rows high. False when the bands cannot record what FaceDrawn records:
  // the faces are then drawn one by one.
  virtual bool BandCoverage(int imageHeight, PixelMask* mask) const = 0;
  // Whether the faces are placed at pixel and texel centres (PlaceBakeFace's texelCentres)
  // rather than as written.
  virtual bool AlignsToTexels() const { return false; }
  // Whether PlaceFace leaves the y of every corner as it is (it may reorder the corners or
  // move them along x): the bands may then find the rows a face reaches from its corners as
  // the pass places them, without the rest of its preparation.
  virtual bool KeepsRows() const { return false; }
};

// The mesh and layout the bake reads, for a hook that bakes in place of the pass.
struct BakeScene {
  INode* node;
  Mesh* mesh;
  const Matrix3* nodeTransform;
  const TVFace* layoutFaces;
  const Point3* layoutVerts;
  int layoutVertCount;
};

// Every face of the layout as the wireframe pass places it. All arrays are borrowed.
struct LayoutFaces {
  const TVFace* faces;  // layout map faces, one per mesh face (may be null)
  int faceCount;
  const Point3* verts;  // layout map vertices (may be null)
  int vertCount;
  const Face* meshFaces;       // per face its material ID
  const unsigned char* keep;   // per face 1 when it passes the material filter; null for all
};

// What the wireframe does with a line that leaves the image.
enum class LineMode {
  Clip,    // cut at the image edge
  Wrap,    // re-enters on the other side (the plug-in as written)
  Repeat,  // each pixel at (x mod W, y mod H), the walk unmoved
};
// DrawLine's wrap argument for a line mode.
inline int WrapArgument(LineMode mode) {
  return mode == LineMode::Wrap ? 1 : mode == LineMode::Repeat ? kLineRepeat : 0;
}

class RenderHooks {
 public:
  RenderHooks() = default;
  virtual ~RenderHooks() = default;
  RenderHooks(const RenderHooks&) = delete;
  RenderHooks& operator=(const RenderHooks&) = delete;

  // After the background fill: a new picture begins.
  virtual void BeginImage(Bitmap* /*image*/) {}

  // The texture search, given the node's material: true when the hooks find the sources and
  // bake (FindSources, Bake) in place of the search by normal and the bake pass.
  virtual bool ReplacesBake(const BakeScene& /*scene*/, Mtl* /*material*/) const { return false; }
  // Answers false when the render must end; *count = the number of usable sources (0: the
  // layout is drawn without textures).
  virtual bool FindSources(const BakeScene& /*scene*/, Mtl* /*material*/, int* count) {
    *count = 0;
    return true;
  }

  // Before the bake, for a width x height image. Answers false (after saying why) when the
  // render must end.
  virtual bool BeforeBake(int /*width*/, int /*height*/) { return true; }
  // The bake in place of the pass (after ReplacesBake): answers false when the render ends.
  virtual bool Bake(Bitmap* /*output*/, const BakeScene& /*scene*/) { return true; }
  // What the bake pass adds to every face it draws; null: the faces as written.
  virtual const BakeFaceHook* BakeFace() const { return nullptr; }
  // After the bake and its merges; the background colour as 16-bit channels. Answers false
  // (after saying why) when the render must end.
  virtual bool AfterBake(Bitmap* /*output*/, int /*backgroundR*/, int /*backgroundG*/, int /*backgroundB*/) {
    return true;
  }

  // Before the wireframe: whether FillFaces runs, and the fill itself (answers false, after
  // saying why, when the render must end).
  virtual bool FillsFaces() const { return false; }
  virtual bool FillFaces(Bitmap* /*image*/, const LayoutFaces& /*faces*/) { return true; }

  // The wireframe's line mode.
  virtual LineMode WireframeLineMode() const { return LineMode::Wrap; }
  // Whether Stroke is exactly DrawLine: the driver then draws the lines itself (in bands of
  // rows on several threads when it can).
  virtual bool StrokesArePlainLines() const { return true; }
  // Around the wireframe's strokes, all with this wrap argument: strokes may be held and
  // drawn together by EndStrokes, with the pixels of one after another.
  virtual void BeginStrokes(int /*wrap*/) {}
  virtual void EndStrokes(Bitmap* /*image*/) {}
  // One stroke of the wireframe or tick pass, where DrawLine(x0, y0, x1, y1, r, g, b, image,
  // wrap) would draw it as written.
  virtual void Stroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, int wrap,
                      StrokeKind /*kind*/) {
    DrawLine(x0, y0, x1, y1, r, g, b, image, wrap);
  }
};
