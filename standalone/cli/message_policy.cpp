// Message boxes on the command line: printed once each, the one question answered by consent,
// by the user on a terminal, or declined.
#include "standalone/cli/message_policy.h"

#include <unistd.h>

#include <algorithm>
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

int MessagePolicy::Answer(const MessageBoxRecord& box) {
  // A render repeats its messages (the pick draws, the save draws again): say each once.
  bool seen = false;
  for (const MessageBoxRecord& earlier : Host().messageBoxes)
    seen = seen || (earlier.caption == box.caption && earlier.text == box.text);
  const bool question = (box.type & 0xF) == MB_OKCANCEL;
  const bool asked = question && !consent_ && isatty(STDIN_FILENO);
  if (!seen && (!quiet_ || IsErrorCaption(box.caption) || asked))
    std::fprintf(stderr, "%s%s: %s\n", prefix_.c_str(), box.caption.c_str(), OneLine(box.text).c_str());

  if (!question) return IDOK;
  if (consent_) return IDOK;
  if (!asked) return IDCANCEL;
  std::fprintf(stderr, "OK? [y/N] ");
  std::fflush(stderr);
  std::string reply;
  std::getline(std::cin, reply);
  return !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y') ? IDOK : IDCANCEL;
}

std::vector<std::string> MessagePolicy::Warnings() const {
  std::vector<std::string> lines;
  for (const MessageBoxRecord& box : Host().messageBoxes) {
    if (box.caption != "Map Channel Warning!") continue;
    const std::string line = prefix_ + box.caption + ": " + OneLine(box.text);
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

const MessageBoxRecord* MessagePolicy::FirstError() const {
  for (const MessageBoxRecord& box : Host().messageBoxes)
    if (IsErrorCaption(box.caption)) return &box;
  return nullptr;
}

}  // namespace standalone
