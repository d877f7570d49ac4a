// The studio's checks of every request: its own Host, its own Origin, the token.
#include "standalone/studio/request_guard.h"

#include <cctype>
#include <random>

namespace standalone {
namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which a plain char above 127 may become.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares in time that depends only on the lengths, so the token cannot be guessed a
// character at a time from answer times.
bool SameSecret(const std::string& a, const std::string& b) {
  // Two empty strings count as different, so an absent token is refused even if the expected one
  // is empty.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Gathers the differing bits of every position and has no early exit; adding one would bring
  // back the timing difference.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string CookieValue(const std::string& cookies, const std::string& name) {
  std::size_t at = 0;
  while (at < cookies.size()) {
    std::size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    std::string pair = cookies.substr(at, end - at);
    std::size_t first = pair.find_first_not_of(' ');
    if (first != std::string::npos) pair.erase(0, first);
    // Requiring "=" right after the name keeps "maploom-studio-80" from matching the cookie
    // "maploom-studio-8080". The first match wins.
    if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return "";
}

}  // namespace

std::string TokenCookieName(int port) { return "maploom-studio-" + std::to_string(port); }

std::optional<Refusal> CheckRequest(const RequestFacts& request, int port, const std::string& token) {
  const std::string p = std::to_string(port);
  const std::string host = Lower(request.host);
  // The port is part of the comparison, so a Host without one is refused here. Case is ignored:
  // "LocalHost:8080" passes on port 8080.
  if (host != "127.0.0.1:" + p && host != "localhost:" + p)
    return Refusal{403, "the request names another host (\"" + request.host + "\")"};
  // An absent Origin is let through to the token check, which applies either way.
  if (!request.origin.empty()) {
    const std::string origin = Lower(request.origin);
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p)
      return Refusal{403, "requests from other pages are refused (origin \"" + request.origin + "\")"};
  }
  const std::string cookie = CookieValue(request.cookies, TokenCookieName(port));
  // One matching source is enough, so a stale cookie does not block a request with the right query
  // token.
  if (!SameSecret(request.queryToken, token) && !SameSecret(request.headerToken, token) && !SameSecret(cookie, token))
    return Refusal{403, "the studio's token is missing or wrong: open the address the studio printed"};
  return std::nullopt;
}

std::string NewToken() {
  std::random_device random;  // the system's random source (getrandom / /dev/urandom)
  static const char* const kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    // Eight words of eight hexadecimal digits give 64 characters. The lowest four bits come out
    // first, so 0x12345678 would be written "87654321".
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) token += kHex[word & 0xF];
  }
  return token;
}

}  // namespace standalone
