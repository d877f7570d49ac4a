// maploom: the command line of the standalone host.
//
//   maploom render SCENE -o OUT [options]   draw a node's texture layout into an image file
//   maploom info SCENE                      what a scene holds: nodes, channels, materials
#include <CLI/CLI.hpp>

#include <cstdio>

#include "standalone/cli/commands.h"
#include "standalone/cli/render_options.h"

namespace {

// A flag pair --name / --no-name that sets an optional switch only when given.
void AddSwitch(CLI::App* app, const std::string& name, std::optional<bool>& target, const std::string& onHelp,
               const std::string& offHelp) {
  app->add_flag_callback("--" + name, [&target] { target = true; }, onHelp);
  app->add_flag_callback("--no-" + name, [&target] { target = false; }, offHelp);
}

void AddColor(CLI::App* app, const std::string& name, std::optional<COLORREF>& target, const std::string& help) {
  app->add_option_function<std::string>(
         "--" + name,
         [&target, name](const std::string& text) {
           target = standalone::ParseColor(text);
           if (!target) throw CLI::ValidationError("--" + name, "expected #RRGGBB or r,g,b with 0-255 each");
         },
         help + " (#RRGGBB or r,g,b)")
      ->type_name("COLOR");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Maploom: draws a mesh's texture layout (UV wireframe, tick marks, baked textures) into an image."};
  app.require_subcommand(1);

  standalone::RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand("render", "Draw a node's texture layout into an image file");
  renderCommand->add_option("scene", render.scenePath, "Model file or Maploom scene file (.json)")->required();
  renderCommand->add_option("-o,--output", render.outputPath,
                            "Image file to write: .png, .tif/.tiff, .exr, .tga, .jpg or .bmp")
      ->required();
  renderCommand->add_option("--node", render.nodeName, "Node to draw (default: the only geometric node)");
  renderCommand->add_option("--width", render.width, "Image width in pixels (default 640)");
  renderCommand->add_option("--height", render.height, "Image height in pixels (default 480)");
  renderCommand->add_option("--channel", render.channel, "Map channel of the layout, 0-99 (default 1)");
  renderCommand->add_option("--mat-id", render.matId, "Material ID that --use-mat-id keeps (default 1)");
  AddSwitch(renderCommand, "use-mat-id", render.useMatId, "Draw only edges and ticks of faces with --mat-id",
            "Draw every face's edges and ticks (default)");
  AddSwitch(renderCommand, "all-edges", render.drawAllEdges, "Draw invisible edges too",
            "Draw visible edges only (default)");
  AddSwitch(renderCommand, "open-edges", render.markOpenEdges, "Draw open edges in their own colour (default)",
            "Draw open edges in the line colour");
  AddSwitch(renderCommand, "ticks", render.tickMarks, "Draw tick marks at selected vertices",
            "No tick marks (default)");
  AddSwitch(renderCommand, "texture", render.textureMapTriangles,
            "Fill faces with the material's textures (default)", "Draw the wireframe only");
  AddSwitch(renderCommand, "overlay-wireframe", render.overlayWireframe, "Draw the wireframe over the textures",
            "No wireframe over the textures (default)");
  AddSwitch(renderCommand, "spline", render.splineBlending,
            "Blend the projection textures across their seams (multiresolution spline; implies --yes)",
            "Hard seams between projections (default)");
  AddColor(renderCommand, "background", render.background, "Background colour (default black)");
  AddColor(renderCommand, "line-color", render.lineColor, "Line colour (default white)");
  AddColor(renderCommand, "tick-color", render.tickColor, "Tick colour (default red)");
  AddColor(renderCommand, "open-edge-color", render.openEdgeColor, "Open edge colour (default green)");
  renderCommand->add_flag("-y,--yes", render.yes, "Answer the spline time warning with OK");
  renderCommand->add_flag("-q,--quiet", render.quiet, "No progress output");
  renderCommand->add_option("--png-level", render.pngLevel, "PNG compression level 0-9 (default 1, fast)")
      ->check(CLI::Range(0, 9));
  renderCommand->add_option("--module", render.modulePath, "Plug-in module (default: MAPLOOM.dlu beside maploom)");

  std::string infoScene;
  CLI::App* infoCommand = app.add_subcommand("info", "Show what a scene holds: nodes, map channels, materials");
  infoCommand->add_option("scene", infoScene, "Model file or Maploom scene file (.json)")->required();

  CLI11_PARSE(app, argc, argv);

  if (*renderCommand) return standalone::RunRender(render);
  return standalone::RunInfo(infoScene);
}
