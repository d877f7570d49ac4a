// Cameras in JSON (the cameras file and a scene file's "cameras"): each camera's lens, pose,
// photo and mask, checked value by value so that a complaint names the element.
#include "standalone/cameras/camera_json.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "standalone/cameras/colmap_lens.h"
#include "standalone/import/json_value.h"

namespace standalone {
namespace {

using nlohmann::json;

// The type is tested before the value is fetched. Callers carry on after Fail without a return, so
// it has to throw: ReadLens, for one, would otherwise dereference a null model.
double Number(const JsonValue& v) {
  if (!v.json().is_number()) v.Fail("expected a number, found " + v.TypeName());
  const double d = v.json().get<double>();
  if (!std::isfinite(d)) v.Fail("not a finite number");
  return d;
}

// Zero is refused as well as negative values, since focal lengths and orthographic sizes pass
// through here.
double Positive(const JsonValue& v) {
  const double d = Number(v);
  if (!(d > 0)) v.Fail("must be positive");
  return d;
}

// n numbers, flat or as rows of equal length ([[a, b, c], [d, e, f], ...]).
std::vector<double> Numbers(const JsonValue& v, std::size_t n) {
  // Rows are appended one after another, so [[1,0,0],[0,1,0],[0,0,1]] and the same nine numbers
  // written flat give the same result. Only the total is compared with n; an array nested deeper
  // fails in Number.
  std::vector<double> out;
  const std::size_t size = v.ArraySize();
  for (std::size_t i = 0; i < size; ++i) {
    const JsonValue item = v[i];
    if (item.json().is_array()) {
      for (std::size_t j = 0; j < item.ArraySize(); ++j) out.push_back(Number(item[j]));
    } else {
      out.push_back(Number(item));
    }
  }
  if (out.size() != n) v.Fail("expected " + std::to_string(n) + " numbers, found " + std::to_string(out.size()));
  return out;
}

// The order matters: ReadLens pairs these names by index with its terms, and a model that uses n
// terms uses the first n.
const char* const kDistortion[] = {"k1", "k2", "p1", "p2"};

// Without "model" the lens type follows from the keys present; a "model" then replaces that choice
// and is checked against the keys. "ortho" returns early, before any focal length is asked for.
CameraIntrinsics ReadLens(const JsonValue& c) {
  CameraIntrinsics k;
  k.width = static_cast<int>(c["width"].Int(1, 65535, "width"));
  k.height = static_cast<int>(c["height"].Int(1, 65535, "height"));
  // The principal point defaults to the image centre, halves kept: a width of 641 gives 320.5.
  k.cx = c.Has("cx") ? Number(c["cx"]) : k.width / 2.0;
  k.cy = c.Has("cy") ? Number(c["cy"]) : k.height / 2.0;
  if (c.Has("ortho")) {
    if (c.Has("fx") || c.Has("fy") || c.Has("model")) c["ortho"].Fail("an orthographic camera has no \"fx\", \"fy\" or \"model\"");
    const JsonValue ortho = c["ortho"];
    if (ortho.ArraySize() != 2) ortho.Fail("expected [world width, world height]");
    k.model = CameraModel::Orthographic;
    k.orthoWidth = Positive(ortho[0]);
    k.orthoHeight = Positive(ortho[1]);
    return k;
  }
  if (!c.Has("fx")) c.Fail("\"fx\" is missing: a camera has \"fx\" (and \"fy\"), or \"ortho\": [width, height]");
  k.fx = Positive(c["fx"]);
  k.fy = c.Has("fy") ? Positive(c["fy"]) : k.fx;
  double* terms[] = {&k.k1, &k.k2, &k.p1, &k.p2};
  bool distorted = false;
  for (int i = 0; i < 4; ++i)
    if (c.Has(kDistortion[i])) {
      *terms[i] = Number(c[kDistortion[i]]);
      distorted = true;
    }
  // Presence decides, not value: "k1": 0 alone already selects OpenCV.
  k.model = distorted ? CameraModel::OpenCV : CameraModel::Pinhole;
  if (c.Has("model")) {
    const std::string name = c["model"].String();
    const ColmapLensModel* model = ColmapLensByName(name);
    if (!model) c["model"].Fail(UnsupportedColmapLens(name));
    k.model = model->model;
    // The terms a model does not have must not be given: they would be dropped unseen.
    const int used = model->model == CameraModel::SimpleRadial ? 1 : model->model == CameraModel::Radial ? 2
                      : model->model == CameraModel::OpenCV     ? 4 : 0;
    // For SimpleRadial used is 1, so k2, p1 and p2 are refused; for Pinhole it is 0 and all four
    // are.
    for (int i = used; i < 4; ++i)
      if (c.Has(kDistortion[i])) c[kDistortion[i]].Fail(std::string(model->name) + " has no " + kDistortion[i]);
    // An "fy" equal to "fx" is still accepted for these models.
    const bool oneFocal = model->model != CameraModel::Pinhole && model->model != CameraModel::OpenCV;
    if (oneFocal && c.Has("fy") && k.fy != k.fx) c["fy"].Fail(std::string(model->name) + " has one focal length");
  }
  return k;
}

PhotoCameraSpec ReadCamera(const JsonValue& c, const std::string& baseFolder) {
  c.ExpectObject();
  PhotoCameraSpec info;
  info.intrinsics = ReadLens(c);
  const std::vector<double> R = Numbers(c["R"], 9), t = Numbers(c["t"], 3);
  for (int i = 0; i < 9; ++i) info.pose.R[i] = R[static_cast<std::size_t>(i)];
  for (int i = 0; i < 3; ++i) info.pose.t[i] = t[static_cast<std::size_t>(i)];
  // The tolerance leaves room for matrices written with rounded decimals.
  if (!IsRotation(info.pose.R, 1e-4)) c["R"].Fail("not a rotation: its rows must be orthogonal unit vectors, determinant +1");
  if (c.Has("image")) info.image = c["image"].String();
  if (c.Has("mask")) info.mask = c["mask"].String();
  if (c.Has("image") && info.image.empty()) c["image"].Fail("empty file name");
  if (c.Has("mask") && info.mask.empty()) c["mask"].Fail("empty file name");
  if (c.Has("mask") && !c.Has("image")) c["mask"].Fail("a mask without an \"image\"");
  // An image "photos/a.jpg" gives the name "a.jpg". With neither name nor image this stays empty,
  // and ParseCamerasJson numbers the camera.
  info.name = c.Has("name") ? c["name"].String() : std::filesystem::path(info.image).filename().string();
  info.origin = c.file() + ": " + c.path();
  info.baseFolder = baseFolder;
  return info;
}

}  // namespace

// Cameras are collected in a local list and moved out only when every one has been read, so a
// failure leaves *cameras as it was. Exceptions from the parser and the value checks end here as
// text in *error.
bool ParseCamerasJson(const std::string& text, const std::string& path, bool requireArray,
                      std::vector<PhotoCameraSpec>* cameras, std::string* error) {
  try {
    // Nesting is limited during the parse, before any deep tree exists (as scene files are).
    constexpr int kMaxDepth = 256;
    // Throwing from the callback abandons the parse at once; the SceneFileError handler below
    // picks it up.
    json::parser_callback_t limit = [&](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw SceneFileError(path + ": nested more than " + std::to_string(kMaxDepth) + " levels deep");
      return true;
    };
    // Must outlive the loop below, because array points into it.
    const json document = json::parse(text, limit);
    // A scene file's paths are relative to its folder; a cameras file's photos are looked
    // up in the photo folders (see photo_files.h).
    std::string base = requireArray ? std::string() : std::filesystem::path(path).parent_path().string();
    // "scenes/a.json" gives "scenes", while plain "a.json" gives an empty parent.
    if (!requireArray && base.empty()) base = ".";  // a scene file named without a folder
    const JsonValue top(document, path, "");
    std::vector<PhotoCameraSpec> specs;
    const json* array = nullptr;
    if (document.is_array() && requireArray) {
      array = &document;
    } else if (document.is_object() && top.Has("cameras")) {
      array = &document["cameras"];
    } else if (requireArray) {
      top.Fail("expected an array of cameras, or an object with \"cameras\": [...]");
    }
    // Still null for a scene file without "cameras", which succeeds with an empty list.
    if (array) {
      const JsonValue list(*array, path, "cameras");
      const std::size_t n = list.ArraySize();
      for (std::size_t i = 0; i < n; ++i) {
        specs.push_back(ReadCamera(list[i], base));
        // Counted from 1: the third unnamed camera becomes "camera 3".
        if (specs.back().name.empty()) specs.back().name = "camera " + std::to_string(i + 1);
      }
    }
    *cameras = std::move(specs);
    return true;
  } catch (const SceneFileError& e) {
    *error = e.what();
  } catch (const json::parse_error& e) {
    *error = path + ": not valid JSON: " + e.what();
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
  }
  return false;
}

namespace {

bool ReadText(const std::string& path, std::string* text, std::string* error) {
  std::error_code ec;
  // The error_code overloads keep filesystem failures from throwing; this runs outside
  // ParseCamerasJson's try block.
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = path + (std::filesystem::exists(path, ec) ? ": not a regular file" : ": no such file");
    return false;
  }
  if (std::filesystem::file_size(path, ec) > (std::uintmax_t{1} << 30)) {
    *error = path + ": too large (at most 1 GiB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // Copying an empty file sets the fail state on s, not on in, so it passes the test below and the
  // parser rejects the empty text.
  s << in.rdbuf();
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  *text = s.str();
  return true;
}

}  // namespace

// The parse runs only if the read succeeded, so *error comes from whichever step failed. Passing
// true accepts a bare array and makes a document without cameras an error.
bool ReadCamerasJson(const std::string& path, std::vector<PhotoCameraSpec>* cameras, std::string* error) {
  std::string text;
  return ReadText(path, &text, error) && ParseCamerasJson(text, path, true, cameras, error);
}

// Passing false makes "cameras" optional and resolves the base folder from scenePath.
bool ReadSceneFileCameras(const std::string& scenePath, std::vector<PhotoCameraSpec>* cameras, std::string* error) {
  std::string text;
  return ReadText(scenePath, &text, error) && ParseCamerasJson(text, scenePath, false, cameras, error);
}

}  // namespace standalone
