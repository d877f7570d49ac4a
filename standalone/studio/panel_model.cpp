// Rollup pages as JSON for the page, and the page's actions as control messages.
#include "standalone/studio/panel_model.h"

#include <cstdio>

#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Converts the core's rollup pages into JSON and turns a page index, control id and action name
// back into calls on the matching control. Both directions depend on one numbering: pages are
// counted in the core's order, and those without a window are skipped. Nothing is cached, so each
// call looks the window and control up again, and an index may mean another page once the core's
// pages change.
int MulDivRound(int a, int b, int c) {
  // The product is formed in 64 bits, so two large ints cannot overflow before the division.
  const long long p = static_cast<long long>(a) * b;
  // Halves round away from zero, because half of c is added with the sign of p and integer
  // division truncates: 3 * 6 / 4 is (18 + 2) / 4 = 5, and -3 gives -5. This needs a positive c.
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::CustButton: return "button";
    case ControlKind::CustEdit: return "edit";
    case ControlKind::SpinnerControl: return "spinner";
    case ControlKind::ColorSwatch: return "swatch";
    case ControlKind::CheckBox: return "checkbox";
    case ControlKind::RightText: return "righttext";
    case ControlKind::CenterText: return "centertext";
    case ControlKind::GroupBox: return "groupbox";
  }
  return "unknown";
}

std::string HexColor(COLORREF c) {
  // Room for '#', six hex digits and the terminating null.
  char text[8];
  // COLORREF keeps red in its lowest byte, so the bytes are written from low to high: 0x000080FF
  // becomes "#ff8000".
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(c & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF),
                static_cast<unsigned>((c >> 16) & 0xFF));
  return text;
}

nlohmann::json ControlJson(const HWND__& c) {
  nlohmann::json j = {
      {"kind", KindName(c.control)},
      {"id", c.id},
      {"text", c.text},
      {"x", DialogUnitsToPixelsX(c.x)},
      {"y", DialogUnitsToPixelsY(c.y)},
      {"width", DialogUnitsToPixelsX(c.width)},
      {"height", DialogUnitsToPixelsY(c.height)},
      {"enabled", c.enabled},
  };
  // Adds keys that exist for one kind only; a reader has to look at "kind" before it expects them.
  switch (c.control) {
    case ControlKind::CheckBox: j["checked"] = c.checked; break;
    case ControlKind::CustButton:
      j["checkButton"] = c.buttonType == 1;
      j["pressed"] = c.pressed;
      break;
    case ControlKind::SpinnerControl:
      j["value"] = c.value;
      j["minimum"] = c.minimum;
      j["maximum"] = c.maximum;
      j["edit"] = c.editId;
      break;
    case ControlKind::ColorSwatch:
      j["color"] = HexColor(c.color);
      j["colorName"] = c.colorName;
      break;
    default: break;
  }
  return j;
}

}  // namespace

int DialogUnitsToPixelsX(int units) { return MulDivRound(units, 6, 4); }
int DialogUnitsToPixelsY(int units) { return MulDivRound(units, 13, 8); }

nlohmann::json PanelPagesJson(Core& core) {
  nlohmann::json pages = nlohmann::json::array();
  int index = 0;
  for (const Core::RollupPage& page : core.rollupPages()) {
    // The skipped page takes no index. PageWindow and PageOfControl skip in the same way, and the
    // three must stay in step or an action would reach the wrong page.
    if (!page.window) continue;  // still being created
    nlohmann::json controls = nlohmann::json::array();
    for (const auto& child : page.window->children) controls.push_back(ControlJson(*child));
    pages.push_back({{"index", index++},
                     {"title", page.title},
                     {"width", DialogUnitsToPixelsX(page.window->width)},
                     {"height", DialogUnitsToPixelsY(page.window->height)},
                     {"controls", std::move(controls)}});
  }
  return pages;
}

namespace {

// The caption a control goes by: its own text, or for a field, a spinner or a swatch the
// right-aligned label on its row to the left ("Width :" gives "Width").
std::string ControlCaption(HWND dialog, const HWND__& control) {
  // An edit field's own text is what was typed into it, not its name, so it goes on to the label
  // search even when it has text.
  if (!control.text.empty() && control.control != ControlKind::CustEdit) return control.text;
  const HWND__* best = nullptr;
  for (const auto& child : dialog->children) {
    const HWND__& c = *child;
    if (c.control != ControlKind::RightText || c.x >= control.x) continue;
    // The label must overlap the control's rows. With a control at y 20 and height 12, a label
    // covering 10 to 20 is passed over, while one covering 12 to 21 counts.
    if (c.y + c.height <= control.y || c.y >= control.y + control.height) continue;
    // The largest x is the label nearest on the left; at equal x the earlier child stays.
    if (!best || c.x > best->x) best = &c;
  }
  std::string caption = best ? best->text : "";
  while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
  return caption;
}

}  // namespace

// A page or control that is not found gives "the panel" rather than an error. The number is
// printed as passed in, without the clamping that ApplyPanelAction does.
std::string ActionText(Core& core, int page, int id, const std::string& action, long long value) {
  HWND dialog = PageWindow(core, page);
  HWND__* control = dialog ? FindControl(dialog, id) : nullptr;
  // A spinner goes by its edit field's label.
  if (control && control->control == ControlKind::SpinnerControl)
    if (HWND__* edit = FindControl(dialog, control->editId)) control = edit;
  std::string caption = control ? ControlCaption(dialog, *control) : "";
  if (caption.empty()) caption = "the panel";
  if (action == "spin" || action == "enter") return caption + " " + std::to_string(value);
  return caption;
}

HWND PageWindow(Core& core, int page) {
  int index = 0;
  // The index advances only for pages with a window, since && stops before index++ otherwise. A
  // negative or too large `page` matches nothing and gives null.
  for (const Core::RollupPage& p : core.rollupPages())
    if (p.window && index++ == page) return p.window;
  return nullptr;
}

std::optional<int> PageOfControl(Core& core, int id) {
  int index = 0;
  for (const Core::RollupPage& p : core.rollupPages()) {
    if (!p.window) continue;
    if (FindControl(p.window, id)) return index;
    ++index;
  }
  return std::nullopt;
}

bool ApplyPanelAction(Core& core, int page, int id, const std::string& action, long long value,
                      std::string* error) {
  HWND dialog = PageWindow(core, page);
  if (!dialog) {
    *error = "the panel has no page " + std::to_string(page);
    return false;
  }
  HWND__* control = FindControl(dialog, id);
  if (!control) {
    *error = "the page has no control " + std::to_string(id);
    return false;
  }
  if (!control->enabled) {
    *error = "control " + std::to_string(id) + " is disabled";
    return false;
  }
  // Clamped before narrowing, so a large value stays at the limit instead of wrapping to another
  // sign: 3000000000 becomes 2147483647.
  const int clamped = static_cast<int>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  // For "click" and "enter" the kind is tested before the call, so a control of the wrong kind is
  // sent nothing. "spin" and "color" take the called function's own answer.
  bool fits = false;
  if (action == "click")
    fits = (control->control == ControlKind::CheckBox || control->control == ControlKind::CustButton) &&
           ClickControl(dialog, id);
  else if (action == "spin")
    fits = SpinnerChangedByUser(dialog, id, clamped);
  else if (action == "enter")
    fits = control->control == ControlKind::CustEdit && EditEnteredByUser(dialog, id, clamped);
  else if (action == "color")
    fits = SwatchChangedByUser(dialog, id, static_cast<COLORREF>(clamped) & 0x00FFFFFF);
  else {
    *error = "unknown action \"" + action + "\"";
    return false;
  }
  if (!fits) *error = "control " + std::to_string(id) + " does not take \"" + action + "\"";
  return fits;
}

}  // namespace standalone
