// The bake pass and the wireframe on several threads: the image is cut into bands of rows,
// each thread draws every face (or line) in the usual order into its band only, so overlaps
// resolve exactly as in one pass. Every thread is joined before a call returns; from the
// outside the pass still runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "layout/bake_face.h"
#include "raster/row_band_raster.h"
#include "spline/row_bands.h"

// One face as the bake pass draws it: corners, texture and alpha. Plain data, filled in by
// the pass's prepare step.
struct BakeFaceDraw {
  TexVertex corners[3];
  Bitmap* texture;
  int alpha;
};
// The rows a face or line can reach, cut to the image: four bytes, for the bands to scan.
struct PackedRows {
  std::uint16_t first;  // bitmap rows first <= row < last, within the image
  std::uint16_t last;
  bool Meets(RowBand band) const { return last > band.first && first < band.last; }
};

// rows cut to an image `height` rows high (empty when they miss it).
PackedRows PackRows(RowBand rows, int height);

// Draws face f for f = 0 .. count - 1, in that order, with DrawTexturedTriangle into image,
// on `threads` threads, in bands balanced by how many faces reach each row; with coverage
// bytes, marks there the pixels drawn (coverage as high as the image).
// - rows holds count entries; rows[f] from PackRows(TriangleRows(...)) of the face's corners
//   (or empty to skip f).
// - face(f, draw) fills in face f's corners, texture and alpha (the corners rows[f] came
//   from) and answers whether it is drawn; it is called on several threads at once, once for
//   each band the face reaches, and must only read shared data.
// - Answers false, having drawn nothing, when the band plan cannot get its memory (the
//   caller then draws on its own thread).
bool DrawBakeFacesInBands(Bitmap* image, const PackedRows* rows, int count, int threads,
                          const std::function<bool(int, BakeFaceDraw&)>& face, PixelMask coverage = {});

// Runs draw(band) on `threads` threads for bands of image rows that together cover rows
// 0 .. height - 1 (about `bandsPerThread` per thread, taken in turn); returns when all are
// drawn.
void RunRowBands(int height, int threads, int bandsPerThread, const std::function<void(RowBand)>& draw);

// One bake pass on `threads` threads: prepare(f, face) for every face f = 0 .. faceCount - 1
// (faces in parallel; true when face f is drawn, its corners, texture and alpha set), the
// hook's placement applied, then DrawBakeFacesInBands into image, the hook's coverage
// recorded there too. The same image as DrawBakeFace(hook, image, ...) for each prepared
// face in order. Answers false, having drawn nothing, when its memory cannot be had or the
// coverage cannot be recorded in bands (the caller then draws on its own thread).
// prepare is called on several threads at once, and again for each band a face reaches:
// it must only read shared data, so that every call for a face gives the same face.
// cornerRows(f, ys), under the same rules, is the cheaper question the bands ask first when
// the hook keeps rows (or there is none): false only where prepare(f) would be false,
// otherwise the y of the three corners prepare(f) would give.
template <class Prepare, class CornerRows>
bool DrawFacesInBands(Bitmap* image, const BakeFaceHook* hook, int faceCount, int threads, const Prepare& prepare,
                      const CornerRows& cornerRows) {
  if (faceCount <= 0) return true;
  PixelMask coverage;
  if (!BakeCoverageMask(hook, image->Height(), &coverage)) return false;
  const int height = image->Height();
  // Only the rows each face reaches are kept, four bytes a face: the bands prepare their
  // faces again where they draw them, which costs less than writing, faulting in and
  // releasing a record of every face's corners on each render.
  // Uninitialised: every entry is written below, on the threads, and first touched there.
  std::unique_ptr<PackedRows[]> rows(new (std::nothrow) PackedRows[static_cast<std::size_t>(faceCount)]);
  if (!rows) return false;
  auto face = [&](int f, BakeFaceDraw& draw) {
    if (!prepare(f, draw)) return false;
    BakeFaceCorners(hook, draw.corners);
    return true;
  };
  // A hook that keeps rows leaves them as the corners' own: only their y are needed here.
  constexpr bool kAsksCornerRows = !std::is_same_v<CornerRows, std::nullptr_t>;
  const bool rowsFromCorners = kAsksCornerRows && (!hook || hook->KeepsRows());
  RunBands(faceCount, threads, 4096, [&](int first, int last, int) {
    for (int f = first; f < last; ++f) {
      BakeFaceDraw draw;
      bool drawn;
      if constexpr (kAsksCornerRows) {
        if (rowsFromCorners) {
          float ys[3];
          drawn = cornerRows(f, ys);
          for (int i = 0; i < 3 && drawn; ++i) draw.corners[i].y = ys[i];
        } else {
          drawn = face(f, draw);
        }
      } else {
        drawn = face(f, draw);
      }
      rows[static_cast<std::size_t>(f)] =
          drawn ? PackRows(TriangleRows(draw.corners, height), height) : PackedRows{0, 0};
    }
  });
  return DrawBakeFacesInBands(image, rows.get(), faceCount, threads, face, coverage);
}

// The same with no cheaper question: every face's rows come from prepare and the hook.
template <class Prepare>
bool DrawFacesInBands(Bitmap* image, const BakeFaceHook* hook, int faceCount, int threads, const Prepare& prepare) {
  return DrawFacesInBands(image, hook, faceCount, threads, prepare, nullptr);
}
