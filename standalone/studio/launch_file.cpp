// A private page that forwards the browser to the studio, so no argument carries the token.
#include "standalone/studio/launch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace standalone {
namespace {

// Turns an address into a small web page and writes that page to a newly created file. The address
// is escaped first because it lands in two double-quoted attributes, the refresh target and the
// fallback link. A failure after the file exists removes it again, so a half-written page is not
// left for the browser to open.
std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> WriteLaunchFile(const std::string& folder, const std::string& address,
                                           std::string* error) {
  const std::string path = folder + "/open.html";
  const std::string target = HtmlEscaped(address);
  const std::string page =
      "<!doctype html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<meta http-equiv=\"refresh\" content=\"0; url=" +
      target +
      "\">\n"
      "<title>Maploom Studio</title>\n<a href=\"" +
      target + "\">Open Maploom Studio</a>\n";
  // The mode is given at creation, so there is no moment when other users could open the file, as
  // there would be with a later chmod.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = path + ": cannot be made (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  std::size_t written = 0;
  // write() may take only part of the buffer, so each round resumes at `written`.
  while (written < page.size()) {
    const ssize_t n = write(fd, page.data() + written, page.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = path + ": cannot be written (" + std::strerror(errno) + ")";
      close(fd);
      unlink(path.c_str());
      return std::nullopt;
    }
    written += static_cast<std::size_t>(n);
  }
  // close() can report a delayed write error, so it counts as part of the writing.
  if (close(fd) != 0) {
    *error = path + ": cannot be written (" + std::strerror(errno) + ")";
    unlink(path.c_str());
    return std::nullopt;
  }
  return "file://" + path;
}

}  // namespace standalone
