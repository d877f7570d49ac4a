// The options of `maploom render` and `maploom info`, registered on the program's parser.
#pragma once

#include "standalone/cli/commands.h"
#include "standalone/cli/render_options.h"

namespace CLI {
class App;
}

namespace standalone {

CLI::App* AddRenderCommand(CLI::App& app, RenderOptions& render);
CLI::App* AddInfoCommand(CLI::App& app, InfoOptions& info);

}  // namespace standalone
