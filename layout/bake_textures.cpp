// The texture bake pass: fills every face of the render mesh, at its place in the layout,
// with the texture of the source whose projection direction best matches the face's world
// normal. With spline blending each source gets an image of its own (alpha marking the faces
// it wins), and the images are merged into the output one by one with the multiresolution
// spline, so that the seams between projections blend.
#include "host/core.h"
#include "host/thread_count.h"
#include "layout/bake_bands.h"
#include "layout/bake_face.h"
#include "layout/bake_vertices.h"
#include "layout/projection_directions.h"
#include "panel/layout_utility.h"
#include "spline/spline_blend.h"

namespace {

constexpr int kMaxSources = kTextureSourceSlots - 1;

// The slot whose direction scores highest against the world normal. The test is strictly
// greater, starting from -1: equal scores keep the lower slot, and a slot scoring -1 or less
// never wins. A single slot (also a fallback, which has no direction) is chosen unseen.
int BestSource(const Point3& n, const TextureSource* table, int count) {
  int best = 0;
  if (count <= 1) return best;
  float bestScore = -1.0f;
  for (int k = 0; k < count; ++k) {
    const int entry = table[k].textureMapId - 2;
    if (entry < 0 || entry > 5) continue;  // only projections have a direction
    const Point3& d = ProjectionDirections[entry];
    // The table's y and z are exchanged against the scene's axes.
    const double score = static_cast<double>(n.x) * d.x + static_cast<double>(n.y) * d.z +
                         static_cast<double>(n.z) * d.y;
    if (score > bestScore) {
      bestScore = static_cast<float>(score);
      best = k;
    }
  }
  return best;
}

// What one pass of the bake reads for every face.
struct BakePassInput {
  Mesh* mesh;
  const Matrix3* nodeTransform;
  const TVFace* layoutFaces;
  const Point3* layoutVerts;
  const TextureSource* table;
  int count;
  int layoutVertCount;
  int width, height;
  bool blend;
  int pass;
  bool texelCentres;
};

// Face f of the pass: false when it is not drawn; otherwise its corners, texture and alpha.
bool PrepareFace(const BakePassInput& in, int f, TexVertex corners[3], Bitmap** texture, int* alpha) {
  // With a single source the face's normal has nothing to choose.
  const int best =
      in.count <= 1 ? 0 : BestSource(in.nodeTransform->VectorTransform(in.mesh->getFaceNormal(f)), in.table, in.count);
  const int used = in.blend ? in.pass : best;
  const TextureSource& source = in.table[used];
  if (!in.layoutFaces || !source.bitmap) return false;
  // A face whose map faces refer outside their channels is skipped.
  if (!PlaceMeshFace(*in.mesh, f, in.layoutFaces, in.layoutVerts, in.layoutVertCount, source, in.width,
                     in.height, corners, in.texelCentres))
    return false;
  *texture = source.bitmap;
  *alpha = used == best ? 0xFFFF : 0;
  return true;
}

void DeleteImages(Bitmap** images, int from, int to) {
  for (int k = from; k < to; ++k) {
    if (images[k]) images[k]->DeleteThis();
    images[k] = nullptr;
  }
}

}  // namespace

bool LayoutUtility::BakeTextures(Mesh* mesh, const Matrix3& nodeTransform,
                                 const TVFace* layoutFaces, const Point3* layoutVerts,
                                 const TextureSource* table, int layoutVertCount,
                                 const BakeFaceHook* hook) {
  const int count = textureSourceCount < kMaxSources ? textureSourceCount : kMaxSources;
  if (count < 1) return true;
  const bool blend = settings.splineBlending != 0;
  const int passes = blend ? count : 1;
  const int width = outputBitmap->Width();
  const int height = outputBitmap->Height();
  const int faceCount = mesh->getNumFaces();
  const int threads = PassThreadCount();

  // Image 0 is the output; images 1 to count - 1 are this pass's own, all alive at once
  // between the last drawing pass and the first merge.
  Bitmap* images[kMaxSources] = {outputBitmap};

  for (int p = 0; p < passes; ++p) {
    // Image of the pass.
    if (p >= 1) {
      images[p] = TheManager->Create(&outputInfo);
      if (!images[p]) {
        MessageBoxA(nullptr, "Unable to create temporary bitmap for splining.\n", "Memory Error!",
                    MB_OK);
        DeleteImages(images, 1, p);
        return false;
      }
      // A new image holds whatever the host gave it, and the merge takes its alpha as the
      // mask: cleared to 0, the pixels outside the faces leave the output as it is.
      images[p]->Fill(0, 0, 0, 0);
    }
    if (!mesh->normalsBuilt()) mesh->buildNormals();
    Bitmap* image = images[p];
    const BakePassInput in{mesh,  &nodeTransform, layoutFaces, layoutVerts, table, count, layoutVertCount,
                           width, height,         blend,       p,           hook && hook->AlignsToTexels()};

    // Faces: in bands of rows on every core, otherwise one by one.
    auto prepare = [&in](int f, BakeFaceDraw& face) {
      return PrepareFace(in, f, face.corners, &face.texture, &face.alpha);
    };
    auto cornerRows = [&in](int f, float* ys) {
      return in.layoutFaces &&
             PlacedMeshFaceRows(f, in.layoutFaces, in.layoutVerts, in.layoutVertCount, in.height, ys, in.texelCentres);
    };
    if (threads > 1 && DrawFacesInBands(image, hook, faceCount, threads, prepare, cornerRows)) continue;
    for (int f = 0; f < faceCount; ++f) {
      TexVertex corners[3];
      Bitmap* texture = nullptr;
      int alpha = 0;
      if (PrepareFace(in, f, corners, &texture, &alpha)) DrawBakeFace(hook, image, corners, texture, alpha);
    }
  }

  // Merges, in slot order, all with the same working buffers.
  SplineBufferScope splineBuffers;
  for (int k = 1; k < passes; ++k) {
    ShowWaitCursor();
    const int ok = SplineBlend(outputBitmap, images[k]);
    if (!ok) {
      DeleteImages(images, k, passes);
      RestoreCursor();
      return false;  // the blend has told the user why
    }
    DeleteImages(images, k, k + 1);
    RestoreCursor();
  }
  return true;
}
