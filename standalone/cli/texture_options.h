// The command line's options for texture images: --texture-dir DIR (repeatable) and
// --confine. Header-only, for main.cpp, which alone links the option parser.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "standalone/cli/render_options.h"

namespace standalone {

inline void AddTextureOptions(CLI::App* command, std::vector<std::string>& textureDirs, bool& confine) {
  command
      ->add_option("--texture-dir", textureDirs,
                   "Folder where texture images are also looked for, after the model's own folder (repeatable)")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""))
      ->take_all()
      ->allow_extra_args(false);
  command->add_flag("--confine", confine,
                    "Read texture images only below the scene file's folder and the --texture-dir folders");
}

inline void AddTextureOptions(CLI::App* command, RenderOptions& options) {
  AddTextureOptions(command, options.textureDirs, options.confine);
}

}  // namespace standalone
