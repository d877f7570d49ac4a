// Message boxes on the command line: printed once each, the one question answered by consent,
// by the user on a terminal, or declined.
#include "standalone/cli/message_policy.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace standalone {
namespace {

bool IsErrorCaption(const std::string& caption) {
  return caption == "Map Error!" || caption == "Memory Error!" || caption == "Dimension Error!";
}

// The box's text on one line: line breaks become spaces, trailing ones go.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

void MessagePolicy::Install() {
  Host().answerMessageBox = [this](const MessageBoxRecord& box) { return Answer(box); };
}

int MessagePolicy::Answer(const MessageBoxRecord& box) {
  // A render repeats its messages (the pick draws, the save draws again): say each once.
  bool seen = false;
  for (const MessageBoxRecord& earlier : Host().messageBoxes)
    seen = seen || (earlier.caption == box.caption && earlier.text == box.text);
  if (!seen) std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), OneLine(box.text).c_str());

  if ((box.type & 0xF) != MB_OKCANCEL) return IDOK;
  if (consent_) return IDOK;
  if (!isatty(STDIN_FILENO)) return IDCANCEL;
  std::fprintf(stderr, "OK? [y/N] ");
  std::fflush(stderr);
  std::string reply;
  std::getline(std::cin, reply);
  return !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y') ? IDOK : IDCANCEL;
}

const MessageBoxRecord* MessagePolicy::FirstError() const {
  for (const MessageBoxRecord& box : Host().messageBoxes)
    if (IsErrorCaption(box.caption)) return &box;
  return nullptr;
}

}  // namespace standalone
