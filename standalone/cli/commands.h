// The subcommands of maploom; each answers the process exit status.
#pragma once

#include <string>

#include "standalone/cli/render_options.h"

namespace standalone {

int RunRender(const RenderOptions& options);
int RunInfo(const std::string& scenePath);

}  // namespace standalone
