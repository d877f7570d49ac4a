// How the command line answers the plug-in's message boxes: every box is printed to
// standard error as "Caption: text"; the one question (the spline time warning) is answered
// OK when the user consented, asked on a terminal otherwise, declined without one. Quiet:
// only error boxes are printed (and the question, when it is asked).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "standalone/runtime/host_state.h"

namespace standalone {

class MessagePolicy {
 public:
  MessagePolicy(bool consent, bool quiet) : consent_(consent), quiet_(quiet) {}
  // Put before each printed box (in a batch: the scene file, so boxes of many files can be
  // told apart).
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  // The answer to a box the plug-in shows (the front end asks).
  int Answer(const MessageBoxRecord& box);
  // The first box with an error caption ("Map Error!", "Memory Error!", "Dimension Error!").
  const MessageBoxRecord* FirstError() const;
  // The warnings the plug-in showed ("Map Channel Warning!"), each once, as one line each.
  std::vector<std::string> Warnings() const;

 private:
  bool consent_;
  bool quiet_;
  std::string prefix_;
};

}  // namespace standalone
