// The Extras page's options: registered on `maploom render` from the option table, and
// applied to the page's controls through the page's own dialog procedure.
#include "standalone/cli/extras_options.h"

#include <CLI/CLI.hpp>

#include "extras/extras_controls.h"
#include "standalone/cli/extras_option_table.h"
#include "standalone/cli/render_options.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/scene.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Every option below is registered under this group, so the help lists them together.
constexpr const char* kHelpGroup = "Extras page options (need a module with the Extras page)";

std::string WordList(const ExtrasOption& o) {
  std::string list;
  for (const ExtrasWord& w : o.words) list += (list.empty() ? "" : ", ") + w.word;
  return list;
}

// The value the command line gives an option not given, where it has one of its own.
bool CommandLineOn(const ExtrasOption& o) { return o.commandLine == CommandLineDefault::On || o.pluginDefault; }

// The word an option takes when not given: the command line's own, else the plug-in's.
int DefaultWord(const ExtrasOption& o) {
  return o.commandLine == CommandLineDefault::Value ? o.commandLineValue : o.pluginDefault;
}

// The default as the help shows it. An option that depends on the material has no single default,
// so both cases are spelled out.
std::string DefaultText(const ExtrasOption& o) {
  if (o.commandLine == CommandLineDefault::ByMaterialKind)
    return " (default: normal for a \"projection\" material, material-id otherwise)";
  if (o.kind == ExtrasKind::Spinner) return " (default " + std::to_string(o.pluginDefault) + ")";
  // Names the word whose value is the default. For --lines, with value 2, this gives (default
  // repeat; --as-written: wrap). If no word matches, the help shows no default.
  for (const ExtrasWord& w : o.words)
    if (w.value == DefaultWord(o))
      return " (default " + w.word +
             (o.commandLine == CommandLineDefault::Value ? "; --as-written: " + o.words[0].word : std::string()) +
             ")";
  return "";
}

void AddBox(CLI::App* app, const ExtrasOption& o, ExtrasOptions& options) {
  const bool on = CommandLineOn(o);
  // The callbacks keep a reference to this map and run during parsing, so options must outlive the
  // parse. Both flags write the same key, 1 or 0, and a missing key means not given, which a plain
  // bool could not tell from --no-flag.
  std::map<std::string, int>& given = options.given;
  app->add_flag_callback("--" + o.flag, [&given, flag = o.flag] { given[flag] = 1; },
                         o.help + (on ? " (default)" : ""))
      ->group(kHelpGroup);
  app->add_flag_callback("--no-" + o.flag, [&given, flag = o.flag] { given[flag] = 0; },
                         o.offHelp + (on ? "" : " (default)"))
      ->group(kHelpGroup);
}

void AddWords(CLI::App* app, const ExtrasOption& o, ExtrasOptions& options) {
  const std::string list = WordList(o);
  app->add_option_function<std::string>(
         "--" + o.flag,
         [&given = options.given, o, list](const std::string& text) {
           // The word must match exactly, case included. Its value is stored, not its text:
           // --lines clip puts 1 under lines.
           for (const ExtrasWord& w : o.words)
             if (text == w.word) {
               given[o.flag] = w.value;
               return;
             }
           // CLI11 reports this as a parse error, so a wrong word stops the command line before
           // anything is applied to the page.
           throw CLI::ValidationError("--" + o.flag + ": \"" + text + "\" is not one of " + list);
         },
         o.help + DefaultText(o) + " (" + list + ")")
      ->type_name("WORD")
      ->group(kHelpGroup);
}

void AddSpinner(CLI::App* app, const ExtrasOption& o, ExtrasOptions& options) {
  app->add_option_function<std::string>(
         "--" + o.flag,
         [&given = options.given, o](const std::string& text) {
           // The text is read as a string first, so that the error can quote what was typed and
           // name the limits. The limits are ints, which the cast below relies on.
           const std::optional<long long> value = ParseDecimal(text, o.minimum, o.maximum);
           if (!value)
             throw CLI::ValidationError("--" + o.flag + ": \"" + text + "\" is not a whole number from " +
                                        std::to_string(o.minimum) + " to " + std::to_string(o.maximum));
           given[o.flag] = static_cast<int>(*value);
         },
         o.help + DefaultText(o))
      ->type_name("N")
      ->group(kHelpGroup);
}

void SetBox(HWND page, int id, bool on) {
  HWND__* box = FindControl(page, id);
  // A click toggles the box, so one already in the wanted state must not be clicked. A missing box
  // is passed over in silence, unlike a missing spinner.
  if (box && box->checked != on) ClickControl(page, id);
}

bool SetSpinner(HWND page, int id, const std::string& flag, int value, std::string* error) {
  HWND__* spinner = FindControl(page, id);
  if (!spinner) {
    *error = "the Extras page has no control for " + flag;
    return false;
  }
  // The control's own range decides here, even if the value passed the table's limits during
  // parsing.
  if (value < spinner->minimum || value > spinner->maximum) {
    *error = flag + " must lie between " + std::to_string(spinner->minimum) + " and " +
             std::to_string(spinner->maximum);
    return false;
  }
  // The page is told of a change only when the value differs.
  if (spinner->value != value) SpinnerChangedByUser(page, id, value);
  return true;
}

// A multi/sub-object material that a model file made (one material per face), as opposed to
// a projection rig, whose sub-materials are photos chosen by face normal.
bool IsProjectionRig(SceneNode* node) {
  // No node, no material, or a material that is not a MultiMaterial all count as a projection rig,
  // so --sub-materials then defaults to normal.
  auto* multi = node ? dynamic_cast<MultiMaterial*>(node->material()) : nullptr;
  return !multi || multi->projection;
}

// The value a box or word option takes: given, else the command line's own default, else
// none (the page keeps its own).
std::optional<int> WantedValue(const ExtrasOption& o, const ExtrasOptions& options, SceneNode* node) {
  // A given value comes before everything else, so --as-written --bake-mirrored still ticks that
  // box.
  if (std::optional<int> given = options.Given(o.flag)) return given;
  // Only options with a command-line default of their own need setting back here: --lines takes
  // the page's default instead of 2. The others fall to the Plugin case below.
  if (options.asWritten && o.commandLine != CommandLineDefault::Plugin) return o.pluginDefault;
  switch (o.commandLine) {
    case CommandLineDefault::Plugin: return std::nullopt;
    case CommandLineDefault::On: return 1;
    case CommandLineDefault::ByMaterialKind: return IsProjectionRig(node) ? 0 : 1;
    case CommandLineDefault::Value: return o.commandLineValue;
  }
  return std::nullopt;
}

// Ticks the box of the word's value and unticks the others (a value of no box: all).
void SetWordBoxes(HWND page, const ExtrasOption& o, int value) {
  // Unticking comes first, so the wanted box is clicked last and SetBox judges its state after the
  // page has handled the earlier clicks.
  for (const ExtrasWord& w : o.words)
    if (w.box && w.value != value) SetBox(page, w.box, false);
  for (const ExtrasWord& w : o.words)
    if (w.box && w.value == value) SetBox(page, w.box, true);
}

}  // namespace

void AddExtrasOptions(CLI::App* render, ExtrasOptions& options) {
  for (const ExtrasOption& o : ExtrasOptionTable()) {
    switch (o.kind) {
      case ExtrasKind::Box: AddBox(render, o, options); break;
      case ExtrasKind::Words: AddWords(render, o, options); break;
      case ExtrasKind::Spinner: AddSpinner(render, o, options); break;
      // Bound straight to asWritten, so it never enters the given map and GivenExtrasFlags does
      // not list it.
      case ExtrasKind::Reset: render->add_flag("--" + o.flag, options.asWritten, o.help)->group(kHelpGroup); break;
    }
  }
}

HWND FindExtrasPage(Core& core) {
  for (const Core::RollupPage& page : core.rollupPages())
    if (page.window && page.window->id == IDD_EXTRAS) return page.window;
  return nullptr;
}

std::string GivenExtrasFlags(const ExtrasOptions& options) {
  std::vector<std::string> flags;
  // Names come in table order, not as typed, and a --no- form is listed under its plain flag,
  // since only the key is looked up.
  for (const ExtrasOption& o : ExtrasOptionTable())
    if (options.given.count(o.flag)) flags.push_back("--" + o.flag);
  std::string list;
  // Three flags read --padding, --fill and --lines. ApplyExtrasOptions looks for a space in this
  // text to choose between needs and need.
  for (std::size_t i = 0; i < flags.size(); ++i)
    list += (i == 0 ? "" : i + 1 == flags.size() ? " and " : ", ") + flags[i];
  return list;
}

// Sets the boxes and words first, then the spinners. Returns false with error filled when an
// option was given but the page is absent, or when a spinner cannot take its value; boxes and
// spinners set before that stay changed.
bool ApplyExtrasOptions(Core& core, SceneNode* node, const ExtrasOptions& options, std::string* error) {
  HWND page = FindExtrasPage(core);
  if (!page) {
    const std::string flags = GivenExtrasFlags(options);
    if (flags.empty()) return true;  // a module without the page: its render is as written anyway
    *error = "the plug-in module has no Extras page, which " + flags + (flags.find(' ') == std::string::npos ? " needs" : " need");
    return false;
  }
  const std::vector<ExtrasOption>& table = ExtrasOptionTable();
  for (const ExtrasOption& o : table) {
    if (o.kind != ExtrasKind::Box && o.kind != ExtrasKind::Words) continue;
    const std::optional<int> value = WantedValue(o, options, node);
    if (!value) continue;
    // One box for the whole option is ticked for any value but 0; without such a box, each word's
    // own box is set.
    if (o.control) SetBox(page, o.control, *value != 0);
    else SetWordBoxes(page, o, *value);
  }
  // Spinners have no command-line default: one not given keeps the page's value.
  for (const ExtrasOption& o : table)
    if (o.kind == ExtrasKind::Spinner)
      if (std::optional<int> value = options.Given(o.flag))
        if (!SetSpinner(page, o.control, "--" + o.flag, *value, error)) return false;
  return true;
}

// Answers the sub-materials question without touching the page, and must be kept in step with
// WantedValue. Not given, it is by material ID only if the page was offered, --as-written is
// absent and the material is no projection rig.
bool SubMaterialsByMatId(const ExtrasOptions& options, bool projectionRig) {
  if (std::optional<int> given = options.Given("sub-materials")) return *given != 0;
  return options.pageOffered && !options.asWritten && !projectionRig;
}

bool TickClipLines(Core& core) {
  HWND page = FindExtrasPage(core);
  HWND__* box = page ? FindControl(page, kClipLinesBox) : nullptr;
  if (!box) return false;
  if (!box->checked) ClickControl(page, kClipLinesBox);
  // The state is read back after the click, so true means the box really is ticked. A missing page
  // or box gives false.
  return box->checked;
}

}  // namespace standalone
