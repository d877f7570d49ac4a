// A render's calibrated cameras: the specs from the command line's cameras or the scene
// file, moved into the model's world, their photos decoded.
#include "standalone/cameras/load_cameras.h"

#include <algorithm>
#include <filesystem>

#include "standalone/cameras/camera_json.h"
#include "standalone/cameras/camera_transform.h"
#include "standalone/cameras/colmap_model.h"
#include "standalone/cameras/isolated_photos.h"
#include "standalone/cameras/photo_files.h"
#include "standalone/import/load_scene.h"

namespace fs = std::filesystem;

namespace standalone {

// The kind of path picks the reader: a directory goes whole to the COLMAP reader, a file is judged
// by its name alone. The existence test comes before the name test, so a missing cameras.txt is
// reported here by the path the user gave.
bool ReadCameraSpecs(const std::string& camerasPath, std::vector<PhotoCameraSpec>* specs, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(camerasPath, ec)) return ReadColmapModel(camerasPath, specs, error);
  if (!fs::exists(camerasPath, ec)) {
    *error = camerasPath + ": no such file or folder";
    return false;
  }
  const std::string stem = fs::path(camerasPath).stem().string();
  const std::string extension = fs::path(camerasPath).extension().string();
  // Stem and extension must both match, case included: sparse/cameras.bin reads the folder sparse,
  // a bare images.txt has an empty parent and reads ".", while cameras.json falls through to the
  // JSON reader.
  if ((stem == "cameras" || stem == "images") && (extension == ".txt" || extension == ".bin"))
    return ReadColmapModel(fs::path(camerasPath).parent_path().string().empty()
                               ? std::string(".")
                               : fs::path(camerasPath).parent_path().string(),
                           specs, error);
  return ReadCamerasJson(camerasPath, specs, error);
}

bool LoadCameras(const CameraSource& source, const std::string& scenePath, PhotoCameraSet* set, std::string* error,
                 const std::function<void(int done, int total)>& progress) {
  std::vector<PhotoCameraSpec> specs;
  std::vector<std::string> folders;
  if (!source.camerasPath.empty()) {
    if (!ReadCameraSpecs(source.camerasPath, &specs, error)) return false;
    // Scene file cameras leave folders empty, so FindPhoto has only a camera's own base folder or
    // an absolute name to go by.
    folders = PhotoFolders(source.camerasPath, source.photosFolder);
    bool anyPhoto = false;
    for (const PhotoCameraSpec& s : specs) anyPhoto = anyPhoto || !s.image.empty();
    if (!anyPhoto) {
      *error = source.camerasPath + ": " +
               (specs.empty() ? std::string("holds no camera") : std::string("no camera carries a photo (\"image\")"));
      return false;
    }
  } else if (IsSceneFilePath(scenePath)) {
    if (!ReadSceneFileCameras(scenePath, &specs, error)) return false;
  }
  // This must come before decoding, because each PhotoCamera takes its own copy of the spec, pose
  // included. The transform file is read even when there are no specs, so an unreadable one still
  // fails the load.
  if (!source.transformPath.empty()) {
    Similarity s;
    if (!ReadSimilarity(source.transformPath, &s, error)) return false;
    for (PhotoCameraSpec& info : specs) ApplySimilarity(s, &info);
  }
  // Without a photo there is nothing to isolate: LoadPhotos then adds no camera and answers true,
  // and no child is started. Progress is heard only on the in-process path.
  const bool anyPhoto = std::any_of(specs.begin(), specs.end(), [](const PhotoCameraSpec& s) { return !s.image.empty(); });
  if (source.isolated && anyPhoto) return LoadPhotosIsolated(specs, folders, source.limits, set, error);
  return LoadPhotos(specs, folders, set, error, progress);
}

}  // namespace standalone
