// What the studio's page reads, written down once: the state (the "state" event, GET
// /api/state and every action's answer) and the payloads of the other events. Each field
// is explained in docs/studio-state.md, which the page follows; ToJson gives the names it
// uses there.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace standalone {

// The host's image window.
struct ImageState {
  bool open = false;
  std::uint64_t version = 0;  // increases with every change of the pixels
  int width = 0, height = 0;
  bool stale = false;  // the scene was loaded again after this image was drawn
};

// The scene file on disk, as --watch sees it.
struct SceneFileState {
  std::string status = "loaded";  // "loaded", "reloaded", "missing", "failed"
  std::string text;               // the sentence to show ("" while loaded)
};

// One warning shown beside the image, in the command line's words (the page's controls
// named where the command line names its flags).
struct StudioWarning {
  std::string kind;  // "startup" or "render"
  std::string text;
};

// The modal dialog the plug-in waits on.
struct DialogState {
  std::uint64_t id = 0;
  std::string kind;  // "message" or "file"
  std::string caption, text;
  std::vector<int> answers;  // button ids: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No
};

struct StudioState {
  std::uint64_t seq = 0;  // set when published; increases with every state
  std::string scene;      // the scene file's name
  std::string saveFolder;
  std::vector<std::string> saveExtensions;  // what a saved file's name may end in, for the dialog's hint
  nlohmann::json pages = nlohmann::json::array();  // the rollup pages (panel_model.h)
  bool pickMode = false;
  std::string cursor = "arrow";  // "wait" while the plug-in shows the wait cursor
  ImageState image;
  SceneFileState sceneFile;
  std::vector<StudioWarning> warnings;
  std::optional<DialogState> dialog;
  // The camera projection's report of the image shown (the --report file's figures), or null.
  nlohmann::json projection = nullptr;
};

// The "progress" event: while an action runs.
struct ProgressEvent {
  bool busy = false;
  std::string text;          // "" when there is nothing to say
  std::string cursor;        // "" unless the cursor changed
  std::string step;          // "", "drawing", "baking", "merging", "saving"
  int images = 0;            // images the plug-in made in this action
  int merges = 0;            // spline merges finished in this action
  long long elapsedMs = -1;  // -1: not sent
};

// The "saved" event: a save finished and its file is complete.
struct SavedEvent {
  std::string file, path;
  int width = 0, height = 0;
};

nlohmann::json ToJson(const StudioState& state);
nlohmann::json ToJson(const ProgressEvent& event);
nlohmann::json ToJson(const SavedEvent& event);

}  // namespace standalone
