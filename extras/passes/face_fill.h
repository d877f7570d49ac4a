// The face fill before the wireframe: every kept face of the layout filled with one colour
// at an opacity, by material ID, by UV island, or by what is wrong with it ("check").
#pragma once

#include <cstdint>
#include <vector>

#include "extras/passes/face_fill_mode.h"
#include "host/bitmap.h"
#include "host/geom.h"
#include "host/mesh.h"

// The layout as the wireframe pass sees it. All arrays are borrowed for the call.
struct FillLayout {
  const TVFace* faces = nullptr;  // layout map faces, one per mesh face (null: nothing to fill)
  int faceCount = 0;
  const Point3* verts = nullptr;  // layout map vertices; x = u, y = v
  int vertCount = 0;
  const Face* meshFaces = nullptr;     // per face: getMatID() is its material ID; null: all 0
  const std::uint8_t* keep = nullptr;  // per face: 1 = passes the material filter; null: all
};

struct FillColour {
  WORD r = 0, g = 0, b = 0;
  bool operator==(const FillColour&) const = default;
};

// The fixed palette of the material and island modes: 16 distinct colours, picked by the
// material ID (or the island number) modulo 16.
constexpr int kFillPaletteSize = 16;
FillColour FillPaletteColour(int index);

// The colours of "check", in order of precedence: a face that is several of these takes
// the first that holds. A flipped or overlapping face that is also outside keeps the
// outside colour on its outline: its pixels with a 4-neighbour the face does not fill.
constexpr FillColour kCheckFlipped{0xFFFF, 0x0000, 0x0000};      // clockwise layout triangle
constexpr FillColour kCheckOverlapping{0xFFFF, 0x8000, 0x0000};  // overlaps another face's interior
constexpr FillColour kCheckOutside{0x0000, 0x4000, 0xFFFF};      // a corner outside 0..1 in u or v
constexpr FillColour kCheckGood{0x8000, 0x8000, 0x8000};         // none of these

// Fills each kept face at its wireframe placement (MapLayoutPixel of its three corners) with
// the mode's colour at opacityPercent, composited "over" the image (straight alpha, 16 bit,
// exactly as extras::Over states it), face after face in face order.
// - Faces taken: kept (keep null or keep[f] = 1), all three corner indices below vertCount,
//   all three corners mapped (finite, within the mapping's limit). Others are skipped by
//   every mode and never count as neighbours or overlaps.
// - Pixels: (i, j) is filled when its centre (i + 1/2, j + 1/2) lies inside the mapped
//   triangle, whichever its winding; a centre on an edge counts only for a top or left edge
//   (of the triangle as seen in the image, row 0 at the top). So faces that share an edge
//   fill each pixel along it once, and a zero-area face fills nothing.
// - Material: FillPaletteColour(material ID). Island: FillPaletteColour(island number),
//   islands as LayoutIslands numbers them. Check: the colours above, flipped and overlapping
//   as FindFaceProblems decides them.
// - opacityPercent is clamped to 0..100 (alpha (p * 65535 + 50) / 100); 0 and mode Off leave
//   the image as it is. The image is read and written by the calling thread only, in rows;
//   threads (0: PassThreadCount()) composite bands of rows. Same result for every thread count.
// - Answers false, leaving the image untouched, when the working memory cannot be had (all
//   of it is taken before the first pixel is written); no exception escapes.
// - findings (mode Check only, may be null): per face the FaceProblem bits the colours come
//   from, with kFaceTaken for every face taken (host/face_report.h's FaceReportBits).
bool FillLayoutFaces(Bitmap* image, const FillLayout& layout, FaceFillMode mode, int opacityPercent,
                     int threads = 0, std::vector<std::uint8_t>* findings = nullptr);

// Whether face f is taken by the fill (see above), for a width x height image.
bool FillFaceTaken(const FillLayout& layout, int f, int width, int height);
