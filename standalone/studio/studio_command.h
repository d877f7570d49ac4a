// maploom studio SCENE [--port N] [--no-browser] [--watch] [--allow-any-path]
//                [--cameras PATH [--photos DIR]] [--camera-transform FILE]
#pragma once

namespace CLI {
class App;
}

namespace standalone {

// Registers the "studio" subcommand on the program's command line and answers it; its
// options are kept until RunStudioCommand.
CLI::App* AddStudioCommand(CLI::App& app);
// Runs the studio with the parsed options until Ctrl+C or the end signal; answers the exit
// status.
int RunStudioCommand();

}  // namespace standalone
