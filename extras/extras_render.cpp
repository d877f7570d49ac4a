// The Extras page's additions to one render, step by step; see extras_render.h.
#include "extras/extras_render.h"

#include <new>
#include <vector>

#include "extras/cameras/host_projection.h"
#include "extras/passes/coverage_mask.h"
#include "extras/passes/face_fill.h"
#include "extras/passes/face_problems.h"
#include "host/core.h"
#include "host/face_report.h"
#include "extras/passes/padding.h"
#include "extras/passes/stroke.h"
#include "extras/passes/stroke_batch.h"

// The hooks pass state to one another through members, so their order matters. FindSources records
// which kind of bake applies and Bake follows that record; BeforeBake creates the coverage mask,
// the bake marks it, and AfterBake uses it to clear the background and pad. Strokes go to the line
// sink first, then into a batch if one is open, else straight to the image. Steps that run out of
// memory show a message and answer false.
struct ExtrasRender::Coverage {
  CoverageMask mask;
};

// FillFaces hands the finding bytes to the host without translating them, so a changed value on
// either side has to stop the build.
static_assert(int{kFaceFlipped} == int{kFaceReportFlipped} && int{kFaceOverlapping} == int{kFaceReportOverlapping} &&
                  int{kFaceOutside} == int{kFaceReportOutside} && int{kFaceTaken} == int{kFaceReportPlaced},
              "the check fill's findings reach the host as they are");

namespace {

void MemoryError(const char* text) { MessageBoxA(nullptr, text, "Memory Error!", MB_OK); }

}  // namespace

// The settings are held by reference and must outlive this object. The plain-stroke flag and the
// bake switches are copied here, so a later change to those settings does not reach them.
ExtrasRender::ExtrasRender(const ExtrasSettings& settings, ILineSink* sink)
    : settings_(settings), sink_(sink), plainStrokes_(settings.PlainStrokes()) {
  bake_.bakeMirrored = settings.bakeMirrored != 0;
  bake_.alignTexels = settings.alignTexels != 0;
  bakeAdds_ = bake_.bakeMirrored || bake_.alignTexels;
}

// Defined here and not in the header because the unique_ptr members need the complete Coverage and
// StrokeBatch types to delete them.
ExtrasRender::~ExtrasRender() = default;

void ExtrasRender::BeginStrokes(int wrap) {
  if (plainStrokes_) return;
  StrokeStyle style;
  style.width = settings_.lineWidth;
  style.antialias = settings_.antialias != 0;
  style.wrap = wrap != 0;
  strokes_.reset(new (std::nothrow) StrokeBatch(style));  // none: strokes drawn one by one
  // Stroke compares its own wrap argument with this one, since the batch has a single style for
  // all it holds.
  strokesWrap_ = wrap;
}

void ExtrasRender::EndStrokes(Bitmap* image) {
  if (!strokes_) return;
  strokes_->Draw(image);
  // Without a batch, later strokes such as ticks are drawn at once instead of being held with
  // nobody left to draw them.
  strokes_.reset();
}

void ExtrasRender::BeginImage(Bitmap* image) {
  if (sink_) sink_->BeginImage(image->Width(), image->Height());
}

namespace {

IPhotoCameras* HostCameras() {
  Interface* core = GetCOREInterface();
  return core ? core->GetPhotoCameras() : nullptr;
}

}  // namespace

// The camera test here must stay the same as in FindSources: the driver is told that the bake is
// replaced, and FindSources then decides by which kind. Cameras win over material IDs.
bool ExtrasRender::ReplacesBake(const BakeScene&, Mtl* material) const {
  if (settings_.projectFromCameras && CamerasWithPhotos(HostCameras()) > 0) return true;
  return UsesMaterialIds(settings_.subMaterialsByMatId, material);
}

bool ExtrasRender::FindSources(const BakeScene& scene, Mtl* material, int* count) {
  fromCameras_ = settings_.projectFromCameras && CamerasWithPhotos(HostCameras()) > 0;
  if (fromCameras_) {
    *count = CamerasWithPhotos(HostCameras());
    return true;
  }
  // The count is stored whether or not the render goes on; idSources_ is kept for Bake.
  const bool go = FindMaterialIdSources(material, scene.mesh, &idSources_);
  *count = idSources_.usableCount;
  return go;
}

bool ExtrasRender::BeforeBake(int width, int height) {
  if (settings_.padding <= 0 && !settings_.transparentBackground) return true;
  coverage_ = std::make_unique<Coverage>();
  if (!coverage_->mask.Allocate(width, height)) {
    // Dropping the half-made coverage keeps AfterBake from using a mask without memory.
    coverage_.reset();
    MemoryError("Not enough memory to record the baked pixels.\n");
    return false;
  }
  bake_.coverage = &coverage_->mask;
  // Even with mirroring and texel alignment off, BakeFace must now return bake_, or the bake would
  // get no mask to mark.
  bakeAdds_ = true;
  return true;
}

bool ExtrasRender::Bake(Bitmap* output, const BakeScene& scene) {
  if (fromCameras_) {
    const HostProjectionScene projected{scene.node,        scene.mesh,        scene.nodeTransform,
                                        scene.layoutFaces, scene.layoutVerts, scene.layoutVertCount};
    // The projection does not go through BakeFace, so it is given the mask's covered pixels
    // directly, or null when no later pass needs them.
    return ProjectHostCameras(output, projected, GetCOREInterface(), HostCameras(), ProjectionSettings{},
                              coverage_ ? &coverage_->mask.covered : nullptr);
  }
  BakeByMaterialId(output, scene.mesh, scene.layoutFaces, scene.layoutVerts, scene.layoutVertCount,
                   idSources_, BakeFace());
  return true;
}

bool ExtrasRender::AfterBake(Bitmap* output, int backgroundR, int backgroundG, int backgroundB) {
  // No coverage means that neither padding nor a transparent background was asked for in
  // BeforeBake.
  if (!coverage_) return true;
  // The background first, so that the padding ring stays opaque around the baked faces.
  if (settings_.transparentBackground)
    ClearUncoveredPixels(output, coverage_->mask, backgroundR, backgroundG, backgroundB);
  if (settings_.padding > 0 && !PadBakedPixels(output, coverage_->mask, settings_.padding)) {
    MemoryError("Not enough memory to pad the bake.\n");
    return false;
  }
  return true;
}

bool ExtrasRender::FillFaces(Bitmap* image, const LayoutFaces& faces) {
  // Nothing to fill counts as success, so the render goes on.
  if (!FillsFaces() || !faces.faces || !faces.verts) return true;
  FillLayout layout{faces.faces, faces.faceCount, faces.verts, faces.vertCount, faces.meshFaces, faces.keep};
  const FaceFillMode mode = settings_.fill;
  // The host's face report gets the findings of the check fill, so that a report and the
  // picture come from one analysis.
  Interface* core = mode == FaceFillMode::Check ? GetCOREInterface() : nullptr;
  IFaceReport* report = core ? core->GetFaceReport() : nullptr;
  std::vector<std::uint8_t> findings;
  // Findings are collected only when a report will take them. On failure the function returns
  // before the report, which thus never gets partial findings.
  if (!FillLayoutFaces(image, layout, mode, settings_.fillOpacity, 0, report ? &findings : nullptr)) {
    MemoryError("Not enough memory to fill the faces.\n");
    return false;
  }
  if (report)
    report->TakeFaceFindings(image->Width(), image->Height(), findings.data(), static_cast<int>(findings.size()));
  return true;
}

void ExtrasRender::Stroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, int wrap,
                          StrokeKind kind) {
  if (sink_) {
    LineStroke stroke;
    stroke.x0 = x0;
    stroke.y0 = y0;
    stroke.x1 = x1;
    stroke.y1 = y1;
    // Only the low 16 bits of a colour reach the sink: 0x1FF00 would arrive as 0xFF00.
    stroke.r = r & 0xFFFF;
    stroke.g = g & 0xFFFF;
    stroke.b = b & 0xFFFF;
    // The sink is told a width of at least 1, so a setting of 0 arrives as 1.
    stroke.width = settings_.lineWidth < 1 ? 1 : settings_.lineWidth;
    stroke.antialias = settings_.antialias ? TRUE : FALSE;
    stroke.wrap = wrap ? TRUE : FALSE;
    stroke.kind = kind;
    // A stroke the sink takes is neither drawn nor held; one it declines goes on as if there were
    // no sink.
    if (sink_->TakeStroke(stroke)) return;
  }
  if (!plainStrokes_) {
    StrokeStyle style;
    style.width = settings_.lineWidth;
    style.antialias = settings_.antialias != 0;
    style.wrap = wrap != 0;
    if (strokes_) {
      // A stroke is held only if its wrap matches the batch and Add accepts it; otherwise it is
      // drawn directly below.
      if (wrap == strokesWrap_ && strokes_->Add(x0, y0, x1, y1, r, g, b)) return;
      strokes_->Draw(image);  // the held ones first, so the order stays that of the pass
    }
    DrawStroke(image, x0, y0, x1, y1, r, g, b, style);
    return;
  }
  DrawLine(x0, y0, x1, y1, r, g, b, image, wrap);
}
