// The panel as the page sees it: every rollup page the core holds, drawn from its dialog
// template, with the state of each control read from the host's control model; and the
// person's actions on those controls, delivered as the headless controls deliver them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "standalone/runtime/core.h"

namespace standalone {

// Dialog units to pixels as the host's dialog manager converts them for the template's
// font, MS Sans Serif 8 point (average character 6 x 13 pixels): x * 6 / 4 and y * 13 / 8,
// rounded to the nearest pixel.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// [{ "index", "title", "width", "height", "controls": [ {...}, ... ] }, ...] in the order
// the pages were added; each control with its kind ("button", "edit", "spinner", "swatch",
// "checkbox", "righttext", "centertext", "groupbox"), id, text, pixel rectangle, enabled
// state and the state of its kind (checked; pressed; value, limits and edit id; colour).
nlohmann::json PanelPagesJson(Core& core);

// One action of the person on a control of page `page` (an index into the rollup pages):
//   "click"  a button or check box (the box toggles, then WM_COMMAND);
//   "spin"   a spinner moved to `value` (the value-changed notification);
//   "enter"  `value` typed into an edit field and Enter pressed;
//   "color"  a swatch set to the colour `value` (0x00BBGGRR; the colour-changed notification).
// Answers false with a reason when the page or control is missing, is of another kind or
// is disabled; nothing is sent then.
bool ApplyPanelAction(Core& core, int page, int id, const std::string& action, long long value,
                      std::string* error);

// What the person did, in the panel's words for the status line: "Save Image", "Width 700",
// "Line color" (never a control's number).
std::string ActionText(Core& core, int page, int id, const std::string& action, long long value);

// The window of rollup page `page` (an index as PanelPagesJson numbers them), or null.
HWND PageWindow(Core& core, int page);
// The index of the first rollup page that holds control `id`.
std::optional<int> PageOfControl(Core& core, int id);

}  // namespace standalone
