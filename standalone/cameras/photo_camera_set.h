// The standalone host's calibrated photo cameras: what GetPhotoCameras answers. Each camera
// owns its decoded photo (and mask) as host bitmaps (16-bit pixels, kept in 8 bits when the
// file had 8) for as long as the set lives.
#pragma once

#include <memory>
#include <vector>

#include "host/photo_cameras.h"
#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/photo_bitmap.h"

namespace standalone {

class PhotoCamera final : public IPhotoCamera {
 public:
  PhotoCamera(PhotoCameraSpec info, std::unique_ptr<PhotoBitmap> photo, std::unique_ptr<PhotoBitmap> mask)
      : info_(std::move(info)), photo_(std::move(photo)), mask_(std::move(mask)) {}
  ~PhotoCamera() override = default;

  const char* GetName() override { return info_.name.c_str(); }
  CameraIntrinsics GetIntrinsics() override { return info_.intrinsics; }
  CameraPose GetPose() override { return info_.pose; }
  Bitmap* GetPhoto() override { return photo_.get(); }
  Bitmap* GetMask() override { return mask_.get(); }

  const PhotoCameraSpec& info() const { return info_; }
  PhotoBitmap* photo() { return photo_.get(); }
  PhotoBitmap* mask() { return mask_.get(); }

 private:
  PhotoCameraSpec info_;
  std::unique_ptr<PhotoBitmap> photo_;
  std::unique_ptr<PhotoBitmap> mask_;  // null: none
};

class PhotoCameraSet final : public IPhotoCameras {
 public:
  PhotoCameraSet() = default;
  ~PhotoCameraSet() override = default;
  PhotoCameraSet(const PhotoCameraSet&) = delete;
  PhotoCameraSet& operator=(const PhotoCameraSet&) = delete;

  int Count() override { return static_cast<int>(cameras_.size()); }
  IPhotoCamera* Get(int i) override {
    return i >= 0 && i < Count() ? cameras_[static_cast<std::size_t>(i)].get() : nullptr;
  }

  // Where the projection's report and labels go (borrowed; null: nowhere).
  IPhotoProjectionSink* GetProjectionSink() override { return sink_; }
  void SetProjectionSink(IPhotoProjectionSink* sink) { sink_ = sink; }

  void Add(std::unique_ptr<PhotoCamera> camera) { cameras_.push_back(std::move(camera)); }
  PhotoCamera& camera(int i) { return *cameras_[static_cast<std::size_t>(i)]; }
  int size() const { return static_cast<int>(cameras_.size()); }

 private:
  std::vector<std::unique_ptr<PhotoCamera>> cameras_;
  IPhotoProjectionSink* sink_ = nullptr;
};

}  // namespace standalone
