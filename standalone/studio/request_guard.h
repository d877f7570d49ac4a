// Who may talk to the studio: only a page it served itself, on the loopback address, that
// knows the token.
//
// - Host must name the studio's own address (127.0.0.1:PORT or localhost:PORT), so a
//   foreign name that resolves to the loopback address (DNS rebinding) is refused;
// - Origin, when sent, must be that same address, so no other site or local page can drive
//   the studio through the browser;
// - every request for the API or the help page must carry the token: as the header
//   "X-Maploom-Token" or the query parameter "token", or a one-time ticket the page took
//   with the token ("ticket", only for the URLs a page cannot add a header to). The page's
//   own files hold no secret and need none. No cookie is ever read: browsers send a
//   127.0.0.1 cookie to every port, so it would reach other local servers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace standalone {

struct RequestFacts {
  std::string host;         // the Host header
  std::string origin;       // the Origin header ("" when absent)
  std::string queryToken;   // ?token=
  std::string headerToken;  // X-Maploom-Token
  std::string method;       // "GET", "POST", ...
  std::string path;         // without the query
  std::string ticket;       // ?ticket=
};

struct Refusal {
  int status = 403;
  std::string reason;
};

// Whether the path needs the token (or a ticket): the API and the help page. Everything
// else is one of the page's own files, or nothing.
bool NeedsToken(const std::string& path);

// Whether a ticket may stand in for the token at this path: the event stream, the image
// and the help page, fetched with GET.
bool TakesTicket(const std::string& method, const std::string& path);

// Nothing when the request may proceed, else the status and a one-line reason. A ticket is
// offered to `redeem` (which spends it) only once Host, Origin and the path allow one.
std::optional<Refusal> CheckRequest(const RequestFacts& request, int port, const std::string& token,
                                    const std::function<bool(const std::string&)>& redeem = nullptr);

// One-time tickets: each good for one use within its lifetime. At most kKept are
// outstanding; the oldest goes first.
class TicketBook {
 public:
  static constexpr std::size_t kKept = 64;
  explicit TicketBook(std::chrono::milliseconds lifetime = std::chrono::seconds(30)) : lifetime_(lifetime) {}
  std::string Issue();
  // Spends the ticket: true only for a ticket issued here, unspent and in its lifetime.
  bool Redeem(const std::string& ticket);
  std::chrono::milliseconds lifetime() const { return lifetime_; }

 private:
  using Clock = std::chrono::steady_clock;
  std::mutex mutex_;
  std::chrono::milliseconds lifetime_;
  std::map<std::string, Clock::time_point> issued_;  // ticket -> when it expires
};

// 32 random bytes as 64 hexadecimal digits, from the system's random source.
std::string NewToken();

}  // namespace standalone
