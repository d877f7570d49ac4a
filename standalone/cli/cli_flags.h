// Flags shared by the command line's option tables (render's own and the Extras page's).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "standalone/cli/render_options.h"

namespace standalone {

// A flag pair --name / --no-name that sets an optional switch only when given.
inline void AddSwitch(CLI::App* app, const std::string& name, std::optional<bool>& target, const std::string& onHelp,
                      const std::string& offHelp) {
  app->add_flag_callback("--" + name, [&target] { target = true; }, onHelp);
  app->add_flag_callback("--no-" + name, [&target] { target = false; }, offHelp);
}

// A whole number in decimal digits within minimum..maximum; anything else (empty, octal or
// hex prefixes, fractions, out of range) is refused with the real limits. `names` as CLI11
// takes them ("-j,--jobs"); the last one names the flag in the message.
template <typename T>
CLI::Option* AddNumber(CLI::App* app, const std::string& names, T& target, long long minimum, long long maximum,
                       const std::string& help) {
  const std::string flag = names.substr(names.rfind(',') + 1);
  return app
      ->add_option_function<std::string>(
          names,
          [&target, flag, minimum, maximum](const std::string& text) {
            const std::optional<long long> value = ParseDecimal(text, minimum, maximum);
            if (!value)
              throw CLI::ValidationError(flag + ": \"" + text + "\" is not a whole number from " +
                                         std::to_string(minimum) + " to " + std::to_string(maximum));
            target = static_cast<int>(*value);
          },
          help)
      ->type_name("N");
}

}  // namespace standalone
