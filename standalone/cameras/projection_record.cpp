// Keeping the camera projection's report and labels, and the report written as JSON.
#include "standalone/cameras/projection_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace standalone {

// Keeps a projection's report beyond the call that delivers it and turns it into JSON text. Report
// copies the structure and its arrays, then points the copy at the recorder's own vectors, so what
// report() returns holds only while the recorder lives and until the next Report. Labels are
// stored separately, and ProjectionReportJson reads the kept copy together with the camera set for
// the names.
void ProjectionRecorder::Report(const PhotoProjectionReport& report) {
  report_ = report;
  cameras_.assign(report.cameras, report.cameras + (report.cameras ? report.cameraCount : 0));
  stepNames_.clear();
  timings_.clear();
  for (int i = 0; report.timings && i < report.timingCount; ++i) {
    stepNames_.push_back(report.timings[i].step ? report.timings[i].step : "");
    timings_.push_back(report.timings[i]);
  }
  // The pointers are taken only once all names are stored: a growing vector moves its strings, and
  // a short string may keep its characters inside the moved object.
  for (std::size_t i = 0; i < timings_.size(); ++i) timings_[i].step = stepNames_[i].c_str();
  // Counted from the copies, so a null array reported with a non-zero count becomes an empty one.
  report_.cameraCount = static_cast<int>(cameras_.size());
  report_.cameras = cameras_.data();
  report_.timingCount = static_cast<int>(timings_.size());
  report_.timings = timings_.data();
  reported_ = true;
}

void ProjectionRecorder::Labels(int width, int height, const BMM_Color_64* pixels) {
  // An unusable image leaves the labels of an earlier call in place.
  if (width <= 0 || height <= 0 || !pixels) return;
  labels_.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  labelWidth_ = width;
  labelHeight_ = height;
}

namespace {

// Figures rounded for reading: the report is for people and scripts, not a bit-exact record.
// Printed with `digits` decimals and read back, so that the JSON shows the short decimal.
double Round(double v, int digits) {
  char text[64];
  // For example, 2.0 / 3 with 4 digits becomes "0.6667" and is read back as 0.6667.
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return std::strtod(text, nullptr);
}

std::string Hex(const unsigned char rgb[3]) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

}  // namespace

std::string ProjectionReportJson(const ProjectionRecorder& recorder, PhotoCameraSet& set, const std::string& image) {
  using nlohmann::ordered_json;
  const PhotoProjectionReport& r = recorder.report();
  const long long seen = r.texels - r.texelsUnseen;
  ordered_json out;
  out["image"] = image;
  ordered_json cameras = ordered_json::array();
  for (int i = 0; i < r.cameraCount; ++i) {
    const PhotoProjectionCamera& c = r.cameras[i];
    ordered_json camera;
    // The report may count more cameras than the set holds; the extra ones get figures but no name
    // or photo.
    if (i < set.Count()) {
      camera["name"] = set.camera(i).info().name;
      camera["photo"] = set.camera(i).info().image;
    }
    camera["texels"] = c.texels;
    // A share of the seen texels, not of all: 250 of 1000 seen gives 0.25. Nothing seen gives 0
    // instead of a division by zero.
    camera["share"] = seen > 0 ? Round(static_cast<double>(c.texels) / static_cast<double>(seen), 4) : 0.0;
    camera["gain"] = {Round(c.gain[0], 4), Round(c.gain[1], 4), Round(c.gain[2], 4)};
    camera["colour"] = Hex(c.colour);
    cameras.push_back(camera);
  }
  out["cameras"] = cameras;
  out["faces"] = r.faces;
  out["facesUnseen"] = r.facesUnseen;
  out["texels"] = r.texels;
  out["texelsSeen"] = seen;
  out["texelsUnseen"] = r.texelsUnseen;
  out["seamStep"] = {{"before", Round(r.seamStepBefore, 3)}, {"after", Round(r.seamStepAfter, 3)},
                     {"pairs", r.seamPairs}};
  out["levelled"] = r.levelled;
  ordered_json timings = ordered_json::object();
  double total = 0;
  for (int i = 0; i < r.timingCount; ++i) {
    timings[r.timings[i].step] = Round(r.timings[i].seconds, 4);
    // The unrounded seconds are summed, so rounding errors of the steps do not add up.
    total += r.timings[i].seconds;
  }
  out["timings"] = timings;
  out["seconds"] = Round(total, 4);
  return out.dump(2) + "\n";
}

}  // namespace standalone
