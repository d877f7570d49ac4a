// Who may talk to the studio: only a page it served itself, on the loopback address, that
// knows the token.
//
// - Host must name the studio's own address (127.0.0.1:PORT or localhost:PORT), so a
//   foreign name that resolves to the loopback address (DNS rebinding) is refused;
// - Origin, when sent, must be that same address, so no other site or local page can drive
//   the studio through the browser;
// - the token must come with every request: as the query parameter "token", the header
//   "X-Maploom-Token" or the cookie the page's first answer sets.
#pragma once

#include <optional>
#include <string>

namespace standalone {

struct RequestFacts {
  std::string host;         // the Host header
  std::string origin;       // the Origin header ("" when absent)
  std::string queryToken;   // ?token=
  std::string headerToken;  // X-Maploom-Token
  std::string cookies;      // the Cookie header
};

struct Refusal {
  int status = 403;
  std::string reason;
};

// The name of the cookie that carries the token of the studio on `port` (cookies do not
// tell ports apart, so two studios need two names).
std::string TokenCookieName(int port);

// Nothing when the request may proceed, else the status and a one-line reason.
std::optional<Refusal> CheckRequest(const RequestFacts& request, int port, const std::string& token);

// 32 random bytes as 64 hexadecimal digits, from the system's random source.
std::string NewToken();

}  // namespace standalone
