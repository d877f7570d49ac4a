// The studio's checks of every request: its own Host, its own Origin, the token.
#include "standalone/studio/request_guard.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace standalone {
namespace {

// Decides whether a request may proceed. CheckRequest tests Host, then Origin, then the path, and
// only for an API or help path looks at the token and, failing that, the ticket; the first failing
// test gives the refusal. Its redeem callback has the signature of TicketBook::Redeem, and the
// book guards its map of tickets with a mutex. Both the token and the tickets are compared through
// SameSecret, and tickets are cut from NewToken's output.
std::string Lower(std::string s) {
  // The cast to unsigned char comes first because std::tolower is undefined for negative char
  // values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares in time that depends only on the lengths, so the token cannot be guessed a
// character at a time from answer times.
bool SameSecret(const std::string& a, const std::string& b) {
  // Two empty strings do not match, so an absent token parameter never passes, even against an
  // empty token.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool NeedsToken(const std::string& path) {
  return path.rfind("/api/", 0) == 0 || path.rfind("/help/", 0) == 0 || path == "/api" || path == "/help";
}

bool TakesTicket(const std::string& method, const std::string& path) {
  return method == "GET" && (path == "/api/events" || path == "/api/image.png" || path.rfind("/help/", 0) == 0);
}

std::optional<Refusal> CheckRequest(const RequestFacts& request, int port, const std::string& token,
                                    const std::function<bool(const std::string&)>& redeem) {
  const std::string p = std::to_string(port);
  const std::string host = Lower(request.host);
  // The port is part of the comparison, so a bare "localhost" is refused.
  if (host != "127.0.0.1:" + p && host != "localhost:" + p)
    return Refusal{403, "the request names another host (\"" + request.host + "\")"};
  if (!request.origin.empty()) {
    const std::string origin = Lower(request.origin);
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p)
      return Refusal{403, "requests from other pages are refused (origin \"" + request.origin + "\")"};
  }
  if (!NeedsToken(request.path)) return std::nullopt;
  // The token is tried before the ticket, so a request carrying both leaves its ticket unspent.
  if (SameSecret(request.queryToken, token) || SameSecret(request.headerToken, token)) return std::nullopt;
  if (!request.ticket.empty()) {
    if (!TakesTicket(request.method, request.path))
      return Refusal{403, "a ticket opens only the event stream, the image and the help page"};
    if (redeem && redeem(request.ticket)) return std::nullopt;
    return Refusal{403, "the ticket is unknown, spent or expired: take a new one"};
  }
  return Refusal{403, "the studio's token is missing or wrong: open the address the studio printed"};
}

std::string TicketBook::Issue() {
  const std::string ticket = NewToken().substr(0, 32);
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  std::erase_if(issued_, [&](const auto& entry) { return entry.second <= now; });
  // Makes room before the insertion: at 64 entries one goes, leaving 63, and the new ticket brings
  // the map back to 64.
  while (issued_.size() >= kKept)
    issued_.erase(std::min_element(issued_.begin(), issued_.end(),
                                   [](const auto& x, const auto& y) { return x.second < y.second; }));
  issued_[ticket] = now + lifetime_;
  return ticket;
}

bool TicketBook::Redeem(const std::string& ticket) {
  std::lock_guard lock(mutex_);
  auto found = issued_.end();
  for (auto it = issued_.begin(); it != issued_.end(); ++it)  // every entry compared: no early answer to time
    if (SameSecret(it->first, ticket)) found = it;
  if (found == issued_.end()) return false;
  const bool fresh = found->second > Clock::now();
  // The entry goes whether or not it is still fresh, all under one lock, so two concurrent calls
  // cannot both spend it.
  issued_.erase(found);
  return fresh;
}

std::string NewToken() {
  std::random_device random;  // the system's random source (getrandom / /dev/urandom)
  static const char* const kHex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    // Each 32-bit word gives eight digits, lowest four bits first; eight words make 64.
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) token += kHex[word & 0xF];
  }
  return token;
}

}  // namespace standalone
