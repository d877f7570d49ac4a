// How the command line answers the plug-in's message boxes: every box is printed to
// standard error as "Caption: text"; the one question (the spline time warning) is answered
// OK when the user consented, asked on a terminal otherwise, declined without one.
#pragma once

#include "standalone/runtime/host_state.h"

namespace standalone {

class MessagePolicy {
 public:
  explicit MessagePolicy(bool consent) : consent_(consent) {}
  void Install();
  // The first box with an error caption ("Map Error!", "Memory Error!", "Dimension Error!").
  const MessageBoxRecord* FirstError() const;

 private:
  int Answer(const MessageBoxRecord& box);
  bool consent_;
};

}  // namespace standalone
