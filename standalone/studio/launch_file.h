// The file the desktop's browser is opened on: a page in the studio's private folder that
// takes the browser on to the studio's address. The address carries the token; a process
// argument is readable by every user of the machine (/proc/PID/cmdline), the file only by
// its owner, so the opener and the browser get the file's name and never the token.
#pragma once

#include <optional>
#include <string>

namespace standalone {

// Writes `folder`/open.html (mode 0600, a new file: an existing one or a link there is
// refused) that sends the browser to `address`. Answers its file:// address, or nullopt
// with a message.
std::optional<std::string> WriteLaunchFile(const std::string& folder, const std::string& address,
                                           std::string* error);

}  // namespace standalone
