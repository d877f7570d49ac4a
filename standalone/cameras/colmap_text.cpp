// COLMAP sparse models in text: cameras.txt (CAMERA_ID MODEL WIDTH HEIGHT PARAMS...) and
// images.txt (IMAGE_ID QW QX QY QZ TX TY TZ CAMERA_ID NAME, then one line of the image's
// 2-D points, which may be empty). Lines starting with '#' and blank lines between records
// are skipped; every complaint names the file and the line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "standalone/cameras/colmap_lens.h"
#include "standalone/cameras/colmap_model.h"

namespace standalone {
namespace {

// Thrown by the parsing helpers, which know what is wrong but not where. The loops in ReadCameras
// and ReadColmapText catch it and put the path and current line number in front, so it never
// leaves this file.
struct LineError {
  std::string message;
};

// The words of a line split at spaces and tabs, and where each starts.
std::vector<std::string> Tokens(const std::string& line, std::vector<std::size_t>* starts = nullptr) {
  // A carriage return also separates words, so files with Windows line ends read the same.
  // `starts` gets one offset per word: "7  a.png" gives 0 and 3.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    const std::size_t end = line.find_first_of(" \t\r", i);
    out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    if (starts) starts->push_back(i);
    i = end == std::string::npos ? line.size() : end;
  }
  return out;
}

// The whole word must be used up: "2x40" stops at the x and is refused. strtod itself accepts
// "nan" and "inf", hence the isfinite test, and it never resets errno, which is why that is
// cleared first.
double Number(const std::string& token, const char* what) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  if (token.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    throw LineError{std::string(what) + " \"" + token + "\" is not a finite number"};
  return value;
}

// Digits only, so a sign is refused as well. The limit of 18 digits keeps `value` below 10^18,
// which fits a long long, so the sum cannot overflow before it is compared with `maximum`.
long long Whole(const std::string& token, const char* what, long long maximum) {
  long long value = 0;
  if (token.empty() || token.size() > 18) throw LineError{std::string(what) + " \"" + token + "\" is not a whole number"};
  for (char c : token) {
    if (c < '0' || c > '9') throw LineError{std::string(what) + " \"" + token + "\" is not a whole number"};
    value = value * 10 + (c - '0');
  }
  if (value > maximum)
    throw LineError{std::string(what) + " " + token + " out of range (at most " + std::to_string(maximum) + ")"};
  return value;
}

// For lines between records only. An image's points line must not go through here, since an empty
// one is a valid part of its record.
bool Skipped(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

bool Open(const std::string& path, std::ifstream& in, std::string* error) {
  if (!IsInputFile(path, error)) return false;
  in.open(path, std::ios::binary);
  if (!in) *error = path + ": cannot be read";
  return static_cast<bool>(in);
}

bool ReadCameras(const std::string& path, std::map<long long, CameraIntrinsics>* cameras, std::string* error) {
  std::ifstream in;
  if (!Open(path, in, error)) return false;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (Skipped(line)) continue;
    try {
      const std::vector<std::string> t = Tokens(line);
      if (t.size() < 4) throw LineError{"expected CAMERA_ID MODEL WIDTH HEIGHT PARAMS..."};
      const long long id = Whole(t[0], "camera id", 0xFFFFFFFFLL);
      const ColmapLensModel* model = ColmapLensByName(t[1]);
      if (!model) throw LineError{UnsupportedColmapLens(t[1])};
      // The limit of 2^40 is deliberately far above any accepted size: a width of 70000 passes
      // here and is refused by ColmapLens, whose message gives both sizes and the real range.
      const long long width = Whole(t[2], "width", 1LL << 40), height = Whole(t[3], "height", 1LL << 40);
      std::vector<double> params;
      for (std::size_t i = 4; i < t.size(); ++i) params.push_back(Number(t[i], "parameter"));
      CameraIntrinsics lens;
      std::string why;
      if (!ColmapLens(*model, width, height, params, &lens, &why)) throw LineError{why};
      // emplace keeps the first entry and reports false for an id already present.
      if (!cameras->emplace(id, lens).second) throw LineError{"camera " + t[0] + " is defined twice"};
    } catch (const LineError& e) {
      *error = path + ":" + std::to_string(lineNumber) + ": " + e.message;
      return false;
    }
  }
  // getline ends the loop at the end of the file and on a failed read alike; bad() tells the two
  // apart, so a partly read file is not taken for a complete one.
  if (in.bad()) {
    *error = path + ": read error";
    return false;
  }
  return true;
}

// The 2-D points line after an image: X Y POINT3D_ID triples (not used, but a line of
// another shape means the file is not what it claims).
void CheckPointsLine(const std::string& line) {
  // An empty line has no words and passes, as 0 is a multiple of 3. An image line with a one-word
  // name has ten words and fails, which catches files written without points lines.
  const std::vector<std::string> t = Tokens(line);
  bool numbers = t.size() % 3 == 0;
  for (std::size_t i = 0; numbers && i < t.size(); ++i) {
    char* end = nullptr;
    std::strtod(t[i].c_str(), &end);
    numbers = *end == '\0';
  }
  if (!numbers) throw LineError{"expected the image's 2-D points (X Y POINT3D_ID ...) on the line after it"};
}

}  // namespace

// The cameras are read first because each image looks up its lens by camera id. Images collect in
// `specs` and reach *out only after the whole file has been read, so a failure leaves the caller's
// list as it was.
bool ReadColmapText(const std::string& camerasTxt, const std::string& imagesTxt, std::vector<PhotoCameraSpec>* out,
                    std::string* error) {
  std::map<long long, CameraIntrinsics> cameras;
  if (!ReadCameras(camerasTxt, &cameras, error)) return false;
  std::ifstream in;
  if (!Open(imagesTxt, in, error)) return false;
  std::vector<PhotoCameraSpec> specs;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (Skipped(line)) continue;
    try {
      std::vector<std::size_t> starts;
      const std::vector<std::string> t = Tokens(line, &starts);
      if (t.size() < 10) throw LineError{"expected IMAGE_ID QW QX QY QZ TX TY TZ CAMERA_ID NAME"};
      // Called only for its check; the id itself is not kept.
      Whole(t[0], "image id", 0xFFFFFFFFLL);
      const double q[4] = {Number(t[1], "QW"), Number(t[2], "QX"), Number(t[3], "QY"), Number(t[4], "QZ")};
      PhotoCameraSpec info;
      if (!RotationFromQuaternion(q, info.pose.R)) throw LineError{"the quaternion has length 0"};
      for (int i = 0; i < 3; ++i) info.pose.t[i] = Number(t[5 + static_cast<std::size_t>(i)], "translation");
      const long long cameraId = Whole(t[8], "camera id", 0xFFFFFFFFLL);
      auto camera = cameras.find(cameraId);
      if (camera == cameras.end()) throw LineError{"camera " + t[8] + " is not in " + camerasTxt};
      info.intrinsics = camera->second;
      // The name is the rest of the line (a name with spaces stays whole).
      info.name = line.substr(starts[9]);
      while (!info.name.empty() && (info.name.back() == '\r' || info.name.back() == ' ' || info.name.back() == '\t'))
        info.name.pop_back();
      info.image = info.name;
      info.origin = imagesTxt + ":" + std::to_string(lineNumber);
      specs.push_back(std::move(info));
      std::string points;
      // Read at once and without Skipped, so an empty line is used up as this image's points. The
      // line number goes up before the check so that an error names the points line. A file ending
      // right after an image line is accepted.
      if (std::getline(in, points)) {
        ++lineNumber;
        CheckPointsLine(points);
      }
    } catch (const LineError& e) {
      *error = imagesTxt + ":" + std::to_string(lineNumber) + ": " + e.message;
      return false;
    }
  }
  if (in.bad()) {
    *error = imagesTxt + ": read error";
    return false;
  }
  *out = std::move(specs);
  return true;
}

}  // namespace standalone
