// The render driver: draws the whole layout image of the picked node from scratch —
// background, the bake pass when the material gives textures, the UV wireframe from the
// edge table, the tick marks at the selected vertices — and refreshes the image window.
// Any step that gives up ends the render early: the mesh is released when the host asked
// for that, and the window is not refreshed. The Extras page's additions come in at named
// steps through ExtrasRender; at their defaults each of those steps is the plain one.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "extras/extras_render.h"
#include "host/core.h"
#include "layout/bake_bands.h"
#include "layout/layout_pixel_mapping.h"
#include "layout/render_mesh_view.h"
#include "panel/layout_utility.h"
#include "panel/panel_controls.h"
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

// The wireframe pass, line after line through the Extras' strokes.
void DrawWireframe(const LayoutView& view, const UVEdgeTable& edges, bool filterByMatId,
                   bool drawAllEdges, bool markOpenEdges, Colour16 line, Colour16 open,
                   ExtrasRender& extras) {
  const int wrap = extras.WireframeWrap();
  extras.BeginStrokes(wrap);
  ForEachWireframeLine(view, edges, filterByMatId, drawAllEdges, markOpenEdges, 0, WireframeSlots(view, edges),
                       [&](LayoutPixel start, LayoutPixel end, bool openEdge) {
                         const Colour16 c = openEdge ? open : line;
                         extras.Stroke(view.image, start.x, start.y, end.x, end.y, c.r, c.g, c.b, wrap,
                                       openEdge ? StrokeKind::OpenEdge : StrokeKind::Edge);
                       });
  extras.EndStrokes(view.image);
}

// The wireframe on every core. First the lines are listed, slots cut into pieces that the
// threads take (each piece its own list, in slot order); then each thread draws every line
// of the lists, in order, into its own bands of rows, so every pixel gets its writes in the
// order of one pass. Only where every stroke is a plain line (no line sink, no width or
// anti-aliasing), and only with the memory for the lists: otherwise one line after another.
void DrawWireframeInBands(const LayoutView& view, const UVEdgeTable& edges, bool filterByMatId,
                          bool drawAllEdges, bool markOpenEdges, Colour16 line, Colour16 open,
                          ExtrasRender& extras) {
  const int threads = RenderThreadCount();
  const int slots = WireframeSlots(view, edges);
  if (threads <= 1 || slots <= 0 || !extras.StrokesArePlainLines()) {
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, extras);
    return;
  }
  struct Line {
    LayoutPixel start, end;
    bool open;
  };
  struct Piece {
    std::vector<Line> lines;
    std::vector<PackedRows> rows;
    PackedRows reach{0, 0};  // every row of the piece's lines: a band it misses skips them all
  };
  const int wrap = extras.WireframeWrap();
  constexpr int kSlotsPerPiece = 64;
  const int pieceCount = std::min(threads * 4, (slots + kSlotsPerPiece - 1) / kSlotsPerPiece);
  std::vector<Piece> pieces;
  try {
    pieces.resize(static_cast<std::size_t>(pieceCount));
  } catch (const std::bad_alloc&) {
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, extras);
    return;
  }
  std::atomic<bool> outOfMemory{false};
  std::atomic<int> next{0};
  RunBands(threads, threads, 1, [&](int, int, int) {
    for (int p = next.fetch_add(1); p < pieceCount; p = next.fetch_add(1)) {
      Piece& piece = pieces[static_cast<std::size_t>(p)];
      const int first = static_cast<int>(static_cast<long long>(slots) * p / pieceCount);
      const int last = static_cast<int>(static_cast<long long>(slots) * (p + 1) / pieceCount);
      try {
        // Room for every edge of the piece's slots at once (the filters only leave some
        // out): the lists never grow by copying, and their pages are touched once.
        std::size_t most = 0;
        for (int i = first; i < last; ++i) most += edges.Edges(i).size();
        piece.lines.reserve(most);
        piece.rows.reserve(most);
        ForEachWireframeLine(view, edges, filterByMatId, drawAllEdges, markOpenEdges, first, last,
                             [&](LayoutPixel start, LayoutPixel end, bool openEdge) {
                               const PackedRows rows =
                                   PackRows(LineRows(start.y, end.y, view.height, wrap), view.height);
                               piece.lines.push_back(Line{start, end, openEdge});
                               piece.rows.push_back(rows);
                               if (rows.first >= rows.last) return;
                               if (piece.reach.first >= piece.reach.last) {
                                 piece.reach = rows;
                               } else {
                                 piece.reach.first = std::min(piece.reach.first, rows.first);
                                 piece.reach.last = std::max(piece.reach.last, rows.last);
                               }
                             });
      } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
      }
    }
  });
  if (outOfMemory.load()) {
    pieces.clear();
    DrawWireframe(view, edges, filterByMatId, drawAllEdges, markOpenEdges, line, open, extras);
    return;
  }
  RunRowBands(view.height, threads, 2, [&](RowBand band) {
    for (const Piece& piece : pieces) {
      // Pieces are runs of map vertices, which models mostly number near their neighbours
      // in the layout: most pieces lie in a few bands and are passed over by the rest.
      if (!piece.reach.Meets(band)) continue;
      for (std::size_t i = 0; i < piece.lines.size(); ++i) {
        if (!piece.rows[i].Meets(band)) continue;
        const Line& l = piece.lines[i];
        const Colour16 c = l.open ? open : line;
        DrawLineInBand(l.start.x, l.start.y, l.end.x, l.end.y, c.r, c.g, c.b, view.image, wrap, band);
      }
    }
  });
}

// The tick pass: one clipped cross per face corner whose mesh vertex is selected, at that
// corner's layout position. Corners that refer outside the vertices, the selection or the
// layout channel are skipped.
void DrawTicks(const LayoutView& view, bool filterByMatId, Colour16 tick, ExtrasRender& extras) {
  if (!view.layoutFaces) return;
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
      extras.Stroke(view.image, p.x - 4, p.y - 4, p.x + 4, p.y + 4, tick.r, tick.g, tick.b, 0, StrokeKind::Tick);
      extras.Stroke(view.image, p.x + 4, p.y - 4, p.x - 4, p.y + 4, tick.r, tick.g, tick.b, 0, StrokeKind::Tick);
    }
  }
}

// The Extras page's face fill, before the wireframe: every face of the layout, under the
// wireframe's material filter.
bool FillFaces(const LayoutView& view, bool filterByMatId, ExtrasRender& extras) {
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
  return extras.FillFaces(view.image, view.layoutFaces, view.faceCount, view.layoutVerts, view.layoutVertCount,
                          view.faces, filterByMatId ? keep.data() : nullptr);
}

}  // namespace

void LayoutUtility::RenderLayout() {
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
  Interface* core = GetCOREInterface();
  ExtrasRender extras(settings.extras, core ? core->GetLineSink() : nullptr);
  extras.BeginImage(outputBitmap);
  const Colour16 lineColour = FromSwatch(lineSwatch);
  const Colour16 tickColour = FromSwatch(tickSwatch);
  const Colour16 openEdgeColour = FromSwatch(openEdgeSwatch);

  // 6. Evaluated state. From here on every return is an early end: the render mesh
  // releases itself, the selection copy and the state go out of scope.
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
  TextureSource sources[kTextureSourceSlots];
  bool texturePass = settings.textureMapTriangles != 0;
  const bool byMaterialId = texturePass && extras.ByMaterialId(pickedNode->GetMtl());
  if (byMaterialId) {
    textureSourceCount = 0;
    if (!extras.FindSources(pickedNode->GetMtl(), mesh, &textureSourceCount)) return;
  }
  if (texturePass) {
    if (!byMaterialId && !FindTextureSources(pickedNode, mesh, sources)) return;
    if (textureSourceCount == 0) texturePass = false;
    // The search's warnings have no owner window: the user may have closed the panel
    // while one was up, and the rest of the render reads the panel's controls.
    if (!panelWindow || !matIdSpinner) return;
  }

  // 12, 13. Material ID, bake pass (with the Extras: by material ID, mirrored faces, the
  // coverage that the transparent background and the padding after it need).
  view.matId = matIdSpinner->GetIVal();
  if (texturePass) {
    if (!extras.PrepareBake(view.width, view.height)) return;
    if (byMaterialId)
      extras.BakeByMaterialId(outputBitmap, mesh, view.layoutFaces, view.layoutVerts, view.layoutVertCount);
    else if (!BakeTextures(mesh, nodeTransform, view.layoutFaces, view.layoutVerts, sources,
                           view.layoutVertCount, extras.Bake()))
      return;
    if (!extras.AfterBake(outputBitmap, background.r, background.g, background.b)) return;
  }

  // 14, 15, 16. Wireframe and tick marks. The material filter holds for the wireframe only
  // when no texture was baked; for the ticks whenever it is ticked.
  const bool useMatId = Ticked(panelWindow, kUseMatIdBox);
  if (extras.FillsFaces() && !FillFaces(view, useMatId && !texturePass, extras)) return;
  if (!texturePass || Ticked(panelWindow, kOverlayWireframeBox))
    DrawWireframeInBands(view, edgeTable, useMatId && !texturePass, Ticked(panelWindow, kDrawAllEdgesBox),
                         Ticked(panelWindow, kMarkOpenEdgesBox), lineColour, openEdgeColour, extras);
  if (Ticked(panelWindow, kUseTickMarksBox)) DrawTicks(view, useMatId, tickColour, extras);

  // 17, 18, 19. Release the mesh, refresh the window; the selection copy and the state go
  // with the scope.
  renderMesh.Release();
  outputBitmap->RefreshWindow(nullptr);
}
