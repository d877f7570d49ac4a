// The command line's options for texture images: --texture-dir DIR (repeatable) and
// --confine. Header-only, for main.cpp, which alone links the option parser.
#pragma once

#include <CLI/CLI.hpp>

#include "standalone/cli/render_options.h"

namespace standalone {

inline void AddTextureOptions(CLI::App* command, RenderOptions& options) {
  command
      ->add_option("--texture-dir", options.textureDirs,
                   "Folder where texture images are also looked for, after the model's own folder (repeatable)")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""))
      ->take_all()
      ->allow_extra_args(false);
  command->add_flag("--confine", options.confine,
                    "Read texture images only below the scene file's folder and the --texture-dir folders");
}

}  // namespace standalone
