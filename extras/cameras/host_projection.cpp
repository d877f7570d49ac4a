// The camera projection in a render: host objects to the pass's plain arrays and back.
#include "extras/cameras/host_projection.h"

#include <new>
#include <vector>

#include "extras/cameras/camera_projection.h"
#include "extras/cameras/label_palette.h"
#include "host/thread_count.h"
#include "host/win.h"
#include "layout/render_mesh_view.h"
#include "spline/row_bands.h"

namespace {

// Collects a scene from the host, runs ProjectPhotos on it and gives the outcome back.
// ProjectHostCameras copies the picked mesh and, through AddOccluders, the other geometric nodes
// into world-space arrays, then has ReadPhoto load each camera's photo. Cameras without a usable
// photo are left out, so photos have their own numbering, and hostIndex leads from it back to the
// host's. The pass receives pointers into these local arrays, which therefore have to stay alive
// and unchanged until it returns. Afterwards the pixels are copied back if needed, the coverage is
// filled in and HandOver serves the sink.
struct WorldMesh {
  std::vector<float> positions;
  std::vector<int> faces;
  // The pointers lead into this object's vectors, so a view holds only until they are changed or
  // destroyed.
  WorldTriangles View() const {
    return {positions.data(), static_cast<int>(positions.size() / 3), faces.data(),
            static_cast<int>(faces.size() / 3)};
  }
};

// Appends the vertices without offsetting the face indices, so out must be empty on entry.
void AddMesh(Mesh* mesh, const Matrix3& transform, WorldMesh* out) {
  const int verts = mesh->getNumVerts(), faces = mesh->getNumFaces();
  out->positions.reserve(3 * static_cast<std::size_t>(verts));
  for (int v = 0; v < verts; ++v) {
    const Point3 p = transform.PointTransform(mesh->getVert(v));
    out->positions.insert(out->positions.end(), {p.x, p.y, p.z});
  }
  out->faces.reserve(3 * static_cast<std::size_t>(faces));
  for (int f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      // A corner that names no vertex becomes -1 and its face is kept, so that face numbers still
      // match those of the mesh and of the layout faces.
      const DWORD v = mesh->faces()[f].v[k];
      out->faces.push_back(v < static_cast<DWORD>(verts) ? static_cast<int>(v) : -1);
    }
}

// Every geometric node under `node` but the picked one, at time t, in world space.
void AddOccluders(INode* node, INode* picked, TimeValue t, std::vector<WorldMesh>* out) {
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    INode* child = node->GetChildNode(i);
    if (!child) continue;
    // Only the picked node's own mesh is left out; the recursion below still visits its children.
    if (child != picked) {
      const ObjectState state = child->EvalWorldState(t, TRUE);
      if (state.obj && state.obj->SuperClassID() == GEOMOBJECT_CLASS_ID) {
        RenderMeshView view;
        BOOL needDelete = FALSE;
        Mesh* mesh = state.obj->GetRenderMesh(t, child, view, needDelete);
        if (mesh) {
          out->emplace_back();
          AddMesh(mesh, child->GetObjectTM(t), &out->back());
          // The mesh may be a temporary that the caller has to delete, which is possible here
          // because AddMesh has copied everything out of it.
          if (needDelete) mesh->DeleteThis();
        }
      }
    }
    AddOccluders(child, picked, t, out);
  }
}

// Fills out either with pointers to the host's 8-bit pixels or from a 16-bit copy, and answers
// false when there is no photo, a side is not positive or the copy is refused.
bool ReadPhoto(IPhotoCamera* camera, BandWorkers& workers, ProjectionPhoto* out) {
  const CameraIntrinsics k = camera->GetIntrinsics();
  Bitmap* photo = camera->GetPhoto();
  Bitmap* mask = camera->GetMask();
  const int w = k.width, h = k.height;
  if (!photo || w <= 0 || h <= 0) return false;
  // Pixels the host keeps in 8 bits are read where they lie: no copy of two dozen photos.
  const bool sized = photo->Width() == w && photo->Height() == h &&
                     (!mask || (mask->Width() == w && mask->Height() == h));
  const unsigned char* narrow = sized ? photo->GetStorage8() : nullptr;
  const unsigned char* narrowMask = sized && mask ? mask->GetStorage8() : nullptr;
  // Photo and mask take the same path: if there is a mask that cannot be read in 8 bits, the photo
  // is copied as well.
  if (narrow && (!mask || narrowMask)) {
    out->Borrow(k, camera->GetPose(), w, h, narrow, narrowMask);
    return true;
  }
  std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(w) * h), maskPixels;
  for (int y = 0; y < h; ++y) photo->GetPixels(0, y, w, pixels.data() + static_cast<std::size_t>(y) * w);
  if (mask) {
    maskPixels.resize(pixels.size());
    for (int y = 0; y < h; ++y) mask->GetPixels(0, y, w, maskPixels.data() + static_cast<std::size_t>(y) * w);
  }
  return out->Assign(k, camera->GetPose(), w, h, pixels.data(), mask ? maskPixels.data() : nullptr, &workers);
}

// Figures and labels count only the projected photos, while the sink expects the host's numbering.
// With photos on host cameras 0 and 2, hostIndex is {0, 2}, and label 1 gets the colour of camera
// 2.
void HandOver(IPhotoProjectionSink* sink, const ProjectionResult& result, const std::vector<int>& hostIndex,
              int hostCount, int width, int height) {
  const ProjectionFigures& f = result.figures;
  std::vector<PhotoProjectionCamera> cameras(static_cast<std::size_t>(hostCount));
  // Every host camera gets its colour by host number, even one that took no part in the
  // projection.
  for (int i = 0; i < hostCount; ++i) {
    const auto colour = LabelColour(i);
    for (int ch = 0; ch < 3; ++ch) cameras[i].colour[ch] = colour[ch];
  }
  for (std::size_t c = 0; c < hostIndex.size(); ++c) {
    PhotoProjectionCamera& out = cameras[hostIndex[c]];
    out.texels = f.cameraTexels[c];
    for (int ch = 0; ch < 3; ++ch) out.gain[ch] = f.gains[c][ch];
  }
  std::vector<PhotoProjectionTiming> timings;
  for (const auto& [step, seconds] : f.timings) timings.push_back({step, seconds});
  PhotoProjectionReport report;
  report.cameraCount = hostCount;
  // The report points into local vectors, so these pointers are valid only while this function
  // runs.
  report.cameras = cameras.data();
  report.faces = f.faces;
  report.facesUnseen = f.facesUnseen;
  report.texels = f.texels;
  report.texelsUnseen = f.texelsUnseen;
  report.seamStepBefore = f.seamStepBefore;
  report.seamStepAfter = f.seamStepAfter;
  report.seamPairs = f.seamPairs;
  report.levelled = f.levelled;
  report.timingCount = static_cast<int>(timings.size());
  report.timings = timings.data();
  sink->Report(report);

  std::vector<BMM_Color_64> labels(static_cast<std::size_t>(width) * height);
  for (std::size_t t = 0; t < labels.size(); ++t) {
    const int c = result.labels[t];
    if (c < 0) continue;
    const unsigned char* colour = cameras[hostIndex[c]].colour;
    // The factor 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535.
    labels[t] = {static_cast<WORD>(colour[0] * 257), static_cast<WORD>(colour[1] * 257),
                 static_cast<WORD>(colour[2] * 257), 0xffff};
  }
  sink->Labels(width, height, labels.data());
}

bool MemoryError() {
  MessageBoxA(nullptr, "Not enough memory to project the photos.\n", "Memory Error!", MB_OK);
  return false;
}

}  // namespace

int CamerasWithPhotos(IPhotoCameras* cameras) {
  if (!cameras) return 0;
  int n = 0;
  for (int i = 0; i < cameras->Count(); ++i) {
    IPhotoCamera* c = cameras->Get(i);
    // Only the presence of a photo counts; ReadPhoto may still turn a camera down, so fewer photos
    // than this can be projected.
    n += c && c->GetPhoto() ? 1 : 0;
  }
  return n;
}

bool ProjectHostCameras(Bitmap* output, const HostProjectionScene& scene, Interface* host,
                        IPhotoCameras* cameras, const ProjectionSettings& settings,
                        std::vector<std::uint8_t>* covered) {
  // An empty output or a missing mesh, layout or camera list is no error: the answer is true,
  // covered stays as it was and the sink is not called.
  const int width = output->Width(), height = output->Height();
  if (width <= 0 || height <= 0 || !scene.mesh || !scene.layoutFaces || !scene.layoutVerts || !cameras)
    return true;
  try {
    // The mesh in world space with its layout.
    WorldMesh own;
    AddMesh(scene.mesh, *scene.nodeTransform, &own);
    const int faces = scene.mesh->getNumFaces();
    std::vector<float> uvs(2 * static_cast<std::size_t>(scene.layoutVertCount));
    for (int v = 0; v < scene.layoutVertCount; ++v) {
      uvs[2 * v] = scene.layoutVerts[v].x;
      uvs[2 * v + 1] = scene.layoutVerts[v].y;
    }
    // One layout face is read per mesh face, so layoutFaces must hold at least as many entries as
    // the mesh has faces.
    std::vector<int> uvFaces(3 * static_cast<std::size_t>(faces));
    for (int f = 0; f < faces; ++f)
      for (int k = 0; k < 3; ++k) {
        const DWORD t = scene.layoutFaces[f].t[k];
        uvFaces[3 * f + k] = t < static_cast<DWORD>(scene.layoutVertCount) ? static_cast<int>(t) : -1;
      }
    // Everything that can hide it: the mesh itself and every other geometric node.
    std::vector<WorldMesh> others;
    if (host && host->GetRootNode()) AddOccluders(host->GetRootNode(), scene.node, host->GetTime(), &others);
    std::vector<WorldTriangles> occluders = {own.View()};
    for (const WorldMesh& m : others) occluders.push_back(m.View());

    // The photos, in the host's order; cameras without one are left out.
    std::vector<ProjectionPhoto> photos;
    std::vector<int> hostIndex;
    BandWorkers workers(PassThreadCount());
    for (int i = 0; i < cameras->Count(); ++i) {
      IPhotoCamera* camera = cameras->Get(i);
      if (!camera || !camera->GetPhoto()) continue;
      photos.emplace_back();
      if (!ReadPhoto(camera, workers, &photos.back())) {
        // Taking the entry out again keeps photos and hostIndex equally long, entry for entry.
        photos.pop_back();
        continue;
      }
      hostIndex.push_back(i);
    }

    ProjectionInput in;
    in.mesh = {own.View(), uvs.data(), scene.layoutVertCount, uvFaces.data()};
    in.occluders = occluders.data();
    in.occluderCount = static_cast<int>(occluders.size());
    in.photos = photos.data();
    in.photoCount = static_cast<int>(photos.size());
    in.settings = settings;
    // The pass works on 16-bit r, g, b, a rows, which is the host's own pixel layout: a host
    // that keeps the pixels in memory has them drawn in place, any other through a copy.
    static_assert(sizeof(BMM_Color_64) == 4 * sizeof(std::uint16_t), "BMM_Color_64 is r, g, b, a of 16 bits");
    BMM_Color_64* storage = output->GetStorage();
    std::vector<std::uint16_t> copy;
    std::vector<BMM_Color_64> row;
    if (!storage) {
      copy.resize(4 * static_cast<std::size_t>(width) * height);
      row.resize(static_cast<std::size_t>(width));
      for (int y = 0; y < height; ++y) {
        output->GetPixels(0, y, width, row.data());
        for (int x = 0; x < width; ++x) {
          const BMM_Color_64& p = row[x];
          std::uint16_t* q = &copy[4 * (static_cast<std::size_t>(y) * width + x)];
          q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
        }
      }
    }
    std::uint16_t* image = storage ? reinterpret_cast<std::uint16_t*>(storage) : copy.data();
    ProjectionResult result;
    // On failure this returns before the rows are put back, so an image drawn through the copy
    // never reaches the output.
    if (!ProjectPhotos(in, width, height, image, &result)) return MemoryError();
    // Runs only for a host without pixels in memory; with storage the pass has already written
    // into the bitmap.
    for (int y = 0; !storage && y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint16_t* q = &copy[4 * (static_cast<std::size_t>(y) * width + x)];
        row[x] = {q[0], q[1], q[2], q[3]};
      }
      output->PutPixels(0, y, width, row.data());
    }
    if (covered) {
      covered->assign(static_cast<std::size_t>(width) * height, 0);
      // Labels of 0 and above are camera numbers, so camera 0 counts as covered and only negative
      // labels do not.
      for (std::size_t t = 0; t < covered->size(); ++t) (*covered)[t] = result.labels[t] >= 0 ? 1 : 0;
    }
    if (IPhotoProjectionSink* sink = cameras->GetProjectionSink())
      HandOver(sink, result, hostIndex, cameras->Count(), width, height);
    return true;
  } catch (const std::bad_alloc&) {
    return MemoryError();
  }
}
