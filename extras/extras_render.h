// What the Extras page adds to one render of the layout image, at the render driver's hooks
// (layout/render_hooks.h): the texture search and bake by material ID, mirrored faces and the
// coverage of the bake, padding and the transparent background after the bake, the face fill
// before the wireframe, and the strokes of the wireframe and tick passes (width,
// anti-aliasing, clip mode, and the host's line sink). With every setting at its default and
// no line sink, each hook does exactly what the plain hooks do.
#pragma once

#include <memory>

#include "extras/bake_face.h"
#include "extras/extras_settings.h"
#include "extras/material_id_bake.h"
#include "host/line_sink.h"
#include "layout/render_hooks.h"

class StrokeBatch;

class ExtrasRender final : public RenderHooks {
 public:
  ExtrasRender(const ExtrasSettings& settings, ILineSink* sink);
  ~ExtrasRender() override;

  // A new picture begins (for the line sink).
  void BeginImage(Bitmap* image) override;

  // The texture search: the photos of the host's cameras when "Project from cameras" is on
  // and the host offers cameras with photos (whatever the material), else by material ID when
  // the setting asks for it and the material is a multi/sub-object material; FindSources and
  // Bake then take the place of the search and bake as written.
  bool ReplacesBake(const BakeScene& scene, Mtl* material) const override;
  bool FindSources(const BakeScene& scene, Mtl* material, int* count) override;
  bool Bake(Bitmap* output, const BakeScene& scene) override;

  // Before the bake: the coverage the passes after it need. Answers false (after a
  // "Memory Error!" message) when it cannot be had: the render ends.
  bool BeforeBake(int width, int height) override;
  // What the bake adds to every face it draws; null when nothing.
  const BakeFaceHook* BakeFace() const override { return bakeAdds_ ? &bake_ : nullptr; }
  // After the bake and its merges: transparent background, then padding. Answers false
  // (after a "Memory Error!" message) when the passes cannot get their memory.
  bool AfterBake(Bitmap* output, int backgroundR, int backgroundG, int backgroundB) override;

  // Before the wireframe: the face fill of the layout. Answers false (after a "Memory
  // Error!" message) when the fill cannot get its memory.
  bool FillsFaces() const override { return settings_.fill != FaceFillMode::Off; }
  bool FillFaces(Bitmap* image, const LayoutFaces& faces) override;

  // Clip mode, repeat mode, or wrap mode as written.
  LineMode WireframeLineMode() const override {
    return settings_.clipLines ? LineMode::Clip : settings_.repeatLines ? LineMode::Repeat : LineMode::Wrap;
  }
  // Whether Stroke is exactly DrawLine (no line sink, plain width).
  bool StrokesArePlainLines() const override { return plainStrokes_ && !sink_; }

  // Around a pass of many strokes (the wireframe, all with this wrap argument): strokes at
  // the page's width or anti-aliasing are held and drawn together by EndStrokes, in bands
  // on several threads, with the same pixels as one after another. Plain lines and the
  // strokes a line sink takes are never held.
  void BeginStrokes(int wrap) override;
  void EndStrokes(Bitmap* image) override;

  // One stroke of the wireframe or tick pass, as DrawLine(x0, y0, x1, y1, r, g, b, image, wrap)
  // would draw it: reported to the line sink first (which may take it), then drawn at the
  // page's width and anti-aliasing.
  void Stroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, int wrap,
              StrokeKind kind) override;

 private:
  const ExtrasSettings& settings_;
  ILineSink* sink_;
  bool plainStrokes_;
  bool bakeAdds_ = false;
  bool fromCameras_ = false;  // this render's bake is the camera projection
  ExtrasBakeFace bake_;
  MaterialIdSources idSources_;
  struct Coverage;
  std::unique_ptr<Coverage> coverage_;
  std::unique_ptr<StrokeBatch> strokes_;  // between BeginStrokes and EndStrokes
  int strokesWrap_ = 1;
};
