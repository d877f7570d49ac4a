// The test renderer's camera rig on a Fibonacci sphere (even coverage of every direction for
// any K), and its COLMAP text and JSON files.
#include "standalone/cameras/render/camera_rig.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace standalone {
namespace {

// Places cameras around a scene and writes them out for other programs to read. MakeRig derives a
// lens from the options, spreads viewing directions over a sphere and builds each pose from cross
// products; both writers take the resulting specs. Normalise divides by the length unchecked, so
// its input must not be zero, which MakeRig ensures by choosing an up axis well away from the
// viewing direction. An orthographic rig can be written only as JSON.
void Normalise(double v[3]) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= n;
}

// The output must not be one of the inputs, since its first elements are written before all inputs
// are read.
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

std::string Number(double v) {
  char text[32];
  // 17 significant digits are enough to read back exactly the same double.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

const char* ModelName(CameraModel m) {
  switch (m) {
    case CameraModel::SimplePinhole: return "SIMPLE_PINHOLE";
    case CameraModel::Pinhole: return "PINHOLE";
    case CameraModel::SimpleRadial: return "SIMPLE_RADIAL";
    case CameraModel::Radial: return "RADIAL";
    case CameraModel::OpenCV: return "OPENCV";
    case CameraModel::Orthographic: break;
  }
  // Null tells WriteColmapText that the camera cannot be expressed in its format.
  return nullptr;
}

}  // namespace

std::vector<PhotoCameraSpec> MakeRig(const RenderScene& scene, const RigOptions& o) {
  std::vector<PhotoCameraSpec> rig;
  // The golden angle, about 137.5 degrees: turning by it each time keeps successive cameras from
  // lining up.
  const double golden = M_PI * (3 - std::sqrt(5.0));
  // Dividing by 360 halves the angle while converting to radians. A width of 640 at 50 degrees
  // gives 320 / tan(25°), about 686 pixels.
  const double fx = o.width / 2.0 / std::tan(o.fovDegrees * M_PI / 360);
  const double halfAngle = std::atan(std::min(o.width, o.height) / 2.0 / fx);
  const double radius = std::max(scene.radius, 1e-9);
  for (int k = 0; k < o.count; ++k) {
    // The heights are the middles of equal slices of the sphere, which have equal areas. For 12
    // cameras they run from 0.958 to -0.958, so none sits on a pole. The max keeps rounding from
    // producing the root of a negative number.
    const double y = 1 - 2 * (k + 0.5) / o.count, r = std::sqrt(std::max(0.0, 1 - y * y)), phi = golden * k;
    double dir[3] = {r * std::cos(phi), y, r * std::sin(phi)};  // from the centre to the camera
    PhotoCameraSpec c;
    char name[32];
    std::snprintf(name, sizeof name, "cam%02d", k + 1);
    c.name = name;
    c.image = c.name + ".png";
    CameraIntrinsics& lens = c.intrinsics;
    lens.width = o.width;
    lens.height = o.height;
    lens.cx = o.width / 2.0;
    lens.cy = o.height / 2.0;
    // A sphere touches a cone of this half angle at radius / sin(angle) from its tip. For 640 x
    // 480 at 50 degrees the narrower half angle is about 19.3 degrees, so the factor 1.15 gives
    // roughly 3.5 radii.
    double distance = o.distance * radius / std::sin(halfAngle);
    if (o.orthographic) {
      lens.model = CameraModel::Orthographic;
      const double side = 2 * radius * o.distance;  // the narrower side
      // The wider side grows with the aspect ratio to keep pixels square: at 640 x 480 and factor
      // 1.15 the view is about 3.07 by 2.3 radii.
      lens.orthoWidth = o.width <= o.height ? side : side * o.width / o.height;
      lens.orthoHeight = o.width <= o.height ? side * o.height / o.width : side;
      // In a parallel projection the distance does not change the size in the photo; at the
      // default factor it puts the camera 2.3 radii from the centre, outside the sphere.
      distance = 2 * radius * o.distance;
    } else {
      const bool distorted = o.k1 != 0 || o.k2 != 0 || o.p1 != 0 || o.p2 != 0;
      lens.model = distorted ? CameraModel::OpenCV : CameraModel::Pinhole;
      lens.fx = lens.fy = fx;
      lens.k1 = o.k1;
      lens.k2 = o.k2;
      lens.p1 = o.p1;
      lens.p2 = o.p2;
    }
    // Rows of R: the photo's x (right), y (down) and the viewing direction, in world axes.
    double forward[3] = {-dir[0], -dir[1], -dir[2]};
    double up[3] = {0, 1, 0};
    // Near the poles +y is almost parallel to the view and the cross product would shrink towards
    // zero, so +z takes over. In a rig of 12 this applies to the first and last camera.
    if (std::fabs(dir[1]) > 0.95) up[1] = 0, up[2] = 1;
    double right[3], down[3];
    Cross(forward, up, right);
    Normalise(right);
    // In this order right, down and forward form a right-handed set, so R is a true rotation and
    // can be turned into a quaternion. Looking along -z gives right = +x and down = -y.
    Cross(forward, right, down);
    Normalise(down);
    const double centre[3] = {scene.centre[0] + dir[0] * distance, scene.centre[1] + dir[1] * distance,
                              scene.centre[2] + dir[2] * distance};
    for (int i = 0; i < 3; ++i) {
      c.pose.R[i] = right[i];
      c.pose.R[3 + i] = down[i];
      c.pose.R[6 + i] = forward[i];
    }
    // t = -R * centre, which maps the camera's own position to the origin and the scene's centre
    // to (0, 0, distance).
    for (int row = 0; row < 3; ++row)
      c.pose.t[row] = -(c.pose.R[3 * row] * centre[0] + c.pose.R[3 * row + 1] * centre[1] +
                        c.pose.R[3 * row + 2] * centre[2]);
    rig.push_back(c);
  }
  return rig;
}

bool WriteColmapText(const std::string& folder, const std::vector<PhotoCameraSpec>& cameras, std::string* error) {
  std::error_code ec;
  // An error is not reported here; if the folder is unusable, writing the first file fails below
  // and names it.
  std::filesystem::create_directories(folder, ec);
  std::string camerasTxt = "# Camera list with one line of data per camera:\n#   CAMERA_ID, MODEL, WIDTH, HEIGHT, PARAMS[]\n";
  std::string imagesTxt = "# Image list with two lines of data per image:\n"
                          "#   IMAGE_ID, QW, QX, QY, QZ, TX, TY, TZ, CAMERA_ID, NAME\n#   POINTS2D[] as (X, Y, POINT3D_ID)\n";
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const PhotoCameraSpec& c = cameras[i];
    const CameraIntrinsics& k = c.intrinsics;
    const char* model = ModelName(k.model);
    // Checked while the text is still in memory, so no file is written when one of the cameras is
    // orthographic.
    if (!model) {
      *error = folder + ": an orthographic camera has no COLMAP model (write the cameras as JSON)";
      return false;
    }
    const std::string id = std::to_string(i + 1);
    // Appended piece by piece (GCC 12 warns wrongly, -Wrestrict, on " " + a string).
    const auto put = [](std::string& text, const std::string& word) {
      if (!text.empty() && text.back() != '\n') text += ' ';
      text += word;
    };
    for (const std::string& part : {id, std::string(model), std::to_string(k.width), std::to_string(k.height)})
      put(camerasTxt, part);
    // The number and order of parameters depend on the model: those with a single focal length get
    // fx alone, and the distortion terms follow the principal point.
    put(camerasTxt, Number(k.fx));
    if (k.model == CameraModel::Pinhole || k.model == CameraModel::OpenCV) put(camerasTxt, Number(k.fy));
    put(camerasTxt, Number(k.cx));
    put(camerasTxt, Number(k.cy));
    if (k.model == CameraModel::SimpleRadial || k.model == CameraModel::Radial || k.model == CameraModel::OpenCV)
      put(camerasTxt, Number(k.k1));
    if (k.model == CameraModel::Radial || k.model == CameraModel::OpenCV) put(camerasTxt, Number(k.k2));
    if (k.model == CameraModel::OpenCV) {
      put(camerasTxt, Number(k.p1));
      put(camerasTxt, Number(k.p2));
    }
    camerasTxt += '\n';
    double q[4];
    QuaternionFromRotation(c.pose.R, q);
    put(imagesTxt, id);
    for (double v : q) put(imagesTxt, Number(v));
    for (double v : c.pose.t) put(imagesTxt, Number(v));
    put(imagesTxt, id);
    put(imagesTxt, c.image);
    // The second line break is the image's empty line of points; without it the next image would
    // be taken for that line.
    imagesTxt += "\n\n";
  }
  for (const auto& [name, text] : {std::pair<const char*, std::string*>{"cameras.txt", &camerasTxt},
                                   {"images.txt", &imagesTxt}, {"points3D.txt", nullptr}}) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (text ? *text : std::string("# 3D point list: none\n"));
    // A file that could not be opened fails here too, since the stream stays in its failed state.
    // Files written before it remain.
    if (!out.flush()) {
      *error = "\"" + path + "\": cannot be written";
      return false;
    }
  }
  return true;
}

bool WriteCamerasJsonFile(const std::string& path, const std::vector<PhotoCameraSpec>& cameras, std::string* error) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const PhotoCameraSpec& c : cameras) {
    const CameraIntrinsics& k = c.intrinsics;
    nlohmann::ordered_json j;
    j["name"] = c.name;
    j["image"] = c.image;
    if (!c.mask.empty()) j["mask"] = c.mask;
    j["width"] = k.width;
    j["height"] = k.height;
    if (k.model == CameraModel::Orthographic) {
      j["ortho"] = {k.orthoWidth, k.orthoHeight};
    } else {
      j["fx"] = k.fx;
      j["fy"] = k.fy;
      // ModelName cannot return null in this branch, as only the orthographic model has no name.
      j["model"] = ModelName(k.model);
    }
    j["cx"] = k.cx;
    j["cy"] = k.cy;
    if (k.model == CameraModel::OpenCV) {
      j["k1"] = k.k1;
      j["k2"] = k.k2;
      j["p1"] = k.p1;
      j["p2"] = k.p2;
    }
    // Nine numbers row by row, in the order the pose stores them.
    j["R"] = std::vector<double>(c.pose.R, c.pose.R + 9);
    j["t"] = std::vector<double>(c.pose.t, c.pose.t + 3);
    list.push_back(j);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << nlohmann::ordered_json{{"cameras", list}}.dump(2) << "\n";
  if (!out.flush()) {
    *error = "\"" + path + "\": cannot be written";
    return false;
  }
  return true;
}

}  // namespace standalone
