// The render driver: draws the whole layout image of the picked node from scratch —
// background, the bake pass when the material gives textures, the UV wireframe from the
// edge table, the tick marks at the selected vertices — and refreshes the image window.
// Any step that gives up ends the render early: the mesh is released when the host asked
// for that, and the window is not refreshed. An extension's additions come in at the named
// steps of layout/render_hooks.h; with the plain hooks each of those steps is the plug-in's.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "host/core.h"
#include "host/thread_count.h"
#include "layout/bake_bands.h"
#include "layout/layout_pixel_mapping.h"
#include "layout/render_hooks.h"
#include "layout/render_mesh_view.h"
#include "panel/layout_utility.h"
#include "panel/panel_controls.h"
#include "panel/utility_extension.h"
#include "spline/row_bands.h"

namespace {

// A swatch colour 0x00BBGGRR as 16-bit channels: each byte times 256.
struct Colour16 {
  int r, g, b;
};
Colour16 FromSwatch(IColorSwatch* swatch) {
  const COLORREF c = swatch->GetColor();
  return {static_cast<int>(c & 0xFF) << 8, static_cast<int>((c >> 8) & 0xFF) << 8,
          static_cast<int>((c >> 16) & 0xFF) << 8};
}

// The render mesh for one render; released when the host asked for it, on every way out.
struct RenderMesh {
  Mesh* mesh = nullptr;
  BOOL needDelete = FALSE;
  void Release() {
    if (mesh && needDelete) mesh->DeleteThis();
    mesh = nullptr;
  }
  ~RenderMesh() { Release(); }
};

// What the two line passes read of the mesh.
struct LayoutView {
  Bitmap* image;
  int width, height;
  const Face* faces;
  int faceCount;
  int vertCount;
  const BitArray* selection;
  const TVFace* layoutFaces;
  const Point3* layoutVerts;
  int layoutVertCount;
  int matId;  // m, compared with a face's material ID + 1
};

bool FaceHasMatId(const LayoutView& view, int face) {
  return face >= 0 && face < view.faceCount && view.faces[face].getMatID() + 1 == view.matId;
}

// Whether the material filter lets no line through at all: no face has the material ID (as
// for the command line's pick, which asks for one no face has), so that the lines need not
// be looked at one by one.
bool FilterPassesNoLine(const LayoutView& view, bool filterByMatId) {
  if (!filterByMatId) return false;
  for (int f = 0; f < view.faceCount; ++f)
    if (FaceHasMatId(view, f)) return false;
  return true;
}

// The lines of the wireframe pass from the edge-table slots first .. last - 1, in the pass's
// order: emit(start, end, openEdge) for each. The edge table is only rebuilt on a pick or a
// channel change, so after an edit of the object its vertex numbers may run past the
// current channel: such edges (and face numbers past the face count) are skipped, never
// read.
int WireframeSlots(const LayoutView& view, const UVEdgeTable& edges) {
  return edges.Count() < view.layoutVertCount ? edges.Count() : view.layoutVertCount;
}
template <class Emit>
void ForEachWireframeLine(const LayoutView& view, const UVEdgeTable& edges, bool filterByMatId,
                          bool drawAllEdges, bool markOpenEdges, int first, int last, Emit&& emit) {
  for (int i = first; i < last; ++i) {
    if (!edges.HasList(i)) continue;
    LayoutPixel start;
    if (!MapLayoutPixel(view.layoutVerts[i], view.width, view.height, &start)) continue;
    for (const UVEdge& e : edges.Edges(i)) {
      // Material filter: the first face of the edge with material ID + 1 = m lets it pass.
      if (filterByMatId) {
        bool match = false;
        for (std::size_t k = 0; k < e.faces.size() && !match; ++k) match = FaceHasMatId(view, e.faces[k]);
        if (!match) continue;
      }
      if (e.visible == 0 && !drawAllEdges) continue;
      if (e.otherVert < 0 || e.otherVert >= view.layoutVertCount) continue;
      LayoutPixel end;
      if (!MapLayoutPixel(view.layoutVerts[e.otherVert], view.width, view.height, &end)) continue;
      emit(start, end, markOpenEdges && e.faces.size() <= 1);
    }
  }
}

// One stroke through the hooks, or the plain line itself when that is all their stroke is.
void Stroke(RenderHooks& hooks, bool plain, Bitmap* image, LayoutPixel start, LayoutPixel end, Colour16 c,
            int wrap, StrokeKind kind) {
  if (plain)
    DrawLine(start.x, start.y, end.x, end.y, c.r, c.g, c.b, image, wrap);
  else
    hooks.Stroke(image, start.x, start.y, end.x, end.y, c.r, c.g, c.b, wrap, kind);
}

// The wireframe pass, line after line through the hooks' strokes.
void DrawWireframe(const LayoutView& view, const UVEdgeTable& edges, bool filterByMatId,
                   bool drawAllEdges, bool markOpenEdges, Colour16 line, Colour16 open,
                   RenderHooks& hooks) {
  const int wrap = WrapArgument(hooks.WireframeLineMode());
  const bool plain = hooks.StrokesArePlainLines();
  hooks.BeginStrokes(wrap);
  auto stroke = [&](LayoutPixel start, LayoutPixel end, bool openEdge) {
    Stroke(hooks, plain, view.image, start, end, openEdge ? open : line, wrap,
           openEdge ? StrokeKind::OpenEdge : StrokeKind::Edge);
  };
  const int slots = WireframeSlots(view, edges);
  if (!FilterPassesNoLine(view, filterByMatId))
    ForEachWireframeLine(view, edges, filterByMatId, drawAllEdges, markOpenEdges, 0, slots, stroke);
  hooks.EndStrokes(view.image);
}

// The wireframe on every core, for plain strokes into storage the host offers. The slots
// are cut into pieces that the threads take; each piece lists its lines in slot order (the
// pass's order) and, for each band of rows, the numbers of the lines that reach it. Then each
// band draws its lines, piece after piece, so that every pixel gets its writes in the order
// of one pass, and each line is looked at only by the bands it reaches.
class WireframeBands {
 public:
  static constexpr int kBandsPerThread = 2;  // as RunRowBands is asked for them
  // A line is listed in each band it reaches when they are at most this many; a taller one
  // once for all bands, each of which then tests it (so the lists hold at most this many
  // entries per line, however many bands there are).
  static constexpr int kMostBandsListed = 4;
  WireframeBands(int height, int wrap, int threads)
      : height_(height), wrap_(wrap), bands_(std::clamp(threads * kBandsPerThread, 1, height)) {}

  // Room for `pieces` pieces and the band plan; false when memory runs out.
  bool Resize(int pieces);
  void Release() { pieces_.clear(); }
  // Whether no piece lists a line (and none ran out of memory listing them).
  bool Empty() const {
    for (const Piece& piece : pieces_)
      if (piece.count > 0 || !piece.lines) return false;
    return true;
  }
  // Lists piece p's lines: forEachLine(emit) calls emit(start, end, openEdge) for each, in
  // order, at most `most` times. False when the piece's memory cannot be had.
  template <class ForEachLine>
  bool List(int p, std::size_t most, ForEachLine&& forEachLine);
  // Draws every piece's lines that reach band (one of RunRowBands' bands for the threads
  // given and kBandsPerThread) into storage, in the colours of an edge and an open edge.
  void Draw(RowBand band, const LineStorage& storage, const BMM_Color_64 colours[2]) const;

 private:
  // A listed line. Mapped coordinates lie within +-2^29, so x0 has room for a flag: it is
  // held as 2 x0 + 1 for an open edge, 2 x0 for an edge.
  struct Line {  // left uninitialised until listed
    int x0AndOpen, y0, x1, y1;
  };
  using Entry = std::uint32_t;  // a line's number in its piece
  struct Piece {
    std::unique_ptr<Line[]> lines;
    std::size_t count = 0;
    std::unique_ptr<Entry[]> entries;  // band after band, each band's lines in order
    std::unique_ptr<Entry[]> starts;   // bands_ + 1: where each band's entries begin
    // The lines that may reach more than kMostBandsListed bands (wrap mode's lines that leave
    // the image may reach every one), listed once, in order, rather than in each band.
    std::unique_ptr<Entry[]> wide;
    std::size_t wideCount = 0;
  };
  // The bands a line from row y0 to row y1 can reach, *first .. *last; false when none.
  bool BandsOf(int y0, int y1, int* first, int* last) const {
    const RowBand rows = LineRows(y0, y1, height_, wrap_);
    const int top = std::max(rows.first, 0), bottom = std::min(rows.last, height_);
    if (bottom <= top) return false;
    *first = bandOfRow_[static_cast<std::size_t>(top)];
    *last = bandOfRow_[static_cast<std::size_t>(bottom - 1)];
    return true;
  }

  const int height_;
  const int wrap_;
  const int bands_;
  std::vector<std::uint16_t> bandOfRow_;  // the band of each row (bands_ <= height_ <= 65535)
  std::vector<Piece> pieces_;
};

bool WireframeBands::Resize(int pieces) {
  try {
    pieces_.resize(static_cast<std::size_t>(pieces));
    bandOfRow_.resize(static_cast<std::size_t>(height_));
    for (int b = 0; b < bands_; ++b)
      for (long long row = height_ * static_cast<long long>(b) / bands_;
           row < height_ * static_cast<long long>(b + 1) / bands_; ++row)
        bandOfRow_[static_cast<std::size_t>(row)] = static_cast<std::uint16_t>(b);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <class ForEachLine>
bool WireframeBands::List(int p, std::size_t most, ForEachLine&& forEachLine) {
  Piece& piece = pieces_[static_cast<std::size_t>(p)];
  const std::size_t bands = static_cast<std::size_t>(bands_);
  if (most > 0x7FFFFFFFu) return false;  // the entries' numbers and count would not fit
  // Room for every edge of the piece's slots at once (the filters only leave some out): the
  // list never grows by copying, and only the pages of listed lines are touched.
  piece.lines.reset(new (std::nothrow) Line[most ? most : 1]);
  piece.starts.reset(new (std::nothrow) Entry[bands + 1]());
  if (!piece.lines || !piece.starts) return false;
  // The lines, each counted in the bands it reaches.
  Line* const lines = piece.lines.get();
  Entry* const starts = piece.starts.get();
  std::size_t count = 0;
  forEachLine([&](LayoutPixel start, LayoutPixel end, bool openEdge) {
    lines[count++] = Line{2 * start.x + (openEdge ? 1 : 0), start.y, end.x, end.y};
    int first = 0, last = 0;
    if (!BandsOf(start.y, end.y, &first, &last)) return;
    if (last - first >= kMostBandsListed) {
      ++piece.wideCount;
      return;
    }
    for (int b = first; b <= last; ++b) ++starts[b];
  });
  piece.count = count;
  std::size_t total = 0;
  for (std::size_t b = 0; b <= bands; ++b) {
    const std::size_t n = starts[b];
    starts[b] = static_cast<Entry>(total);
    total += n;
  }
  piece.entries.reset(new (std::nothrow) Entry[total ? total : 1]);
  piece.wide.reset(new (std::nothrow) Entry[piece.wideCount ? piece.wideCount : 1]);
  if (!piece.entries || !piece.wide) return false;
  // Each line's number into the bands it reaches. Each band's start moves on to where its
  // entries end, the next band's start: afterwards they are shifted back by one band.
  std::size_t wide = 0;
  for (std::size_t k = 0; k < count; ++k) {
    int first = 0, last = 0;
    if (!BandsOf(lines[k].y0, lines[k].y1, &first, &last)) continue;
    if (last - first >= kMostBandsListed) {
      piece.wide[wide++] = static_cast<Entry>(k);
      continue;
    }
    for (int b = first; b <= last; ++b) piece.entries[starts[b]++] = static_cast<Entry>(k);
  }
  for (std::size_t b = bands; b > 0; --b) starts[b] = starts[b - 1];
  starts[0] = 0;
  return true;
}

void WireframeBands::Draw(RowBand band, const LineStorage& storage, const BMM_Color_64 colours[2]) const {
  const int b = bandOfRow_[static_cast<std::size_t>(band.first)];
  for (const Piece& piece : pieces_) {
    // The band's own lines and the wide ones, merged back into the order listed.
    const Entry* own = piece.entries.get() + piece.starts[static_cast<std::size_t>(b)];
    const Entry* const ownEnd = piece.entries.get() + piece.starts[static_cast<std::size_t>(b) + 1];
    const Entry* wide = piece.wide.get();
    const Entry* const wideEnd = wide + piece.wideCount;
    while (own < ownEnd || wide < wideEnd) {
      const bool takeWide = own == ownEnd || (wide < wideEnd && *wide < *own);
      const Line& l = piece.lines[takeWide ? *wide++ : *own++];
      if (takeWide && !LineMayTouchBand(l.y0, l.y1, height_, wrap_, band)) continue;
      DrawLineInBand(l.x0AndOpen >> 1, l.y0, l.x1, l.y1, colours[l.x0AndOpen & 1], storage, wrap_, band);
    }
  }
}

void DrawWireframeInBands(const LayoutView& view, const UVEdgeTable& edges, bool filterByMatId,
                          bool drawAllEdges, bool markOpenEdges, Colour16 line, Colour16 open,
                          RenderHooks& hooks) {
  const int threads = PassThreadCount();
  const int slots = WireframeSlots(view, edges);
  if (threads <= 1 || slots <= 0 || view.height <= 0 || !hooks.StrokesArePlainLines()) {
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, hooks);
    return;
  }
  if (FilterPassesNoLine(view, filterByMatId)) return;
  const int wrap = WrapArgument(hooks.WireframeLineMode());
  constexpr int kSlotsPerPiece = 64;
  const int pieceCount = std::min(threads * 4, (slots + kSlotsPerPiece - 1) / kSlotsPerPiece);
  WireframeBands bands(view.height, wrap, threads);
  if (!bands.Resize(pieceCount)) {
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, hooks);
    return;
  }
  std::atomic<bool> outOfMemory{false};
  std::atomic<int> next{0};
  RunBands(threads, threads, 1, [&](int, int, int) {
    for (int p = next.fetch_add(1); p < pieceCount; p = next.fetch_add(1)) {
      const int first = static_cast<int>(static_cast<long long>(slots) * p / pieceCount);
      const int last = static_cast<int>(static_cast<long long>(slots) * (p + 1) / pieceCount);
      std::size_t most = 0;
      for (int i = first; i < last; ++i) most += edges.Edges(i).size();
      const bool listed = bands.List(p, most, [&](auto&& emit) {
        ForEachWireframeLine(view, edges, filterByMatId, drawAllEdges, markOpenEdges, first, last, emit);
      });
      if (!listed) outOfMemory.store(true);
    }
  });
  if (bands.Empty()) return;  // nothing passed the filters: the image is not even asked for its storage
  // The storage is asked for once the lines are known, for all of them.
  const LineStorage storage = StorageOf(view.image);
  if (outOfMemory.load() || !storage.pixels || storage.height != view.height) {
    bands.Release();
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, hooks);
    return;
  }
  auto pixelOf = [](Colour16 c) {
    return BMM_Color_64{static_cast<WORD>(c.r & 0xFFFF), static_cast<WORD>(c.g & 0xFFFF),
                        static_cast<WORD>(c.b & 0xFFFF), 0xFFFF};
  };
  const BMM_Color_64 colours[2] = {pixelOf(line), pixelOf(open)};
  RunRowBands(view.height, threads, WireframeBands::kBandsPerThread,
              [&](RowBand band) { bands.Draw(band, storage, colours); });
}

// The tick pass: one clipped cross per face corner whose mesh vertex is selected, at that
// corner's layout position. Corners that refer outside the vertices, the selection or the
// layout channel are skipped.
void DrawTicks(const LayoutView& view, bool filterByMatId, Colour16 tick, RenderHooks& hooks) {
  if (!view.layoutFaces) return;
  const bool plain = hooks.StrokesArePlainLines();
  const auto vertLimit = static_cast<DWORD>(view.vertCount < view.selection->GetSize()
                                                ? view.vertCount
                                                : view.selection->GetSize());
  const auto mapLimit = static_cast<DWORD>(view.layoutVertCount);
  for (int f = 0; f < view.faceCount; ++f) {
    if (filterByMatId && !FaceHasMatId(view, f)) continue;
    for (int k = 0; k < 3; ++k) {
      const DWORD vert = view.faces[f].v[k];
      if (vert >= vertLimit || !(*view.selection)[static_cast<int>(vert)]) continue;
      const DWORD mapVert = view.layoutFaces[f].t[k];
      if (mapVert >= mapLimit) continue;
      LayoutPixel p;
      if (!MapLayoutPixel(view.layoutVerts[mapVert], view.width, view.height, &p)) continue;
      Stroke(hooks, plain, view.image, {p.x - 4, p.y - 4}, {p.x + 4, p.y + 4}, tick, 0, StrokeKind::Tick);
      Stroke(hooks, plain, view.image, {p.x + 4, p.y - 4}, {p.x - 4, p.y + 4}, tick, 0, StrokeKind::Tick);
    }
  }
}

// The hooks' face fill, before the wireframe: every face of the layout, under the
// wireframe's material filter.
bool FillFaces(const LayoutView& view, bool filterByMatId, RenderHooks& hooks) {
  std::vector<unsigned char> keep;
  if (filterByMatId) {
    try {
      keep.resize(static_cast<std::size_t>(view.faceCount));
    } catch (const std::bad_alloc&) {
      MessageBoxA(nullptr, "Not enough memory to fill the faces.\n", "Memory Error!", MB_OK);
      return false;
    }
    for (int f = 0; f < view.faceCount; ++f) keep[static_cast<std::size_t>(f)] = FaceHasMatId(view, f) ? 1 : 0;
  }
  return hooks.FillFaces(view.image, LayoutFaces{view.layoutFaces, view.faceCount, view.layoutVerts,
                                                 view.layoutVertCount, view.faces,
                                                 filterByMatId ? keep.data() : nullptr});
}

// Step 11 of the render, the texture search: the hooks' when they bake in place of the pass
// (*hooksBake), else the search by normal into sources. Answers false when the render ends;
// *texturePass false when there is nothing to bake.
bool FindSources(LayoutUtility& u, RenderHooks& hooks, const BakeScene& scene, TextureSource* sources,
                 bool* texturePass, bool* hooksBake) {
  *hooksBake = *texturePass && hooks.ReplacesBake(scene, scene.node->GetMtl());
  if (*hooksBake) {
    u.textureSourceCount = 0;
    if (!hooks.FindSources(scene, scene.node->GetMtl(), &u.textureSourceCount)) return false;
  }
  if (!*texturePass) return true;
  if (!*hooksBake && !u.FindTextureSources(scene.node, scene.mesh, sources)) return false;
  if (u.textureSourceCount == 0) *texturePass = false;
  // The search's warnings have no owner window: the user may have closed the panel while
  // one was up, and the rest of the render reads the panel's controls.
  return u.panelWindow && u.matIdSpinner;
}

// Step 13, the bake: the hooks before and after it, and the pass itself or the hooks' own.
// Answers false when the render ends.
bool Bake(LayoutUtility& u, RenderHooks& hooks, const BakeScene& scene, const TextureSource* sources,
          bool hooksBake, Colour16 background) {
  Bitmap* output = u.outputBitmap;
  if (!hooks.BeforeBake(output->Width(), output->Height())) return false;
  if (hooksBake) {
    if (!hooks.Bake(output, scene)) return false;
  } else if (!u.BakeTextures(scene.mesh, *scene.nodeTransform, scene.layoutFaces, scene.layoutVerts, sources,
                             scene.layoutVertCount, hooks.BakeFace())) {
    return false;
  }
  return hooks.AfterBake(output, background.r, background.g, background.b);
}

}  // namespace

void LayoutUtility::RenderLayout() {
  if (!extension) {
    RenderHooks asWritten;
    RenderLayout(asWritten);
    return;
  }
  Interface* core = GetCOREInterface();
  extension->Render(core ? core->GetLineSink() : nullptr, [this](RenderHooks& hooks) { RenderLayout(hooks); });
}

void LayoutUtility::RenderLayout(RenderHooks& hooks) {
  // 1. Layout channel.
  const int channel = channelSpinner->GetIVal();

  // 2. The picked node, if it is still in the scene.
  if (pickedNode && !NodeInScene(pickedNode)) pickedNode = nullptr;
  if (!pickedNode) return;

  // 3, 4, 5. Output image, background (alpha 0), drawing colours.
  if (!outputBitmap) {
    outputBitmap = TheManager->Create(&outputInfo);
    if (!outputBitmap) return;
  }
  const Colour16 background = FromSwatch(backgroundSwatch);
  outputBitmap->Fill(background.r, background.g, background.b, 0);
  hooks.BeginImage(outputBitmap);
  const Colour16 lineColour = FromSwatch(lineSwatch);
  const Colour16 tickColour = FromSwatch(tickSwatch);
  const Colour16 openEdgeColour = FromSwatch(openEdgeSwatch);

  // 6. Evaluated state. From here on every return is an early end: the render mesh
  // releases itself, the selection copy and the state go out of scope.
  Interface* core = GetCOREInterface();
  const TimeValue t = core->GetTime();
  const ObjectState state = pickedNode->EvalWorldState(t, TRUE);
  if (!state.obj || state.obj->SuperClassID() != GEOMOBJECT_CLASS_ID) {
    assert1(__LINE__, "asciiout");
    return;
  }

  // 7, 8. Render mesh with the layout channel.
  RenderMeshView meshView;
  RenderMesh renderMesh;
  renderMesh.mesh = state.obj->GetRenderMesh(t, pickedNode, meshView, renderMesh.needDelete);
  Mesh* mesh = renderMesh.mesh;
  if (!mesh || !mesh->mapSupport(channel)) return;

  // 9, 10. Transform, selection, faces, layout channel.
  const Matrix3 nodeTransform = pickedNode->GetObjectTM(t);
  const BitArray selection = mesh->vertSel();
  LayoutView view{};
  view.image = outputBitmap;
  view.width = outputBitmap->Width();
  view.height = outputBitmap->Height();
  view.faces = mesh->faces();
  view.faceCount = mesh->getNumFaces();
  view.vertCount = mesh->getNumVerts();
  view.selection = &selection;
  view.layoutFaces = mesh->mapFaces(channel);
  view.layoutVerts = mesh->mapVerts(channel);
  view.layoutVertCount = view.layoutVerts ? mesh->getNumMapVerts(channel) : 0;

  // 11. Texture sources.
  const BakeScene scene{pickedNode, mesh, &nodeTransform, view.layoutFaces, view.layoutVerts, view.layoutVertCount};
  TextureSource sources[kTextureSourceSlots];
  bool texturePass = settings.textureMapTriangles != 0;
  bool hooksBake = false;
  if (!FindSources(*this, hooks, scene, sources, &texturePass, &hooksBake)) return;

  // 12, 13. Material ID, bake pass (with the hooks before, on each face and after it).
  view.matId = matIdSpinner->GetIVal();
  if (texturePass && !Bake(*this, hooks, scene, sources, hooksBake, background)) return;

  // 14, 15, 16. Wireframe and tick marks. The material filter holds for the wireframe only
  // when no texture was baked; for the ticks whenever it is ticked.
  const bool useMatId = Ticked(panelWindow, kUseMatIdBox);
  if (hooks.FillsFaces() && !FillFaces(view, useMatId && !texturePass, hooks)) return;
  if (!texturePass || Ticked(panelWindow, kOverlayWireframeBox))
    DrawWireframeInBands(view, edgeTable, useMatId && !texturePass, Ticked(panelWindow, kDrawAllEdgesBox),
                         Ticked(panelWindow, kMarkOpenEdgesBox), lineColour, openEdgeColour, hooks);
  if (Ticked(panelWindow, kUseTickMarksBox)) DrawTicks(view, useMatId, tickColour, hooks);

  // 17, 18, 19. Release the mesh, refresh the window; the selection copy and the state go
  // with the scope.
  renderMesh.Release();
  outputBitmap->RefreshWindow(nullptr);
}
