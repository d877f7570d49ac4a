// The page's state and event payloads as the JSON docs/studio-state.md describes.
#include "standalone/studio/studio_state.h"

namespace standalone {

// Builds the whole state on each call: every key is present even when its value is empty, so a
// reader can replace what it held instead of merging.
nlohmann::json ToJson(const StudioState& s) {
  // Starts as an array because a default json value is null: with no warnings the page gets [] and
  // can still loop over it.
  nlohmann::json warnings = nlohmann::json::array();
  for (const StudioWarning& w : s.warnings) warnings.push_back({{"kind", w.kind}, {"text", w.text}});
  // Stays null when no dialog is open, so the key is sent either way.
  nlohmann::json dialog = nullptr;
  if (s.dialog)
    dialog = {{"id", s.dialog->id},
              {"kind", s.dialog->kind},
              {"caption", s.dialog->caption},
              {"text", s.dialog->text},
              {"answers", s.dialog->answers}};
  return {
      {"seq", s.seq},
      {"scene", s.scene},
      {"saveFolder", s.saveFolder},
      {"saveExtensions", s.saveExtensions},
      {"pages", s.pages},
      {"pickMode", s.pickMode},
      {"cursor", s.cursor},
      {"image",
       {{"open", s.image.open},
        {"version", s.image.version},
        {"width", s.image.width},
        {"height", s.image.height},
        {"stale", s.image.stale}}},
      {"sceneFile", {{"status", s.sceneFile.status}, {"text", s.sceneFile.text}}},
      {"warnings", std::move(warnings)},
      {"dialog", std::move(dialog)},
      {"projection", s.projection},
  };
}

// Only busy is unconditional; a field left at its default is omitted. Busy with images 2, merges 0
// and elapsedMs 0 gives busy, images and elapsedMs.
nlohmann::json ToJson(const ProgressEvent& e) {
  nlohmann::json j = {{"busy", e.busy}};
  if (!e.text.empty()) j["text"] = e.text;
  if (!e.cursor.empty()) j["cursor"] = e.cursor;
  if (!e.step.empty()) j["step"] = e.step;
  if (e.images > 0) j["images"] = e.images;
  if (e.merges > 0) j["merges"] = e.merges;
  // Zero is a real duration here, unlike the counts above, so only a negative value leaves the key
  // out.
  if (e.elapsedMs >= 0) j["elapsedMs"] = e.elapsedMs;
  return j;
}

// Sends all four fields unconditionally, even an empty path or a zero size.
nlohmann::json ToJson(const SavedEvent& e) {
  return {{"file", e.file}, {"path", e.path}, {"width", e.width}, {"height", e.height}};
}

}  // namespace standalone
