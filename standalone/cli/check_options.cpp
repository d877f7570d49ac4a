// The options of `maploom check`, registered like render's, sharing its scene options.
#include "standalone/cli/check_options.h"

#include <CLI/CLI.hpp>

#include "standalone/cli/cli_flags.h"
#include "standalone/imageio/image_file.h"
#include "standalone/isolation/scene_option_flags.h"

namespace standalone {

// Binds each option to a field of o by reference, so parsing fills o after this function has
// returned and o must outlive the app. Options not given keep the defaults of CheckOptions. Rules
// that span several options are left to PlanCheck.
CLI::App* AddCheckCommand(CLI::App& app, CheckOptions& o) {
  CLI::App* check = app.add_subcommand(
      "check",
      "Check a layout for pipelines: flipped, overlapping and outside faces, islands, texel density, padding at "
      "mip levels. Exit status: 0 nothing found, 3 a --fail-on check found something, 1 a file could not be "
      "checked, 2 bad usage");
  check->add_option("scene", o.scenePaths, "Model files or Maploom scene files (.json); several run as a batch")
      ->required();
  check->add_flag("--json", o.json, "One JSON object per scene file (docs/check-report.schema.json)");
  // One value per flag: in "--node A b.obj" only A becomes a node name, and b.obj remains a scene
  // file.
  check->add_option("--node", o.nodeNames, "Node to check; repeat for several (default: every geometric node)")
      ->allow_extra_args(false)
      ->type_name("NAME");
  // The three sizes stay unset unless given, which lets PlanCheck refuse --size together with
  // --width or --height before it falls back to 1024.
  AddNumber(check, "--size", o.size, 1, kMaxImageSide, "Texture width and height in texels (default 1024)");
  AddNumber(check, "--width", o.width, 1, kMaxImageSide, "Texture width in texels (default 1024)");
  AddNumber(check, "--height", o.height, 1, kMaxImageSide, "Texture height in texels (default 1024)");
  AddNumber(check, "--channel", o.channel, 0, 99, "Map channel of the layout, 0-99 (default 1)");
  check->add_option("--fail-on", o.failOn,
                    "Exit 3 when one of these checks finds something: flipped, overlap, outside, udim-border, "
                    "padding, density, zero-area, or all (comma separated)")
      ->type_name("LIST");
  check
      ->add_option_function<double>(
          "--min-padding",
          [&o](double texels) {
            // Written as a negated test so that NaN, which fails every comparison, is refused
            // along with 0 and negatives; 0.5 passes.
            if (!(texels > 0 && texels <= kMaxImageSide))
              throw CLI::ValidationError("--min-padding: expected a number of texels above 0");
            o.minPadding = texels;
          },
          "List island pairs closer than this many texels at full size (needed by --fail-on padding)")
      ->type_name("TEXELS");
  // Kept as text here; PlanCheck parses the range and reports a malformed one as bad usage.
  check->add_option("--density", o.density,
                    "List islands whose texel density (texels per world unit) lies outside MIN:MAX (needed by "
                    "--fail-on density)")
      ->type_name("MIN:MAX");
  check->add_option_function<std::string>(
           "--tiles",
           [&o](const std::string& mode) {
             if (mode != "udim") throw CLI::ValidationError("--tiles: \"" + mode + "\" is not a tile mode: expected udim");
             o.udimTiles = true;
           },
           "udim: gaps and mip levels in each UDIM tile on its own, and faces across tile borders counted")
      ->type_name("MODE");
  check->add_option("--image", o.imagePath,
                    "Also write the check fill of the same analysis to this image file. Fields: {stem}, {node}")
      ->type_name("OUT");
  check->add_flag("-q,--quiet", o.quiet, "Print nothing but errors and the report");
  AddNumber(check, "-j,--jobs", o.jobs, 1, 256, "Scene files checked at once, in parallel processes (default 1)");
  // The empty group hides this option from the help. An index of 0 or more makes RunCheck check
  // just that scene instead of starting a batch: with three scenes, 2 picks the last and PlanCheck
  // refuses 3.
  AddNumber(check, "--batch-index", o.batchIndex, 0, 1 << 30, "")->group("");
  // CheckScene loads the plug-in module, so the module option is needed too.
  AddSceneOptions(check, o.scene, LoadsModule::Yes);
  return check;
}

}  // namespace standalone
