// COLMAP sparse models in binary, little-endian:
//   cameras.bin: uint64 count; per camera uint32 id, int32 model, uint64 width, uint64 height,
//                double parameters (as many as the model has)
//   images.bin:  uint64 count; per image uint32 id, double qw qx qy qz, double tx ty tz,
//                uint32 camera id, the name ending in a zero byte, uint64 point count, then
//                per point double x, double y, uint64 point id (skipped).
// Nothing is allocated from a count (a damaged count runs into the file's end, which is told
// at the spot), and every complaint names the file and the byte offset where the fault lies.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

#include "standalone/cameras/colmap_lens.h"
#include "standalone/cameras/colmap_model.h"

namespace standalone {
namespace {

static_assert(std::endian::native == std::endian::little, "the readers take the files' bytes as they are");

struct ByteError {
  std::uint64_t offset;
  std::string message;
};

// A file read front to back, knowing its size, so that truncation is told at the spot.
class BinaryFile {
 public:
  bool Open(const std::string& path, std::string* error) {
    if (!IsInputFile(path, error)) return false;
    in_.open(path, std::ios::binary | std::ios::ate);
    if (!in_) {
      *error = path + ": cannot be read";
      return false;
    }
    size_ = static_cast<std::uint64_t>(in_.tellg());
    in_.seekg(0);
    return true;
  }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t left() const { return size_ - offset_; }

  template <typename T>
  T Get(const std::string& what) {
    T value;
    Need(sizeof value, what);
    in_.read(reinterpret_cast<char*>(&value), sizeof value);
    if (!in_) throw ByteError{offset_, "read error"};
    offset_ += sizeof value;
    return value;
  }
  void Skip(std::uint64_t bytes, const std::string& what) {
    Need(bytes, what);
    in_.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
    offset_ += bytes;
  }
  // Characters up to a zero byte (at most 4096 of them).
  std::string Name(const std::string& what) {
    std::string name;
    for (;;) {
      const char c = Get<char>(what);
      if (c == '\0') return name;
      if (name.size() == 4096) throw ByteError{offset_, what + " runs past 4096 characters without its end"};
      name += c;
    }
  }
  void Need(std::uint64_t bytes, const std::string& what) const {
    if (bytes > left()) throw ByteError{offset_, "the file ends inside " + what};
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0, offset_ = 0;
};

std::string Of(const char* what, std::uint64_t i, std::uint64_t count) {
  return std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(count);
}

void ReadCameras(BinaryFile& file, std::map<std::uint32_t, CameraIntrinsics>* cameras) {
  const std::uint64_t count = file.Get<std::uint64_t>("the camera count");
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string what = Of("camera", i, count);
    const std::uint64_t at = file.offset();
    const std::uint32_t id = file.Get<std::uint32_t>(what);
    const std::int32_t modelId = file.Get<std::int32_t>(what);
    const ColmapLensModel* model = ColmapLensById(modelId);
    if (!model) throw ByteError{at + 4, what + ": " + UnsupportedColmapLens(std::to_string(modelId))};
    const std::uint64_t width = file.Get<std::uint64_t>(what), height = file.Get<std::uint64_t>(what);
    std::vector<double> params;
    for (int p = 0; p < model->parameters; ++p) params.push_back(file.Get<double>(what));
    CameraIntrinsics lens;
    std::string why;
    const auto clamp = [](std::uint64_t v) { return static_cast<long long>(v > (1ULL << 40) ? (1ULL << 40) : v); };
    if (!ColmapLens(*model, clamp(width), clamp(height), params, &lens, &why)) throw ByteError{at, what + ": " + why};
    if (!cameras->emplace(id, lens).second)
      throw ByteError{at, what + ": camera id " + std::to_string(id) + " is defined twice"};
  }
}

void ReadImages(BinaryFile& file, const std::string& camerasBin, const std::string& imagesBin,
                const std::map<std::uint32_t, CameraIntrinsics>& cameras, std::vector<PhotoCameraSpec>* specs) {
  const std::uint64_t count = file.Get<std::uint64_t>("the image count");
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string what = Of("image", i, count);
    const std::uint64_t at = file.offset();
    file.Get<std::uint32_t>(what);
    double q[4];
    for (double& v : q) v = file.Get<double>(what);
    PhotoCameraSpec info;
    if (!RotationFromQuaternion(q, info.pose.R))
      throw ByteError{at + 4, what + ": the quaternion has length 0 or is not finite"};
    for (double& v : info.pose.t) {
      v = file.Get<double>(what);
      if (!std::isfinite(v)) throw ByteError{file.offset() - 8, what + ": the translation is not finite"};
    }
    const std::uint64_t cameraAt = file.offset();
    const std::uint32_t cameraId = file.Get<std::uint32_t>(what);
    auto camera = cameras.find(cameraId);
    if (camera == cameras.end())
      throw ByteError{cameraAt, what + ": camera " + std::to_string(cameraId) + " is not in " + camerasBin};
    info.intrinsics = camera->second;
    info.name = file.Name(what + "'s name");
    if (info.name.empty()) throw ByteError{file.offset() - 1, what + " has an empty name"};
    const std::uint64_t points = file.Get<std::uint64_t>(what);
    if (points > file.left() / 24) throw ByteError{file.offset() - 8, "the file ends inside " + what + "'s 2-D points"};
    file.Skip(points * 24, what + "'s 2-D points");
    info.image = info.name;
    info.origin = imagesBin + ": byte " + std::to_string(at);
    specs->push_back(std::move(info));
  }
  if (file.left() != 0)
    throw ByteError{file.offset(), std::to_string(file.left()) + " bytes after the last image"};
}

}  // namespace

bool ReadColmapBinary(const std::string& camerasBin, const std::string& imagesBin, std::vector<PhotoCameraSpec>* out,
                      std::string* error) {
  std::map<std::uint32_t, CameraIntrinsics> cameras;
  std::vector<PhotoCameraSpec> specs;
  const std::string* current = &camerasBin;
  try {
    BinaryFile file;
    if (!file.Open(camerasBin, error)) return false;
    ReadCameras(file, &cameras);
    current = &imagesBin;
    BinaryFile images;
    if (!images.Open(imagesBin, error)) return false;
    ReadImages(images, camerasBin, imagesBin, cameras, &specs);
  } catch (const ByteError& e) {
    *error = *current + ": byte " + std::to_string(e.offset) + ": " + e.message;
    return false;
  }
  *out = std::move(specs);
  return true;
}

}  // namespace standalone
