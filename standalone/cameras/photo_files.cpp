// Finding and decoding the photos of calibrated cameras: each file decoded once, in
// parallel, and turned into a 16-bit host bitmap. The threads take the photos in camera
// order and stop taking new ones after a failure, so every photo before a failing one is
// decoded: the failure reported is the first in camera order, whatever the threads' timing.
#include "standalone/cameras/photo_files.h"

#include <malloc.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "host/thread_count.h"
#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

struct Decoded {
  std::unique_ptr<PhotoBitmap> photo, mask;
  std::string error;
};

std::string CameraLabel(const PhotoCameraSpec& info) { return "camera " + Quoted(info.name) + " (" + info.origin + ")"; }

bool DecodeOne(const std::string& name, const PhotoCameraSpec& info, const std::vector<std::string>& folders,
               const char* kind, int width, int height, std::unique_ptr<PhotoBitmap>* out, std::string* error) {
  std::vector<std::string> tried;
  const std::string path = FindPhoto(name, info, folders, &tried);
  if (path.empty()) {
    std::string where;
    for (const std::string& t : tried) where += (where.empty() ? "" : ", ") + t;
    *error = CameraLabel(info) + ": " + kind + " " + Quoted(name) + " not found (looked for " + where + ")";
    return false;
  }
  ImageData image;
  std::string why;
  if (!ReadImageFile(path, &image, &why)) {
    *error = CameraLabel(info) + ": " + why;
    return false;
  }
  if (image.width != width || image.height != height) {
    *error = CameraLabel(info) + ": " + kind + " " + Quoted(path) + " is " + std::to_string(image.width) + " x " +
             std::to_string(image.height) + ", the camera's is " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  *out = PhotoBitmap::FromImage(std::move(image));
  if (!*out) {
    *error = CameraLabel(info) + ": not enough memory for " + kind + " " + Quoted(path);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> PhotoFolders(const std::string& camerasPath, const std::string& photosFolder) {
  if (!photosFolder.empty()) return {photosFolder};
  std::error_code ec;
  fs::path p = fs::absolute(camerasPath, ec).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // "sparse/" names the folder sparse
  const fs::path beside = p.parent_path();
  return {beside.string(), (beside / "images").string()};
}

std::string FindPhoto(const std::string& name, const PhotoCameraSpec& info, const std::vector<std::string>& folders,
                      std::vector<std::string>* tried) {
  std::error_code ec;
  const fs::path n(name);
  std::vector<fs::path> candidates;
  if (n.is_absolute()) {
    candidates.push_back(n);
  } else {
    if (!info.baseFolder.empty()) candidates.push_back(fs::path(info.baseFolder) / n);
    for (const std::string& f : folders) candidates.push_back(fs::path(f) / n);
  }
  for (const fs::path& c : candidates) {
    tried->push_back(c.string());
    if (fs::is_regular_file(c, ec)) return c.string();
  }
  return {};
}

bool LoadPhotos(const std::vector<PhotoCameraSpec>& specs, const std::vector<std::string>& folders,
                PhotoCameraSet* set, std::string* error, const std::function<void(int done, int total)>& progress) {
  std::vector<const PhotoCameraSpec*> withPhotos;
  for (const PhotoCameraSpec& s : specs)
    if (!s.image.empty()) withPhotos.push_back(&s);
  const int total = static_cast<int>(withPhotos.size());
  std::vector<Decoded> decoded(withPhotos.size());
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> failed{false};
  std::mutex progressLock;
  auto work = [&] {
    for (int i; !failed && (i = next++) < total;) {
      const PhotoCameraSpec& info = *withPhotos[static_cast<std::size_t>(i)];
      Decoded& d = decoded[static_cast<std::size_t>(i)];
      const int w = info.intrinsics.width, h = info.intrinsics.height;
      const bool ok = DecodeOne(info.image, info, folders, "photo", w, h, &d.photo, &d.error) &&
                      (info.mask.empty() || DecodeOne(info.mask, info, folders, "mask", w, h, &d.mask, &d.error));
      if (!ok) failed = true;
      if (progress) {
        std::lock_guard<std::mutex> hold(progressLock);
        progress(++done, total);
      }
    }
  };
  const int threads = std::max(1, std::min(PassThreadCount(), total));
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the caller's thread does the rest.
  }
  work();
  for (std::thread& t : pool) t.join();
  for (const Decoded& d : decoded)
    if (!d.error.empty()) {
      *error = d.error;
      return false;
    }
  // The decoders' buffers are freed, but the allocator keeps them in the threads' arenas
  // (hundreds of MB for a large set of photos): hand them back before the render needs memory.
  malloc_trim(0);
  for (std::size_t i = 0; i < withPhotos.size(); ++i)
    set->Add(std::make_unique<PhotoCamera>(*withPhotos[i], std::move(decoded[i].photo), std::move(decoded[i].mask)));
  return true;
}

}  // namespace standalone
