// The Extras page's options, one row each: the flag, the control it sets, its kind, the
// values it allows, its defaults and its help. The command line's registration, whether an
// option was given, setting the page's controls, the help and the README's table of the
// Extras options all come from this table; a new Extras option is one row here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standalone {

class SceneNode;

enum class ExtrasKind {
  Box,      // --flag / --no-flag: a check box
  Words,    // --flag WORD: one of several values (a box, or one box of a group, per word)
  Spinner,  // --flag N: a spinner's value, within its limits
  Reset,    // --as-written: every control at the plug-in's default
};

struct ExtrasWord {
  std::string word;
  int value = 0;
  int box = 0;  // the box this word ticks when the option's words each have their own; 0: none
};

// The command line's default when no value is given, where it is not the plug-in's.
enum class CommandLineDefault {
  Plugin,          // the plug-in's default
  On,              // ticked
  ByMaterialKind,  // sub-materials: by material ID for a model's per-face materials, by normal for a projection rig
  Value,           // commandLineValue
};

struct ExtrasOption {
  std::string flag;  // without the dashes
  ExtrasKind kind = ExtrasKind::Box;
  int control = 0;   // the box or spinner; for words with boxes of their own, 0
  std::vector<ExtrasWord> words;  // Words only
  int minimum = 0, maximum = 0;   // Spinner only
  int pluginDefault = 0;          // the page's own default value
  CommandLineDefault commandLine = CommandLineDefault::Plugin;
  int commandLineValue = 0;  // CommandLineDefault::Value only
  std::string label;  // the control's caption (the README's "Extras control")
  std::string unit;   // Spinner: " px" after the limits
  std::string help, offHelp;  // --help: the option (Box: --flag), and --no-flag
  // The README's columns: what the defaults mean beyond their value, and what the option does.
  std::string defaultNote, commandLineNote, readme;
};

// Every Extras option, in the order of the help and the README.
const std::vector<ExtrasOption>& ExtrasOptionTable();

// The README's table of the Extras options, its header lines and one line per option.
std::vector<std::string> ExtrasReadmeTable();

}  // namespace standalone
