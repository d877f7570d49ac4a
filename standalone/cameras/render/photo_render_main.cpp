// maploom-photo-render: the test renderer of calibrated photos, for tests, benchmarks and
// the shipped example photos.
//
//   maploom-photo-render render SCENE -o DIR [--cameras K | --rig PATH] [--size WxH] ...
//       unlit photos of the scene from K cameras around it (or the cameras of PATH): DIR/
//       images/camNN.png, the COLMAP text model DIR/sparse/, DIR/cameras.json, DIR/gains.txt
//   maploom-photo-render compare SCENE --cameras PATH --layout IMAGE [--node NAME] [--json]
//       how well a layout made from those photos matches the node's own texture
//   maploom-photo-render texture -o FILE.png [--size N] [--seed S]
//       a smooth, detailed test texture
#include <CLI/CLI.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "standalone/cameras/load_cameras.h"
#include "standalone/cameras/photo_files.h"
#include "standalone/cameras/render/camera_rig.h"
#include "standalone/cameras/render/layout_compare.h"
#include "standalone/cameras/render/png8_file.h"
#include "standalone/imageio/image_file.h"
#include "standalone/import/load_scene.h"
#include "host/thread_count.h"

namespace fs = std::filesystem;
using namespace standalone;

namespace {

// Prints the message on stderr under the program's name and returns 1, so a subcommand can end
// with `return Fail(...)` and main passes that 1 on as the exit status. Results go to stdout,
// which keeps the JSON of compare free of error text.
int Fail(const std::string& message) {
  std::fprintf(stderr, "maploom-photo-render: %s\n", message.c_str());
  return 1;
}

// Which scene to load and whose layout to use. An empty node name makes Load look for the only
// geometric node itself.
struct SceneChoice {
  std::string path, node;
  int channel = 1;
};

// The scene, and the node whose layout is checked: the named one, else the only geometric one.
bool Load(const SceneChoice& c, SceneNode& root, RenderScene* scene, std::string* error) {
  // Fills root from the file, settles the target node, then lets GatherScene turn both into the
  // flat triangle list that RenderPhoto draws. A named node that does not exist is an error here;
  // having no single geometric node is not, and a null target is handed on.
  ImportReport report;
  if (!LoadScene(c.path, root, &report, error)) return false;
  SceneNode* target = nullptr;
  if (!c.node.empty()) {
    target = root.FindByName(c.node);
    if (!target) {
      *error = c.path + ": no node \"" + c.node + "\"";
      return false;
    }
  } else {
    // A std::function rather than auto, because the lambda has to call itself by name. The root's
    // address doubles as the mark for "more than one": with geometric nodes A and B, target goes
    // from null to A to &root, and a third node leaves it at &root.
    std::function<void(SceneNode&)> find = [&](SceneNode& n) {
      if (dynamic_cast<GeomObject*>(n.object())) target = target ? &root : &n;  // several: none
      for (int i = 0; i < n.childCount(); ++i) find(*n.child(i));
    };
    find(root);
    // Turns the "more than one" mark back into null, so GatherScene gets either one definite node
    // or none.
    if (target == &root) target = nullptr;
  }
  return GatherScene(root, target, c.channel, scene, error);
}

// Runs work(i) for i in 0..count-1 on up to `threads` threads.
void ForEach(int count, int threads, const std::function<void(int)>& work) {
  // The shared counter hands out the work: next++ returns the old value atomically, so each index
  // goes to exactly one thread, and a thread that finishes early simply takes the next one. Each
  // thread stops at the first index that is not below count.
  std::atomic<int> next{0};
  auto run = [&] {
    for (int i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 8 threads for 3 photos gives two pool
  // threads plus the caller. With one thread, or with no work, the pool stays empty.
  for (int t = 1; t < std::min(threads, count); ++t) pool.emplace_back(run);
  run();
  // The joins must come before the return: the threads use `next`, `run` and `work` by reference,
  // and callers read the results straight afterwards.
  for (std::thread& t : pool) t.join();
}

// A gain per photo in [lo, hi], from a small deterministic sequence (the same for a seed).
std::vector<double> Gains(int count, double lo, double hi, unsigned seed) {
  std::vector<double> gains;
  unsigned long long state = 0x9E3779B97F4A7C15ULL ^ seed;
  for (int i = 0; i < count; ++i) {
    // A linear congruential step; unsigned overflow wraps by definition, which the sequence relies
    // on. Values depend only on the seed and their position, so raising count keeps the earlier
    // ones as they were.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits, as many as a double holds exactly, divided by 2^53 give a number from 0 up
    // to but not including 1.
    const double unit = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    gains.push_back(lo + (hi - lo) * unit);
  }
  return gains;
}

// Size, distortion and gains stay as text until RunRender parses them; an empty distortion or
// gains string means the option was not given. A jobs value of 0 or less picks the thread count
// automatically.
struct RenderArgs {
  SceneChoice scene;
  std::string out, rig, size = "640x480", distortion, gains;
  RigOptions options;
  int bits = 8, jobs = 0;
  unsigned seed = 1;
  bool maskFiles = false;
};

// Checks the options, loads the scene, settles cameras and gains, renders in parallel, then writes
// the camera files. The arguments are not const because the parsed size and distortion go into
// a.options, which MakeRig reads. Every option is checked before the output folder is created, so
// a mistyped one leaves nothing behind.
int RunRender(RenderArgs& a) {
  if (std::sscanf(a.size.c_str(), "%dx%d", &a.options.width, &a.options.height) != 2 || a.options.width < 1 ||
      a.options.height < 1 || a.options.width > 65535 || a.options.height > 65535)
    return Fail("--size: \"" + a.size + "\" is not WIDTHxHEIGHT");
  if (!a.distortion.empty() &&
      std::sscanf(a.distortion.c_str(), "%lf,%lf,%lf,%lf", &a.options.k1, &a.options.k2, &a.options.p1, &a.options.p2) != 4)
    return Fail("--distortion: expected k1,k2,p1,p2");
  SceneNode root("Scene Root");
  RenderScene scene;
  std::string error;
  if (!Load(a.scene, root, &scene, &error)) return Fail(error);
  std::vector<PhotoCameraSpec> cameras;
  if (!a.rig.empty()) {
    if (!ReadCameraSpecs(a.rig, &cameras, &error)) return Fail(error);
  } else {
    cameras = MakeRig(scene, a.options);
  }
  // Starts with gain 1 for every camera, so rendering and gains.txt need no special case when
  // --gains is absent.
  std::vector<double> gains(cameras.size(), 1.0);
  if (!a.gains.empty()) {
    double lo = 1, hi = 1;
    // Written as negated comparisons so that NaN is refused as well. LOW must be above 0 because
    // its logarithm is taken next.
    if (std::sscanf(a.gains.c_str(), "%lf,%lf", &lo, &hi) != 2 || !(lo > 0) || !(hi >= lo))
      return Fail("--gains: expected LOW,HIGH with 0 < LOW <= HIGH");
    // Drawn evenly in log(gain): 0.8 and 1.25 are as far from 1 as each other.
    gains = Gains(static_cast<int>(cameras.size()), std::log(lo), std::log(hi), a.seed);
    // Back from logarithms to factors. For 0.8,1.25 the logarithms run from about −0.223 to 0.223,
    // so a draw in the middle gives a gain of 1.
    for (double& g : gains) g = std::exp(g);
  }
  const fs::path dir(a.out);
  fs::create_directories(dir / "images");
  // All photos go into one flat folder, so a path such as a/cam01.png is cut to cam01.png, and its
  // mask becomes cam01_mask.png. This has to happen before rendering, as both the workers and the
  // camera file writers use these names.
  for (PhotoCameraSpec& c : cameras) {
    c.image = fs::path(c.image).filename().string();
    if (a.maskFiles) c.mask = fs::path(c.image).stem().string() + "_mask.png";
  }
  const int threads = a.jobs > 0 ? a.jobs : std::min(8, PassThreadCount());
  // One slot per camera, so the threads can report failures without a lock; an empty string means
  // success.
  std::vector<std::string> errors(cameras.size());
  ForEach(static_cast<int>(cameras.size()), threads, [&](int i) {
    const PhotoCameraSpec& c = cameras[static_cast<std::size_t>(i)];
    RenderedPhoto photo;
    RenderPhoto(scene, c.intrinsics, c.pose, gains[static_cast<std::size_t>(i)], &photo);
    std::string why;
    const std::string path = (dir / "images" / c.image).string();
    bool ok = true;
    // Moves the coverage out of the alpha channel: the mask is white where a surface was hit and
    // black elsewhere, then the photo itself is made opaque. The mask value must be read before
    // the alpha is overwritten.
    if (a.maskFiles) {
      std::vector<BMM_Color_64> mask(photo.pixels.size());
      for (std::size_t p = 0; p < mask.size(); ++p) {
        const WORD m = photo.pixels[p].a ? 0xFFFF : 0;
        mask[p] = {m, m, m, 0xFFFF};
        photo.pixels[p].a = 0xFFFF;
      }
      ok = WritePng8((dir / "images" / c.mask).string(), mask.data(), photo.width, photo.height, false, &why);
    }
    // The photo is skipped when its mask could not be written, so `why` still holds the mask's
    // error.
    if (ok && a.bits == 16)
      ok = WriteImageFile(path, "png", photo.pixels.data(), photo.width, photo.height, WriteOptions{}, &why);
    else if (ok)
      ok = WritePng8(path, photo.pixels.data(), photo.width, photo.height, !a.maskFiles, &why);
    if (!ok) errors[static_cast<std::size_t>(i)] = why;
  });
  // Looked at only after all threads are done, so the error shown is the first in camera order,
  // not in time. A failure here ends the run before any camera file is written.
  for (const std::string& e : errors)
    if (!e.empty()) return Fail(e);
  // With --ortho only cameras.json describes the cameras.
  if (!a.options.orthographic && !WriteColmapText((dir / "sparse").string(), cameras, &error)) return Fail(error);
  if (!WriteCamerasJsonFile((dir / "cameras.json").string(), cameras, &error)) return Fail(error);
  std::ofstream g(dir / "gains.txt");
  for (std::size_t i = 0; i < cameras.size(); ++i) g << cameras[i].name << " " << gains[i] << "\n";
  std::printf("%zu photos of %d x %d in %s\n", cameras.size(), cameras.empty() ? 0 : cameras[0].intrinsics.width,
              cameras.empty() ? 0 : cameras[0].intrinsics.height, (dir / "images").string().c_str());
  return 0;
}

struct CompareArgs {
  SceneChoice scene;
  std::string cameras, layout, labels;
  bool json = false;
  int jobs = 0;
};

// Renders the scene again from each camera to get the depth maps that decide which texels are
// visible, then reads the layout, the optional labels and the photos from disk and passes
// everything to CompareLayout.
int RunCompare(const CompareArgs& a) {
  SceneNode root("Scene Root");
  RenderScene scene;
  std::string error;
  if (!Load(a.scene, root, &scene, &error)) return Fail(error);
  std::vector<PhotoCameraSpec> cameras;
  if (!ReadCameraSpecs(a.cameras, &cameras, &error)) return Fail(error);
  ImageData layout;
  if (!ReadImageFile(a.layout, &layout, &error)) return Fail(error);
  // Sized before the threads start, so each one fills its own element and the vector never
  // reallocates under them.
  std::vector<RenderedPhoto> depths(cameras.size());
  ForEach(static_cast<int>(cameras.size()), a.jobs > 0 ? a.jobs : std::min(8, PassThreadCount()), [&](int i) {
    const PhotoCameraSpec& c = cameras[static_cast<std::size_t>(i)];
    // The gain is 1 because it scales only colours; the depth map does not depend on it.
    RenderPhoto(scene, c.intrinsics, c.pose, 1, &depths[static_cast<std::size_t>(i)]);
  });
  ImageData labels;
  if (!a.labels.empty() && !ReadImageFile(a.labels, &labels, &error)) return Fail(error);
  // The photos themselves, for the best-angle baseline.
  std::vector<ImageData> photos(cameras.size());
  const std::vector<std::string> folders = PhotoFolders(a.cameras, "");
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    std::vector<std::string> tried;
    const std::string path = FindPhoto(cameras[i].image, cameras[i], folders, &tried);
    if (path.empty()) return Fail("photo \"" + cameras[i].image + "\" not found");
    if (!ReadImageFile(path, &photos[i], &error)) return Fail(error);
  }
  const LayoutComparison r =
      CompareLayout(scene, cameras, depths, layout, a.labels.empty() ? nullptr : &labels, &photos);
  // The shares are percentages with a guard against dividing by zero. With 2000 texels covered,
  // 1500 seen and 1470 filled, they are 75 % seen and 98 % filled: the second is taken of the seen
  // texels, not of the covered ones.
  const double seenShare = r.covered ? 100.0 * r.seen / r.covered : 0;
  const double filledShare = r.seen ? 100.0 * r.filled / r.seen : 0;
  // The seam figures appear only in the JSON, and the share of seen texels only in the text line.
  if (a.json)
    std::printf("{\"covered\": %lld, \"seen\": %lld, \"filled\": %lld, \"filledPercent\": %.3f, \"psnr\": %.3f, "
                "\"exposure\": %.4f, \"psnrExposureFitted\": %.3f, \"seamPairs\": %lld, \"seamStepTexture\": %.3f, "
                "\"seamStepImage\": %.3f, \"psnrBestAngle\": %.3f, \"seamStepBestAngle\": %.3f}\n",
                r.covered, r.seen, r.filled, filledShare, r.psnr, r.exposure, r.psnrExposureFitted, r.seamPairs,
                r.seamStepTexture, r.seamStepImage, r.psnrBestAngle, r.seamStepBestAngle);
  else
    std::printf("texels covered %lld, seen %lld (%.2f %%), filled %lld (%.3f %% of seen), PSNR %.2f dB "
                "(%.2f dB with the exposure fitted, x %.4f); each texel from its best-angle camera: %.2f dB\n",
                r.covered, r.seen, seenShare, r.filled, filledShare, r.psnr, r.psnrExposureFitted, r.exposure,
                r.psnrBestAngle);
  return 0;
}

// A texture with detail at every scale down to about 16 texels: a few sine octaves per
// channel, soft discs and a thin grid, smooth enough that bilinear resampling keeps it.
int RunTexture(const std::string& out, int size, unsigned seed) {
  if (size < 4 || size > 16384) return Fail("--size: 4 to 16384");
  std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(size) * size);
  // Eight phases per channel: the first four shift the sines of the octaves, the last four the
  // cosines. The highest index used is 2 · 8 + 4 + 3 = 23.
  const std::vector<double> phase = Gains(24, 0, 2 * M_PI, seed);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      double c[3];
      for (int ch = 0; ch < 3; ++ch) {
        double s = 0.5;
        for (int o = 0; o < 4; ++o) {
          // Each octave doubles the frequency, and each channel has its own factor so that the
          // colours do not move together: channel 0 has 2, 4, 8 and 16 cycles across the image,
          // channel 2 has 3.2 to 25.6.
          const double f = 2.0 * (1 << o) * (1 + ch * 0.3);
          // The amplitudes 0.18, 0.09, 0.06 and 0.045 add up to 0.375, so s stays between 0.125
          // and 0.875 and the waves are not clipped.
          s += 0.18 / (o + 1) * std::sin(2 * M_PI * f * u + phase[static_cast<std::size_t>(ch * 8 + o)]) *
               std::cos(2 * M_PI * f * v * 0.8 + phase[static_cast<std::size_t>(ch * 8 + 4 + o)]);
        }
        c[ch] = s;
      }
      // A soft grid every 1/8 (a line about size/128 wide, smoothed so bilinear keeps it).
      const double gx = std::fabs(std::remainder(u * 8, 1.0)), gy = std::fabs(std::remainder(v * 8, 1.0));
      // The distance to the nearest grid line, in pixels, through a Gaussian that falls to 1/e at
      // 3 pixels. At size 512 the lines are 64 pixels apart; 3 pixels off a line the value is
      // about 0.37, which darkens the colour to about 0.82 of itself.
      const double line = std::exp(-std::pow(std::min(gx, gy) * size / 8 / 3.0, 2));
      for (double& ch : c) ch = std::clamp(ch * (1 - 0.5 * line), 0.0, 1.0);
      // Rounds to an 8-bit level and multiplies by 257, which repeats the byte in both halves of
      // the 16-bit value: 128 becomes 0x8080 and 255 becomes 0xFFFF.
      pixels[static_cast<std::size_t>(y) * size + x] = {static_cast<WORD>(std::lround(c[0] * 255) * 257),
                                                        static_cast<WORD>(std::lround(c[1] * 255) * 257),
                                                        static_cast<WORD>(std::lround(c[2] * 255) * 257), 0xFFFF};
    }
  std::string error;
  if (!WritePng8(out, pixels.data(), size, size, false, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"maploom-photo-render: unlit photos of a textured scene from calibrated cameras, for tests and benchmarks"};
  // Parsing fails without a subcommand, which is why the last return of main can take texture for
  // granted.
  app.require_subcommand(1);

  // The options are bound to these fields by reference, so the struct has to outlive the parsing,
  // and a field whose option is not given keeps its initial value.
  RenderArgs r;
  CLI::App* render = app.add_subcommand("render", "Photos of the scene from K cameras around it, with their COLMAP model");
  render->add_option("scene", r.scene.path, "Model file or Maploom scene file")->required();
  render->add_option("-o,--output", r.out, "Folder to write images/, sparse/, cameras.json and gains.txt into")->required();
  render->add_option("--node", r.scene.node, "The node whose layout is checked (default: the only geometric node)");
  render->add_option("--cameras", r.options.count, "How many cameras around the scene (default 12)");
  render->add_option("--rig", r.rig, "Render the cameras of this COLMAP model or cameras JSON instead");
  render->add_option("--size", r.size, "Photo size WIDTHxHEIGHT (default 640x480)");
  render->add_option("--fov", r.options.fovDegrees, "Horizontal field of view in degrees (default 50)");
  render->add_option("--distance", r.options.distance, "Camera distance as a multiple of the one that fits (default 1.15)");
  render->add_flag("--ortho", r.options.orthographic, "Orthographic cameras (no COLMAP model is written)");
  render->add_option("--distortion", r.distortion, "Lens distortion k1,k2,p1,p2 (OPENCV)");
  render->add_option("--gains", r.gains, "A gain per photo between LOW,HIGH, evenly in log(gain) (deterministic for --seed)");
  render->add_option("--seed", r.seed, "Seed of the gains (default 1)");
  // RunRender relies on this check: it treats every value other than 16 as 8 bits.
  render->add_option("--bits", r.bits, "8 or 16 bits per channel (default 8)")->check(CLI::IsMember({8, 16}));
  render->add_flag("--mask-files", r.maskFiles, "Opaque photos with a separate NAME_mask.png each, in place of alpha");
  render->add_option("--channel", r.scene.channel, "Map channel of the layout (default 1)");
  render->add_option("-j,--jobs", r.jobs, "Photos rendered at once (default: the cores, at most 8)");

  CompareArgs c;
  CLI::App* compare = app.add_subcommand("compare", "Compare a layout made from the photos with the node's texture");
  compare->add_option("scene", c.scene.path, "Model file or Maploom scene file")->required();
  compare->add_option("--cameras", c.cameras, "The cameras (COLMAP model folder or cameras JSON)")->required();
  compare->add_option("--layout", c.layout, "The layout image to check")->required();
  compare->add_option("--node", c.scene.node, "The node whose layout it is (default: the only geometric node)");
  compare->add_option("--channel", c.scene.channel, "Map channel of the layout (default 1)");
  compare->add_option("--labels", c.labels, "The label image of the same render: the seam steps across its seams");
  compare->add_flag("--json", c.json, "Print the figures as JSON");
  compare->add_option("-j,--jobs", c.jobs, "Depth maps rendered at once");

  std::string textureOut;
  int textureSize = 512;
  unsigned textureSeed = 1;
  CLI::App* texture = app.add_subcommand("texture", "Write a smooth, detailed test texture");
  texture->add_option("-o,--output", textureOut, "PNG file to write")->required();
  texture->add_option("--size", textureSize, "Side in pixels (default 512)");
  texture->add_option("--seed", textureSeed, "Seed of the pattern (default 1)");

  // The macro returns from main by itself on a parse error or a help request, so the lines below
  // run only with complete arguments.
  CLI11_PARSE(app, argc, argv);
  if (*render) return RunRender(r);
  if (*compare) return RunCompare(c);
  return RunTexture(textureOut, textureSize, textureSeed);
}
