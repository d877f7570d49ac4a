// What `maploom render` was asked for. Every panel setting is optional: unset ones keep the
// panel's own state (the defaults of a freshly loaded module).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/win.h"
#include "standalone/cli/camera_options.h"
#include "standalone/cli/extras_options.h"
#include "standalone/imageio/image_file.h"
#include "standalone/isolation/scene_options.h"

namespace standalone {

// Exit statuses of maploom, documented in the README.
constexpr int kExitWritten = 0;  // every image written
constexpr int kExitFailed = 1;   // the render or the write failed
constexpr int kExitUsage = 2;    // bad usage: unknown option, bad value
constexpr int kExitStrict = 3;   // a warning under --strict: nothing written

// The worse of two exit statuses: a failure outweighs a warning under --strict, bad usage
// outweighs both.
int WorseExit(int a, int b);

enum class TileMode { None, Udim };

// The panel's settings in a freshly loaded module: what an option not given leaves, and
// what the help says is the default.
struct PanelColor {
  COLORREF value;    // packed 0x00BBGGRR, as the swatch holds it
  const char* name;  // for the help
};
struct PanelSettings {
  int width = 640, height = 480, channel = 1, matId = 1;
  bool useMatId = false, drawAllEdges = false, markOpenEdges = true, tickMarks = false, textureMapTriangles = true,
       overlayWireframe = false, splineBlending = false;
  PanelColor background{0x000000, "black"}, line{0xFFFFFF, "white"}, tick{0x0000FF, "red"},
      openEdge{0x00FF00, "green"};
};
inline constexpr PanelSettings kPanelDefaults{};

struct RenderOptions {
  std::vector<std::string> scenePaths;  // every scene named; one process renders one of them
  std::string scenePath;                // the scene this process renders
  // The image to write; "-" is standard output. May hold the fields {stem} (the scene
  // file's name without extension), {node} (the drawn node) and {udim} (the tile number).
  std::string outputPath;
  std::string format;                   // --format; empty: from the output's extension
  std::vector<std::string> nodeNames;   // empty: the only geometric node
  bool allNodes = false;                // every geometric node, merged into one layout

  std::optional<int> width, height, channel, matId;
  std::optional<bool> useMatId, drawAllEdges, markOpenEdges, tickMarks, textureMapTriangles,
      overlayWireframe, splineBlending;
  std::optional<COLORREF> background, lineColor, tickColor, openEdgeColor;
  ExtrasOptions extras;  // the Extras page's controls
  CameraOptions cameras;  // calibrated cameras whose photos are projected into the layout
  // Set by the render itself when its cameras carry photos: the bake is the camera
  // projection, whatever the material.
  bool projectFromCameras = false;

  // --texture FILE: one image for the node's texture, whatever its material says; "" none.
  std::string textureImage;
  // --texture-map OLD=NEW: an image the model names (OLD) read from NEW instead.
  std::vector<std::pair<std::string, std::string>> textureMap;

  TileMode tiles = TileMode::None;
  bool strict = false;  // every warning fails the render (exit 3, nothing written)
  bool yes = false;     // answer the spline time warning with OK
  bool quiet = false;   // nothing but errors on standard error
  WriteOptions write;   // --png-level, --jpeg-quality: the image writers' options
  int jobs = 1;         // parallel processes for several scene files
  int batchIndex = -1;  // inside a batch: the one scene of scenePaths this process renders

  SceneOptions scene;            // texture folders, --confine, import limits, --module
  bool importInProcess = false;  // the scene loaded in this process (the fuzz targets; no limits)
  // Once every image is committed and every message printed, the process ends at once with
  // the exit status (standard streams flushed), leaving the scene, the images and the
  // module to the system instead of releasing them piece by piece. Only for maploom's own
  // process, and not where leak checks read the teardown (see kLeavesWithoutTeardown).
  bool exitWhenWritten = false;
};

// Whether this build may end the process without its teardown: not under AddressSanitizer
// (or LeakSanitizer), whose leak check at exit expects everything released.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeavesWithoutTeardown = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
inline constexpr bool kLeavesWithoutTeardown = false;
#else
inline constexpr bool kLeavesWithoutTeardown = true;
#endif
#else
inline constexpr bool kLeavesWithoutTeardown = true;
#endif

// Parses "#RRGGBB", "RRGGBB" or "r,g,b" (0-255 each) into a packed 0x00BBGGRR colour.
std::optional<COLORREF> ParseColor(const std::string& text);

// Parses a whole number written in decimal digits only (an optional leading '-'), within
// minimum..maximum. Empty text, other signs, spaces, octal or hex prefixes, fractions and
// out-of-range values answer nullopt.
std::optional<long long> ParseDecimal(const std::string& text, long long minimum, long long maximum);

// Fills the fields of an output pattern: "{stem}", "{node}" and "{udim}" are replaced by the
// given values (a field whose value is empty stays as written). Values are made plain file
// names: slashes and control characters (a newline) become '_', and a value of dots only
// ("..") becomes underscores.
std::string ExpandOutputPattern(const std::string& pattern, const std::string& stem, const std::string& node,
                                const std::string& udim);

// The format of the output: --format, else -o's extension; "-" defaults to PNG. "" when
// neither names a format.
std::string OutputFormat(const RenderOptions& options);

// Whether the pattern holds the field, e.g. HasField(pattern, "udim").
bool HasField(const std::string& pattern, const std::string& field);

}  // namespace standalone
