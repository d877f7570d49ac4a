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
#include "standalone/cli/command_flags.h"
#include "standalone/cli/commands.h"
#include "standalone/cli/suggest.h"
#include "standalone/cli/texture_override.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/huge_page_malloc.h"
#include "standalone/studio/studio_command.h"

namespace {

// Every long and short option name of a subcommand, with its dashes.
std::vector<std::string> OptionNames(const CLI::App* app) {
  // CLI11 keeps names without their dashes. They are put back here so that the list can be
  // compared with what the user typed. A positional such as "scene" has neither a long nor a short
  // name and adds nothing.
  std::vector<std::string> names;
  for (const CLI::Option* option : app->get_options()) {
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : option->get_snames()) names.push_back("-" + s);
  }
  return names;
}

// The filter that accepts everything matters: without a filter, CLI11 lists only the subcommands
// already parsed, and main() calls this before parsing, when that list is still empty.
std::vector<std::string> SubcommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

// An empty `command` gives the hint "maploom --help"; "render" gives "maploom render --help", the
// space being added together with the name. The message is passed as an argument and not as the
// format, so a % typed by the user prints as it is.
int UsageError(const std::string& message, const std::string& command) {
  std::fprintf(stderr, "maploom: %s\nRun 'maploom %s--help' for the options.\n", message.c_str(),
               command.empty() ? "" : (command + " ").c_str());
  return standalone::kExitUsage;
}

// An unknown option, with the nearest known one of its subcommand.
std::string UnknownOption(const std::string& arg, const CLI::App* command) {
  // Cuts a value off before the lookup: "--widht=32" is looked up as "--widht". Without an equals
  // sign, find() gives npos and substr() keeps the whole argument.
  const std::string name = arg.substr(0, arg.find('='));
  std::string message = "unknown option \"" + name + "\"";
  const std::string nearest = standalone::Nearest(name, OptionNames(command));
  if (!nearest.empty()) message += "; did you mean \"" + nearest + "\"?";
  return message;
}

// A module that can't be described is no failure here: its error takes the place of the
// description on standard output, and --version still ends with the status for success.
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
  standalone::RestartWithHugePageMalloc(argv);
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
  CLI::App* renderCommand = standalone::AddRenderCommand(app, render);
  standalone::InfoOptions info;
  CLI::App* infoCommand = standalone::AddInfoCommand(app, info);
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

  // `--texture FILE` names an image; plain `--texture` is the panel's switch.
  std::vector<std::string> args = standalone::TextureFileArguments(std::vector<std::string>(argv + 1, argv + argc));
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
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
  if (*checkCommand) return standalone::RunCheck(check, args);
  render.exitWhenWritten = standalone::kLeavesWithoutTeardown;
  return standalone::RunRender(render, args);
}
