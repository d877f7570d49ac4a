// The host's side of the camera projection's report: the sink that keeps what the plug-in
// reports (a copy, since the plug-in's data is borrowed for the call), and the report as the
// JSON a --report file holds.
#pragma once

#include <string>
#include <vector>

#include "host/photo_cameras.h"
#include "standalone/cameras/photo_camera_set.h"

namespace standalone {

class ProjectionRecorder final : public IPhotoProjectionSink {
 public:
  void Report(const PhotoProjectionReport& report) override;
  void Labels(int width, int height, const BMM_Color_64* pixels) override;

  bool reported() const { return reported_; }
  bool hasLabels() const { return labelWidth_ > 0; }
  const PhotoProjectionReport& report() const { return report_; }  // points into this object
  const std::vector<PhotoProjectionCamera>& cameras() const { return cameras_; }
  int labelWidth() const { return labelWidth_; }
  int labelHeight() const { return labelHeight_; }
  const std::vector<BMM_Color_64>& labels() const { return labels_; }

 private:
  bool reported_ = false;
  PhotoProjectionReport report_;
  std::vector<PhotoProjectionCamera> cameras_;
  std::vector<std::string> stepNames_;
  std::vector<PhotoProjectionTiming> timings_;
  int labelWidth_ = 0, labelHeight_ = 0;
  std::vector<BMM_Color_64> labels_;
};

// The report as JSON (two-space indented, one trailing line break):
//   {"image": OUT, "cameras": [{"name", "photo", "texels", "share", "gain": [r, g, b],
//     "colour": "#rrggbb"}...], "faces", "facesUnseen", "texels", "texelsSeen", "texelsUnseen",
//    "seamStep": {"before", "after", "pairs"}, "levelled", "timings": {step: seconds...},
//    "seconds"}
// `cameras` names the cameras in the order the report counts them; `image` the layout image.
std::string ProjectionReportJson(const ProjectionRecorder& recorder, PhotoCameraSet& cameras, const std::string& image);

}  // namespace standalone
