// The options of `maploom render` and `maploom info`: what each sets, its limits and its
// help, the defaults taken from where they are defined.
#include <CLI/CLI.hpp>

#include "standalone/cli/cli_flags.h"
#include "standalone/cli/command_flags.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/render_checks.h"
#include "standalone/imageio/image_format_table.h"
#include "standalone/isolation/scene_option_flags.h"

namespace standalone {
namespace {

std::string Default(int value) { return " (default " + std::to_string(value) + ")"; }
// Switch help calls this with the default for the on text and its negation for the off text, so
// exactly one of the two is marked. With drawAllEdges false, "Draw visible edges only" gets the
// mark.
std::string OnByDefault(bool on) { return on ? " (default)" : ""; }

// The callback runs when the command line is parsed, after this function has returned. It
// therefore holds its own copy of name but a reference to target, which must still exist at that
// point.
void AddColor(CLI::App* app, const std::string& name, std::optional<COLORREF>& target, const std::string& help) {
  app->add_option_function<std::string>(
         "--" + name,
         [&target, name](const std::string& text) {
           // ParseColor packs red into the lowest byte: "#FF8000" and "255,128,0" both become
           // 0x0080FF. Text it cannot read leaves target empty, and the throw below turns that
           // into a parse error.
           target = ParseColor(text);
           if (!target)
             throw CLI::ValidationError("--" + name + ": \"" + text +
                                        "\" is not a colour: expected #RRGGBB or r,g,b with 0-255 each");
         },
         help + " (#RRGGBB or r,g,b)")
      ->type_name("COLOR");
}

// What to draw and where to write it.
void AddOutputFlags(CLI::App* render, RenderOptions& o) {
  // Fills scenePaths, the list of all scenes. The single scenePath beside it is set later by
  // RunRender.
  render->add_option("scene", o.scenePaths, "Model files or Maploom scene files (.json); several render as a batch")
      ->required();
  render
      ->add_option("-o,--output", o.outputPath,
                   "Image file to write: " + ImageFormatExtensions() +
                       "; '-' for standard output. Fields: {stem} (the scene file's name), {node}, {udim}")
      ->required();
  render->add_option("--format", o.format,
                     "Image format, whatever the extension: " + ImageFormatNames() + " (with -o -: default png)");
  // A list option would otherwise go on taking the words after it. Refusing extra arguments gives
  // each --node one name, so in "--node Body car.obj" the file is still read as a scene.
  render
      ->add_option("--node", o.nodeNames,
                   "Node to draw; repeat to merge several into one layout (default: the only geometric node)")
      ->allow_extra_args(false)
      ->type_name("NAME");
  render->add_flag("--all-nodes", o.allNodes, "Merge every geometric node into one layout");
  render
      ->add_option_function<std::string>(
          "--tiles",
          [&o](const std::string& mode) {
            // Any word but the exact lower-case udim is refused during parsing. Without the
            // option, tiles stays TileMode::None.
            if (mode != "udim") throw CLI::ValidationError("--tiles: \"" + mode + "\" is not a tile mode: expected udim");
            o.tiles = TileMode::Udim;
          },
          "udim: one image per occupied UDIM tile (1001 + u + 10 v), -o must hold {udim}")
      ->type_name("MODE");
  // A default-constructed copy read only for the help text, so the help follows the defaults where
  // they are defined. The parsed values go to o.write.
  const WriteOptions writers;
  AddNumber(render, "--png-level", o.write.pngCompressionLevel, 0, 9,
            "PNG compression level 0-9 (default " + std::to_string(writers.pngCompressionLevel) + ", fast)");
  AddNumber(render, "--jpeg-quality", o.write.jpegQuality, 1, 100,
            "JPEG quality 1-100" + Default(writers.jpegQuality));
}

// The panel's controls.
void AddPanelFlags(CLI::App* render, RenderOptions& o) {
  // The panel's defaults are used here for help text only and are not stored in o. An option that
  // is not given stays an empty optional, so later code can tell "not given" from a value equal to
  // the default.
  const PanelSettings& d = kPanelDefaults;
  // The command line's defaults differ from the panel's here (render_checks.h); --as-written keeps the panel's.
  const std::string asWritten = " with --as-written)";
  // asWritten ends with the parenthesis that this help text opens, so the end reads "the panel's
  // 640 with --as-written)". The height below is built the same way.
  AddNumber(render, "--width", o.width, 0, kMaxImageSide,
            "Image width in pixels (default: the node's texture's, else " + std::to_string(kTemplateSide) +
                "; the panel's " + std::to_string(d.width) + asWritten);
  AddNumber(render, "--height", o.height, 0, kMaxImageSide,
            "Image height in pixels (default: the node's texture's, else " + std::to_string(kTemplateSide) +
                "; the panel's " + std::to_string(d.height) + asWritten);
  AddNumber(render, "--channel", o.channel, 0, 99, "Map channel of the layout, 0-99" + Default(d.channel));
  // The number alone does not limit the drawing: useMatId is a setting of its own, set by the
  // switch below.
  AddNumber(render, "--mat-id", o.matId, 0, 10000, "Material ID that --use-mat-id keeps, 0-10000" + Default(d.matId));
  // The switch name is given without dashes, unlike the names passed to AddNumber. The defaults
  // are worded by hand because they depend on whether textures are drawn, which a fixed default
  // mark could not say.
  AddSwitch(render, "use-mat-id", o.useMatId, "Draw only edges and ticks of faces with --mat-id",
            "Draw every face's edges and ticks (default with --no-texture; while textures are drawn, Use Mat ID "
            "stays on)");
  AddSwitch(render, "all-edges", o.drawAllEdges, "Draw invisible edges too" + OnByDefault(d.drawAllEdges),
            "Draw visible edges only" + OnByDefault(!d.drawAllEdges));
  AddSwitch(render, "open-edges", o.markOpenEdges,
            "Draw open edges in their own colour" + OnByDefault(d.markOpenEdges),
            "Draw open edges in the line colour" + OnByDefault(!d.markOpenEdges));
  AddSwitch(render, "ticks", o.tickMarks, "Draw tick marks at selected vertices" + OnByDefault(d.tickMarks),
            "No tick marks" + OnByDefault(!d.tickMarks));
  AddSwitch(render, "texture", o.textureMapTriangles,
            "Fill faces with the material's textures" + OnByDefault(d.textureMapTriangles),
            "Draw the wireframe only" + OnByDefault(!d.textureMapTriangles));
  // A plain string instead of an optional: empty means no replacement image was named.
  render->add_option("--texture-image", o.textureImage,
                     "One image for the node's texture, whatever its material names (also written --texture FILE)")
      ->type_name("FILE");
  render
      ->add_option_function<std::string>(
          "--texture-map",
          [&o](const std::string& text) {
            // Splits at the first equals sign, so NEW may contain one but OLD may not:
            // "a.png=b=c.png" reads a.png from b=c.png.
            const std::size_t eq = text.find('=');
            // Both sides must be non-empty: "a.png", "=b.png" and "a.png=" are all refused.
            if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
              throw CLI::ValidationError("--texture-map", "expected OLD=NEW, an image the model names and the file to read");
            // Pairs are appended as given. Nothing here looks for an OLD named twice or checks
            // that NEW exists.
            o.textureMap.emplace_back(text.substr(0, eq), text.substr(eq + 1));
          },
          "Read an image the model names (OLD: its path or file name) from NEW instead (repeatable)")
      ->type_name("OLD=NEW")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The default is written out instead of taken from kPanelDefaults, because the command line
  // turns the overlay on while the panel's default is off.
  AddSwitch(render, "overlay-wireframe", o.overlayWireframe,
            "Draw the wireframe over the textures (default; the panel's default, off, with --as-written)",
            "No wireframe over the textures");
  AddSwitch(render, "spline", o.splineBlending,
            "Blend the projection textures across their seams (multiresolution spline; implies --yes)",
            "Hard seams between projections" + OnByDefault(!d.splineBlending));
  // The help shows the colour's name from the panel's defaults, while the option itself accepts
  // only the number forms ParseColor reads, not names such as "black".
  AddColor(render, "background", o.background, "Background colour (default " + std::string(d.background.name) + ")");
  AddColor(render, "line-color", o.lineColor, "Line colour (default " + std::string(d.line.name) + ")");
  AddColor(render, "tick-color", o.tickColor, "Tick colour (default " + std::string(d.tick.name) + ")");
  AddColor(render, "open-edge-color", o.openEdgeColor,
           "Open edge colour (default " + std::string(d.openEdge.name) + ")");
}

// How the command runs.
void AddRunFlags(CLI::App* render, RenderOptions& o) {
  render->add_flag("--strict", o.strict, "Treat every warning as a failure: exit 3 and write nothing");
  render->add_flag("-y,--yes", o.yes, "Answer the spline time warning with OK");
  render->add_flag("-q,--quiet", o.quiet, "Print nothing but errors");
  // The default comes from a fresh RenderOptions, since jobs has no counterpart among the panel's
  // settings.
  AddNumber(render, "-j,--jobs", o.jobs, 1, 256,
            "Scene files rendered at once, in parallel processes" + Default(RenderOptions{}.jobs));
  // Inside a batch: the one scene this process renders (the batch runs maploom per file).
  AddNumber(render, "--batch-index", o.batchIndex, 0, 1 << 30, "")->group("");
}

}  // namespace

// Only declares the options; the values arrive when app is parsed. The options are bound to render
// by reference, so it must stay alive and in place until then. The returned subcommand belongs to
// app and must not be deleted by the caller.
CLI::App* AddRenderCommand(CLI::App& app, RenderOptions& render) {
  CLI::App* command = app.add_subcommand("render", "Draw a node's texture layout into an image file");
  AddOutputFlags(command, render);
  AddPanelFlags(command, render);
  AddRunFlags(command, render);
  AddSceneOptions(command, render.scene, LoadsModule::Yes);
  AddExtrasOptions(command, render.extras);
  AddCameraOptions(command, render.cameras);
  return command;
}

// Binds info by reference in the same way, so it too must outlive the parsing. Unlike render, this
// command takes a single scene path, not a list.
CLI::App* AddInfoCommand(CLI::App& app, InfoOptions& info) {
  CLI::App* command = app.add_subcommand("info", "Show what a scene holds: nodes, map channels, materials");
  command->add_option("scene", info.scenePath, "Model file or Maploom scene file (.json)")->required();
  command->add_flag("--json", info.json, "Print the same facts as JSON");
  AddSceneOptions(command, info.scene, LoadsModule::No);
  return command;
}

}  // namespace standalone
