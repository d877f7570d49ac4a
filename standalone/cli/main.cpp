// maploom: the command line of the standalone host.
//
//   maploom render SCENE... -o OUT [options]   draw a node's texture layout into an image file
//   maploom info SCENE [--json]                what a scene holds: nodes, channels, materials
//   maploom check SCENE... [--json] [options]  a UV lint with a report and exit codes
//   maploom --version                          the version and the plug-in module's description
//
// Exit status: 0 written, 1 the render or the write failed, 2 bad usage, 3 a warning under
// --strict. Parse errors of every kind exit 2, with the nearest known name suggested for a
// mistyped subcommand or option.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "standalone/cli/check_options.h"
#include "standalone/cli/cli_flags.h"
#include "standalone/cli/commands.h"
#include "standalone/cli/render_options.h"
#include "standalone/isolation/import_limit_options.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/cli/suggest.h"
#include "standalone/cli/texture_options.h"
#include "standalone/imageio/image_file.h"
#include "standalone/studio/studio_command.h"

namespace {

using standalone::AddNumber;
using standalone::AddSwitch;

void AddColor(CLI::App* app, const std::string& name, std::optional<COLORREF>& target, const std::string& help) {
  app->add_option_function<std::string>(
         "--" + name,
         [&target, name](const std::string& text) {
           target = standalone::ParseColor(text);
           if (!target)
             throw CLI::ValidationError("--" + name + ": \"" + text +
                                        "\" is not a colour: expected #RRGGBB or r,g,b with 0-255 each");
         },
         help + " (#RRGGBB or r,g,b)")
      ->type_name("COLOR");
}

// Every long and short option name of a subcommand, with its dashes.
std::vector<std::string> OptionNames(const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app->get_options()) {
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : option->get_snames()) names.push_back("-" + s);
  }
  return names;
}

std::vector<std::string> SubcommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

int UsageError(const std::string& message, const std::string& command) {
  std::fprintf(stderr, "maploom: %s\nRun 'maploom %s--help' for the options.\n", message.c_str(),
               command.empty() ? "" : (command + " ").c_str());
  return standalone::kExitUsage;
}

// An unknown option, with the nearest known one of its subcommand.
std::string UnknownOption(const std::string& arg, const CLI::App* command) {
  const std::string name = arg.substr(0, arg.find('='));
  std::string message = "unknown option \"" + name + "\"";
  const std::string nearest = standalone::Nearest(name, OptionNames(command));
  if (!nearest.empty()) message += "; did you mean \"" + nearest + "\"?";
  return message;
}

void PrintVersion() {
  std::printf("maploom %s\n", MAPLOOM_VERSION);
  std::string description, error;
  const std::string module = standalone::DefaultModulePath();
  if (standalone::DescribeModule(module, &description, &error))
    std::printf("module %s: %s\n", module.c_str(), description.c_str());
  else
    std::printf("module: %s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The import child a caller with several threads (the studio) starts as a fresh program.
  if (argc > 1 && std::string(argv[1]) == standalone::kImportChildCommand)
    return standalone::RunImportChildCommand(argc, argv);
  standalone::SetImportChildProgram("/proc/self/exe");
  CLI::App app{"Maploom: draws a mesh's texture layout (UV wireframe, tick marks, baked textures) into an image.\n"
               "Exit status: 0 written, 1 the render or the write failed, 2 bad usage, 3 a warning under --strict."};
  app.require_subcommand(1);
  app.add_flag_callback(
      "--version",
      [] {
        PrintVersion();
        throw CLI::Success();
      },
      "Print the version and the plug-in module's description");

  standalone::RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand("render", "Draw a node's texture layout into an image file");
  renderCommand->add_option("scene", render.scenePaths,
                            "Model files or Maploom scene files (.json); several render as a batch")
      ->required();
  renderCommand->add_option("-o,--output", render.outputPath,
                            "Image file to write: .png, .tif/.tiff, .exr, .tga, .jpg, .bmp or .svg; '-' for standard "
                            "output. Fields: {stem} (the scene file's name), {node}, {udim}")
      ->required();
  renderCommand->add_option("--format", render.format,
                            "Image format, whatever the extension: png, tif, exr, tga, jpg, bmp or svg "
                            "(with -o -: default png)");
  renderCommand->add_option("--node", render.nodeNames,
                            "Node to draw; repeat to merge several into one layout (default: the only geometric node)")
      ->allow_extra_args(false)
      ->type_name("NAME");
  renderCommand->add_flag("--all-nodes", render.allNodes, "Merge every geometric node into one layout");
  AddNumber(renderCommand, "--width", render.width, 0, standalone::kMaxImageSide,
            "Image width in pixels (default 640)");
  AddNumber(renderCommand, "--height", render.height, 0, standalone::kMaxImageSide,
            "Image height in pixels (default 480)");
  AddNumber(renderCommand, "--channel", render.channel, 0, 99, "Map channel of the layout, 0-99 (default 1)");
  AddNumber(renderCommand, "--mat-id", render.matId, 0, 10000,
            "Material ID that --use-mat-id keeps, 0-10000 (default 1)");
  AddSwitch(renderCommand, "use-mat-id", render.useMatId, "Draw only edges and ticks of faces with --mat-id",
            "Draw every face's edges and ticks (default with --no-texture; while textures are drawn, Use Mat ID "
            "stays on)");
  AddSwitch(renderCommand, "all-edges", render.drawAllEdges, "Draw invisible edges too",
            "Draw visible edges only (default)");
  AddSwitch(renderCommand, "open-edges", render.markOpenEdges, "Draw open edges in their own colour (default)",
            "Draw open edges in the line colour");
  AddSwitch(renderCommand, "ticks", render.tickMarks, "Draw tick marks at selected vertices",
            "No tick marks (default)");
  AddSwitch(renderCommand, "texture", render.textureMapTriangles,
            "Fill faces with the material's textures (default)", "Draw the wireframe only");
  AddSwitch(renderCommand, "overlay-wireframe", render.overlayWireframe,
            "Draw the wireframe over the textures (ticked by itself when a texture image is missing)",
            "No wireframe over the textures (default)");
  AddSwitch(renderCommand, "spline", render.splineBlending,
            "Blend the projection textures across their seams (multiresolution spline; implies --yes)",
            "Hard seams between projections (default)");
  AddColor(renderCommand, "background", render.background, "Background colour (default black)");
  AddColor(renderCommand, "line-color", render.lineColor, "Line colour (default white)");
  AddColor(renderCommand, "tick-color", render.tickColor, "Tick colour (default red)");
  AddColor(renderCommand, "open-edge-color", render.openEdgeColor, "Open edge colour (default green)");
  renderCommand->add_option_function<std::string>(
      "--tiles",
      [&render](const std::string& mode) {
        if (mode != "udim") throw CLI::ValidationError("--tiles: \"" + mode + "\" is not a tile mode: expected udim");
        render.tiles = standalone::TileMode::Udim;
      },
      "udim: one image per occupied UDIM tile (1001 + u + 10 v), -o must hold {udim}")
      ->type_name("MODE");
  renderCommand->add_flag("--strict", render.strict,
                          "Treat every warning as a failure: exit 3 and write nothing");
  renderCommand->add_flag("-y,--yes", render.yes, "Answer the spline time warning with OK");
  renderCommand->add_flag("-q,--quiet", render.quiet, "Print nothing but errors");
  AddNumber(renderCommand, "--png-level", render.pngLevel, 0, 9, "PNG compression level 0-9 (default 1, fast)");
  AddNumber(renderCommand, "-j,--jobs", render.jobs, 1, 256,
            "Scene files rendered at once, in parallel processes (default 1)");
  renderCommand->add_option("--module", render.modulePath,
                            "Plug-in module (default: MAPLOOM.dlu beside maploom, else <prefix>/lib/maploom/)");
  // Inside a batch: the one scene this process renders (the batch runs maploom per file).
  AddNumber(renderCommand, "--batch-index", render.batchIndex, 0, 1 << 30, "")->group("");
  standalone::AddExtrasOptions(renderCommand, render.extras);
  standalone::AddTextureOptions(renderCommand, render);

  standalone::AddImportLimitOptions(renderCommand, render.importLimits);

  standalone::InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Show what a scene holds: nodes, map channels, materials");
  infoCommand->add_option("scene", info.scenePath, "Model file or Maploom scene file (.json)")->required();
  infoCommand->add_flag("--json", info.json, "Print the same facts as JSON");
  standalone::AddImportLimitOptions(infoCommand, info.importLimits);
  standalone::AddTextureOptions(infoCommand, info.textureDirs, info.confine);
  CLI::App* studioCommand = standalone::AddStudioCommand(app);
  standalone::CheckOptions check;
  CLI::App* checkCommand = standalone::AddCheckCommand(app, check);

  // A mistyped subcommand: the nearest known one.
  if (argc > 1 && argv[1][0] != '-') {
    const std::vector<std::string> commands = SubcommandNames(app);
    if (std::find(commands.begin(), commands.end(), argv[1]) == commands.end()) {
      std::string message = std::string("unknown command \"") + argv[1] + "\"";
      const std::string nearest = standalone::Nearest(argv[1], commands);
      if (!nearest.empty()) message += "; did you mean \"" + nearest + "\"?";
      return UsageError(message, "");
    }
  }

  // A mistyped option before any subcommand (--versoin) would only be told "a subcommand is
  // required": name it instead.
  if (argc > 1 && argv[1][0] == '-') {
    const std::vector<std::string> known = OptionNames(&app);
    const std::string name = std::string(argv[1]).substr(0, std::string(argv[1]).find('='));
    if (std::find(known.begin(), known.end(), name) == known.end()) return UsageError(UnknownOption(name, &app), "");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::Success&) {
    return standalone::kExitWritten;
  } catch (const CLI::ParseError& e) {
    // The subcommand that was being parsed, for its option names and its help hint.
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : {renderCommand, infoCommand, checkCommand})
      if (sub->parsed()) command = sub;
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
      for (const std::string& arg : app.remaining(true))
        if (arg.size() > 1 && arg[0] == '-' && arg != "-")
          return UsageError(UnknownOption(arg, command ? command : &app), command ? command->get_name() : "");
    }
    std::string message = e.what();
    if (message.empty()) message = "the command line could not be read";
    return UsageError(message, command ? command->get_name() : "");
  }

  if (*studioCommand) return standalone::RunStudioCommand();
  if (*infoCommand) return standalone::RunInfo(info);
  if (*checkCommand) return standalone::RunCheck(check, std::vector<std::string>(argv + 1, argv + argc));
  render.exitWhenWritten = standalone::kLeavesWithoutTeardown;
  return standalone::RunRender(render, std::vector<std::string>(argv + 1, argv + argc));
}
