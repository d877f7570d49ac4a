// The table of the Extras options, and the README's table made from it. Defaults and limits
// come from the page's own settings; the fill's words from the fill modes the page offers.
#include "standalone/cli/extras_option_table.h"

#include "extras/extras_controls.h"
#include "extras/extras_settings.h"

namespace standalone {
namespace {

// The words --fill accepts: the off word first, with box 0, then one word per entry of
// kFillModeChoices with its mode as the value and its own box. A mode added to that array gets its
// word here, and so in the help and the README, without a change to the table.
std::vector<ExtrasWord> FillWords() {
  std::vector<ExtrasWord> words{{kFillOffName, static_cast<int>(FaceFillMode::Off), 0}};
  for (const FillModeChoice& choice : kFillModeChoices)
    words.push_back({choice.name, static_cast<int>(choice.mode), choice.box});
  return words;
}

// "Face Fill: By material ID, By UV island, Check faces (one of them)".
std::string FillLabel() {
  std::string label = "Face Fill: ";
  // The separator goes before every label but the first, so nothing has to be trimmed at the end.
  for (int i = 0; i < kFillModeChoiceCount; ++i) label += (i ? ", " : "") + std::string(kFillModeChoices[i].label);
  return label + " (one of them)";
}

// The bake pass: mirrored faces, sub-materials, padding, the background.
void AddBakeOptions(std::vector<ExtrasOption>& table, const ExtrasSettings& plugin) {
  ExtrasOption o;
  o.flag = "bake-mirrored", o.kind = ExtrasKind::Box, o.control = kBakeMirroredBox, o.label = "Bake mirrored faces";
  // pluginDefault is an int, so a bool setting becomes 0 or 1. With CommandLineDefault::On,
  // WantedValue ticks the box when neither flag is given, but falls back to pluginDefault under
  // --as-written.
  o.pluginDefault = plugin.bakeMirrored, o.commandLine = CommandLineDefault::On;
  o.help = "Fill mirrored (clockwise) layout faces too";
  o.offHelp = "Leave mirrored layout faces unfilled, as the plug-in does by default";
  o.readme = "a clockwise layout triangle (a mirrored part of the layout) is baked as if two corners were swapped: "
             "the same pixels under the same top-left rule, its own texture the right way round; faces of no area "
             "stay empty";
  table.push_back(o);

  // Each row starts again from the field defaults. Without this, whatever the next row does not
  // set would carry over, here the offHelp of bake-mirrored.
  o = {};
  // Two words share one check box: control is set and the words carry box 0, so ApplyExtrasOptions
  // ticks the box for any value but 0. Keep normal at 0 and material-id at 1, because WantedValue,
  // SubMaterialsByMatId and ReadmeRow rely on these numbers.
  o.flag = "sub-materials", o.kind = ExtrasKind::Words, o.control = kSubMaterialsByMatIdBox;
  o.words = {{"normal", 0, 0}, {"material-id", 1, 0}}, o.label = "Sub-materials by Mat ID";
  o.pluginDefault = plugin.subMaterialsByMatId, o.commandLine = CommandLineDefault::ByMaterialKind;
  o.help = "What a multi/sub-object material's sub-materials mean: projections chosen by face normal, or one per "
           "material ID";
  // ReadmeRow puts this right after the bold default, so the cell reads material-id, but normal
  // for a projection material.
  o.commandLineNote = ", but normal for a `\"projection\"` material";
  o.readme = "`material-id`: a multi/sub-object material gives each face the texture of sub-material (material ID "
             "mod slot count) + 1, through that sub-material's own map channel, UVW source and crop; the texture "
             "search's messages come per slot (a slot on a missing channel is warned about and its faces stay "
             "empty; one that is not explicit UVW mapping ends the render with \"Map Error!\"). One pass: Spline "
             "Blending has no projections to merge then";
  table.push_back(o);

  // Without the reset, padding would keep ByMaterialKind and the note of sub-materials, and its
  // README default would read 1, but normal for a projection material.
  o = {};
  o.flag = "padding", o.kind = ExtrasKind::Spinner, o.control = kPaddingSpinner, o.label = "Padding", o.unit = " px";
  // The limits are checked twice: by the parser against this row, and by SetSpinner against the
  // control's own range. They also appear after the label in the README.
  o.minimum = 0, o.maximum = kMaxPadding, o.pluginDefault = plugin.padding;
  o.help = "Spread the bake this many pixels into the gaps around it";
  o.readme = "after the bake and the spline merges, pixels within N pixels (Euclidean) of a baked pixel that no "
             "face covered take the colour of the nearest baked pixel, alpha 0xFFFF; the wireframe and ticks are "
             "drawn after it";
  table.push_back(o);

  o = {};
  o.flag = "align-texels", o.kind = ExtrasKind::Box, o.control = kAlignTexelsBox, o.label = "Align to texels";
  o.pluginDefault = plugin.alignTexels, o.commandLine = CommandLineDefault::On;
  o.help = "Bake at pixel and texel centres: a texture at the image's size comes back pixel for pixel";
  o.offHelp = "Bake faces placed as the plug-in places them (a vertex on a pixel corner, the last column unreached)";
  o.readme = "the bake places faces at pixel centres (pixel i sampled at layout (i + 0.5) / W, every column and row "
             "reachable) and takes the texel that holds each sample: a quad over 0..1 rendered at its texture's "
             "size gives the texture back pixel for pixel. Without it a vertex sits on a pixel corner, the last "
             "column is never drawn and float rounding decides which of two texels a column shows";
  table.push_back(o);

  o = {};
  o.flag = "transparent-background", o.kind = ExtrasKind::Box, o.control = kTransparentBackgroundBox;
  // commandLine stays at Plugin, so when the option is not given WantedValue returns nothing and
  // the page's box is left as it is.
  o.label = "Transparent background", o.pluginDefault = plugin.transparentBackground;
  o.help = "Pixels no face covers keep the background with alpha 0, also after --spline";
  o.offHelp = "Spline blending decides every pixel";
  o.readme = "after the spline merges, pixels no face covered get the background colour and alpha 0 again (before "
             "the padding, which stays opaque)";
  table.push_back(o);
}

// The face fill.
void AddFillOptions(std::vector<ExtrasOption>& table, const ExtrasSettings& plugin) {
  ExtrasOption o;
  // No control is set, because the fill modes have a box each. ApplyExtrasOptions takes a control
  // of 0 as the sign to go through SetWordBoxes, where the off word, having no box, only unticks
  // the others.
  o.flag = "fill", o.kind = ExtrasKind::Words, o.words = FillWords(), o.label = FillLabel();
  // The same cast as in FillWords, so that ValueText and DefaultText can find the word for the
  // default. With no matching word the README would show a bare number and the help no default.
  o.pluginDefault = static_cast<int>(plugin.fill);
  o.help = "Fill the layout's faces before the wireframe, in one of the page's fill modes";
  o.readme = "before the wireframe, every face of the layout (under the wireframe's material filter) filled at "
             "`--fill-opacity` over what is below: a fixed palette by material ID or by UV island; or \"check\": "
             "flipped faces red, faces overlapping another face orange, faces reaching outside 0–1 blue (a flipped or "
             "overlapping one keeps a blue outline), the rest grey";
  table.push_back(o);

  o = {};
  // The percent sign is part of the caption, so unit stays empty and the README's range is plain
  // numbers.
  o.flag = "fill-opacity", o.kind = ExtrasKind::Spinner, o.control = kFillOpacitySpinner, o.label = "Opacity %";
  o.minimum = 0, o.maximum = kMaxFillOpacity, o.pluginDefault = plugin.fillOpacity;
  o.help = "Opacity of the face fill in percent", o.readme = "the fill's opacity";
  table.push_back(o);
}

// The strokes, and the plug-in as written.
void AddStrokeOptions(std::vector<ExtrasOption>& table, const ExtrasSettings& plugin) {
  ExtrasOption o;
  o.flag = "line-width", o.kind = ExtrasKind::Spinner, o.control = kLineWidthSpinner, o.label = "Width", o.unit = " px";
  o.minimum = kMinLineWidth, o.maximum = kMaxLineWidth, o.pluginDefault = plugin.lineWidth;
  o.help = "Width of the wireframe and tick strokes";
  o.readme = "wireframe and tick strokes of that width, composited over what is below (straight alpha, 16 bit); "
             "width 1 without anti-aliasing is the plain pixel line";
  table.push_back(o);

  o = {};
  o.flag = "antialias", o.kind = ExtrasKind::Box, o.control = kAntialiasBox, o.label = "Anti-aliased";
  o.pluginDefault = plugin.antialias;
  o.help = "Anti-aliased wireframe and tick strokes", o.offHelp = "Plain pixel lines";
  o.readme = "coverage-based alpha at the strokes' edges";
  table.push_back(o);

  // Before --clip-lines, so that the alias given wins over the mode's default.
  o = {};
  o.flag = "lines", o.kind = ExtrasKind::Words;
  // The values must agree with the two default lines below. wrap has no box, so choosing it
  // unticks both the clip and the repeat box. It also has to stay first while it is the page's
  // default, since DefaultText prints the first word as the --as-written value.
  o.words = {{"wrap", 0, 0}, {"clip", 1, kClipLinesBox}, {"repeat", 2, kRepeatLinesBox}};
  o.label = "Clip at the image edge, Repeat across the edge (neither: wrap)";
  // Clip is tested first, so settings with both on count as clip (1).
  o.pluginDefault = plugin.clipLines ? 1 : plugin.repeatLines ? 2 : 0;
  // Value 2 is repeat: with a page default of 0 the README row shows wrap for the plug-in and a
  // bold repeat for the command line.
  o.commandLine = CommandLineDefault::Value, o.commandLineValue = 2;
  o.help = "What a one-pixel wireframe line does at the image edge: re-enter and walk on from the other side "
           "(wrap, the plug-in's), stop (clip), or put each pixel at x mod W, y mod H (repeat, as the SVG and "
           "the wide strokes do)";
  o.readme = "`repeat`: each pixel of a line at (x mod W, y mod H), so that a layout beyond 0..1 shows as the SVG "
             "and the wide strokes show it; `wrap`: a line leaving the image moves to the opposite edge and walks "
             "on from there; `clip`: the line is cut at the image edge (always with `--tiles udim`)";
  table.push_back(o);

  o = {};
  // This is the same box as the clip word of --lines, and rows are applied in table order. With
  // --clip-lines alone, the --lines row first sets its default, repeat, and this row then ticks
  // the clip box. Not given, it leaves the box as --lines set it; --no-clip-lines unticks it even
  // beside --lines clip.
  o.flag = "clip-lines", o.kind = ExtrasKind::Box, o.control = kClipLinesBox, o.label = "Clip at the image edge";
  // The note follows the value in both default columns, because a row with
  // CommandLineDefault::Plugin copies the plug-in's text.
  o.pluginDefault = plugin.clipLines, o.defaultNote = " (wrap)";
  o.help = "Cut the wireframe at the image edge (--lines clip)";
  o.offHelp = "Lines leaving the image are not cut (--lines decides how they go on)";
  o.readme = "the same as `--lines clip`";
  table.push_back(o);

  o = {};
  // A row without control or value: AddExtrasOptions binds it to options.asWritten instead of the
  // given map, and both loops of ApplyExtrasOptions pass over it. It takes effect through
  // WantedValue.
  o.flag = "as-written", o.kind = ExtrasKind::Reset;
  o.help = "The plug-in as written: every Extras control at its default (no mirrored faces, sub-materials by "
           "normal, wrap lines, no texel alignment) and the panel's 640 x 480 without the wireframe over the bake, "
           "whatever the scene; options given still apply";
  o.readme = "every Extras control at the plug-in's default, whatever the scene, and the panel's own image size "
             "(640 × 480) and Overlay Wireframe (off): the plug-in exactly as written. Options given beside it still "
             "apply";
  table.push_back(o);
}

std::vector<ExtrasOption> MakeTable() {
  const ExtrasSettings plugin;  // the page's defaults
  std::vector<ExtrasOption> table;
  // The order of these calls matters beyond the help and the README: ApplyExtrasOptions sets boxes
  // in table order, so a later row has the last word on a shared box.
  AddBakeOptions(table, plugin);
  AddFillOptions(table, plugin);
  AddStrokeOptions(table, plugin);
  return table;
}

// A value as the README's default columns show it.
std::string ValueText(const ExtrasOption& o, int value) {
  if (o.kind == ExtrasKind::Box) return value ? "on" : "off";
  // A value that no word has falls through to the number below.
  if (o.kind == ExtrasKind::Words)
    for (const ExtrasWord& w : o.words)
      if (w.value == value) return w.word;
  return std::to_string(value);
}

// The option's cell in the README. The code span opens in flag and each case closes it; a box gets
// two spans, one for the flag and one for its --no- form.
std::string FlagText(const ExtrasOption& o) {
  const std::string flag = "`--" + o.flag;
  switch (o.kind) {
    case ExtrasKind::Box: return flag + "` / `--no-" + o.flag + "`";
    case ExtrasKind::Spinner: return flag + " N`";
    case ExtrasKind::Reset: return flag + "`";
    case ExtrasKind::Words: break;
  }
  std::string words;
  // The bar between the words is escaped, since a bare one would end the table cell:
  // normal\|material-id.
  for (const ExtrasWord& w : o.words) words += (words.empty() ? "" : "\\|") + w.word;
  return flag + " " + words + "`";
}

std::string ReadmeRow(const ExtrasOption& o) {
  // The three middle cells stay empty but present, so the row still has the header's five columns.
  if (o.kind == ExtrasKind::Reset) return "| " + FlagText(o) + " | | | | " + o.readme + " |";
  std::string label = o.label;
  if (o.kind == ExtrasKind::Spinner)
    label += " (" + std::to_string(o.minimum) + "–" + std::to_string(o.maximum) + o.unit + ")";
  const std::string plugin = ValueText(o, o.pluginDefault) + o.defaultNote;
  // Starts as the plug-in's text, note included. The cases below replace it whole, so defaultNote
  // then shows only in the plug-in's column.
  std::string commandLine = plugin;
  if (o.commandLine == CommandLineDefault::On) commandLine = "**on**";
  // 1 is the value of material-id; the exception for projection materials comes from
  // commandLineNote.
  if (o.commandLine == CommandLineDefault::ByMaterialKind) commandLine = "**" + ValueText(o, 1) + "**";
  if (o.commandLine == CommandLineDefault::Value) commandLine = "**" + ValueText(o, o.commandLineValue) + "**";
  commandLine += o.commandLineNote;
  return "| " + FlagText(o) + " | " + label + " | " + plugin + " | " + commandLine + " | " + o.readme + " |";
}

}  // namespace

const std::vector<ExtrasOption>& ExtrasOptionTable() {
  // Built on the first call and kept until the program ends, so references to the table and its
  // rows stay valid after the call.
  static const std::vector<ExtrasOption> table = MakeTable();
  return table;
}

std::vector<std::string> ExtrasReadmeTable() {
  // Five columns, in the order in which ReadmeRow writes its cells; a new column has to be added
  // in both places, and in the Reset row.
  std::vector<std::string> lines = {
      "| option | Extras control | plug-in default | command-line default | what it does when set |",
      "|---|---|---|---|---|"};
  for (const ExtrasOption& o : ExtrasOptionTable()) lines.push_back(ReadmeRow(o));
  return lines;
}

}  // namespace standalone
