// What the Extras page adds to one render of the layout image, at the render driver's named
// steps: the texture search and bake by material ID, mirrored faces and the coverage of the
// bake, padding and the transparent background after the bake, the face fill before the
// wireframe, and the strokes of the wireframe and tick passes (width, anti-aliasing, clip
// mode, and the host's line sink). With every setting at its default and no line sink, each
// step does exactly what the render does without it.
#pragma once

#include <memory>

#include "extras/bake_face.h"
#include "extras/extras_settings.h"
#include "extras/material_id_bake.h"
#include "host/line_sink.h"
#include "raster/line.h"

class StrokeBatch;

class ExtrasRender {
 public:
  ExtrasRender(const ExtrasSettings& settings, ILineSink* sink);
  ~ExtrasRender();
  ExtrasRender(const ExtrasRender&) = delete;
  ExtrasRender& operator=(const ExtrasRender&) = delete;

  // After the background fill: a new picture begins (for the line sink).
  void BeginImage(Bitmap* image);

  // The texture search. True when faces take their textures by material ID (the render then
  // runs FindSources and BakeByMaterialId in place of the search and bake as written).
  bool ByMaterialId(Mtl* material) const;
  // Answers false when the render must end; *count = the number of usable slots.
  bool FindSources(Mtl* material, Mesh* mesh, int* count);

  // Before the bake: the coverage the passes after it need. Answers false (after a
  // "Memory Error!" message) when it cannot be had: the render ends.
  bool PrepareBake(int width, int height);
  // What the bake adds to every face it draws; null when nothing.
  const BakeExtras* Bake() const { return bakeAdds_ ? &bake_ : nullptr; }
  void BakeByMaterialId(Bitmap* output, Mesh* mesh, const TVFace* layoutFaces, const Point3* layoutVerts,
                        int layoutVertCount);
  // After the bake and its merges: transparent background, then padding. Answers false
  // (after a "Memory Error!" message) when the passes cannot get their memory.
  bool AfterBake(Bitmap* output, int backgroundR, int backgroundG, int backgroundB);

  // Before the wireframe: the face fill of the layout. keep: per face 1 when it passes the
  // material filter, null for all. Answers false (after a "Memory Error!" message) when the
  // fill cannot get its memory.
  bool FillFaces(Bitmap* image, const TVFace* layoutFaces, int faceCount, const Point3* layoutVerts,
                 int layoutVertCount, const Face* meshFaces, const unsigned char* keep);
  bool FillsFaces() const { return settings_.fill != FaceFillMode::Off; }

  // Whether Stroke is exactly DrawLine (no line sink, plain width): the wireframe may then
  // draw its lines itself, in bands of rows on several threads.
  bool StrokesArePlainLines() const { return plainStrokes_ && !sink_; }

  // The wireframe's wrap argument: 1 (wrap mode), or 0 in clip mode.
  int WireframeWrap() const { return settings_.clipLines ? 0 : 1; }

  // Around a pass of many strokes (the wireframe, all with this wrap argument): strokes at
  // the page's width or anti-aliasing are held and drawn together by EndStrokes, in bands
  // on several threads, with the same pixels as one after another. Plain lines and the
  // strokes a line sink takes are never held.
  void BeginStrokes(int wrap);
  void EndStrokes(Bitmap* image);

  // One stroke of the wireframe or tick pass, as DrawLine(x0, y0, x1, y1, r, g, b, image, wrap)
  // would draw it: reported to the line sink first (which may take it), then drawn at the
  // page's width and anti-aliasing.
  void Stroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, int wrap, StrokeKind kind) {
    if (plainStrokes_ && !sink_) {
      DrawLine(x0, y0, x1, y1, r, g, b, image, wrap);
      return;
    }
    ReportAndDraw(image, x0, y0, x1, y1, r, g, b, wrap, kind);
  }

 private:
  void ReportAndDraw(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, int wrap,
                     StrokeKind kind);

  const ExtrasSettings& settings_;
  ILineSink* sink_;
  bool plainStrokes_;
  bool bakeAdds_ = false;
  BakeExtras bake_;
  MaterialIdSources idSources_;
  struct Coverage;
  std::unique_ptr<Coverage> coverage_;
  std::unique_ptr<StrokeBatch> strokes_;  // between BeginStrokes and EndStrokes
  int strokesWrap_ = 1;
};
