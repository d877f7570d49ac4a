// The studio's routes: one handler each, behind one check of every request (its own Host
// and Origin, the token or a ticket where one is needed), and the way actions reach the UI
// thread.
#include "standalone/studio/studio_impl.h"

using nlohmann::json;

namespace standalone {

void Studio::Impl::Routes() {
  server_.set_read_timeout(5);
  server_.set_write_timeout(5);
  // 1 << 20 is 1,048,576 bytes, the largest request body accepted.
  server_.set_payload_max_length(1 << 20);
  // Runs before any route is matched, so no handler below sees a request that Admit has refused.
  server_.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return Admit(req, res); });

  using Handler = void (Impl::*)(const httplib::Request&, httplib::Response&);
  // Binds a member function to this object in the form the server calls. The lambdas hold a bare
  // pointer, so the Impl must outlive the server's handling of requests.
  auto route = [this](Handler handler) {
    return
        [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
  };
  // One path segment with at most one lower-case extension: "/app.js" matches, and so does "/"
  // because the name may be empty. "/api/state" doesn't, because of its second slash, and falls to
  // the routes below.
  server_.Get(R"(/([A-Za-z0-9_\-]*(\.[a-z]+)?))", route(&Impl::ServeAsset));
  server_.Get("/help/([^/]+)", route(&Impl::ServeHelp));
  server_.Get("/api/state", route(&Impl::ServeState));
  server_.Get("/api/scene", route(&Impl::ServeScene));
  server_.Get("/api/scene.bin", route(&Impl::ServeSceneBinary));
  server_.Get("/api/image.png", route(&Impl::ServeImage));
  server_.Get("/api/events", route(&Impl::ServeEvents));
  server_.Post("/api/ticket", route(&Impl::IssueTicket));
  server_.Post("/api/action", route(&Impl::HandleAction));
  server_.Post("/api/viewport/click", route(&Impl::HandleClick));
  server_.Post("/api/viewport/pick-node", route(&Impl::HandlePickNode));
  server_.Post("/api/pick-mode/end", route(&Impl::HandleEndPick));
  server_.Post("/api/image/close", route(&Impl::HandleCloseImage));
  server_.Post("/api/answer", route(&Impl::HandleAnswer));
  server_.Post("/api/defaults", route(&Impl::HandleDefaults));
}

httplib::Server::HandlerResponse Studio::Impl::Admit(const httplib::Request& req, httplib::Response& res) {
  // A header or parameter the request lacks arrives as an empty string, so CheckRequest sees
  // absent and empty alike.
  RequestFacts facts{req.get_header_value("Host"),
                     req.get_header_value("Origin"),
                     req.get_param_value("token"),
                     req.get_header_value("X-Maploom-Token"),
                     req.method,
                     req.path,
                     req.get_param_value("ticket")};
  // The ticket is redeemed through a callback, which leaves it to CheckRequest whether and when
  // that happens.
  if (auto refusal =
          CheckRequest(facts, port, token, [this](const std::string& t) { return tickets_.Redeem(t); })) {
    res.status = refusal->status;
    res.set_content(refusal->reason + "\n", "text/plain");
    // Handled ends the request here with the refusal; Unhandled at the end lets the routing go on.
    return httplib::Server::HandlerResponse::Handled;
  }
  // The page and what it loads come only from here, and it is never framed.
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; frame-ancestors 'none'");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  // State, scene and image change while their addresses stay the same, so the browser must not
  // answer from its cache.
  res.set_header("Cache-Control", "no-store");
  return httplib::Server::HandlerResponse::Unhandled;
}

void Studio::Impl::Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

bool Studio::Impl::SessionOk(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mutex_);
  // The test for an empty session_ matters: a request without the header yields "", which would
  // otherwise equal a session not yet begun.
  if (!session_.empty() && req.get_header_value("X-Maploom-Session") == session_) return true;
  Reply(res, 409,
        {{"error", session_.empty() ? "no browser session: open the page first"
                                    : "the studio is open in another window"}});
  return false;
}

std::string Studio::Impl::StateText() {
  // Returns a copy made under the lock, so callers can send or parse it while the UI thread
  // replaces the original.
  std::lock_guard lock(mutex_);
  return stateJson_;
}

void Studio::Impl::Act(httplib::Response& res, const std::string& what, const std::function<json()>& fn) {
  json result;
  // The lambda uses this request's locals by reference; the worker waits in Invoke and reads
  // result only afterwards.
  const bool ran = ui_.Invoke([&] {
    progress_ = {};
    progress_.what = what;
    progress_.start = std::chrono::steady_clock::now();
    saving_.reset();
    // Compared after the action: a save is announced only if the action added no host error, a
    // target was chosen in the file dialog and the file is there.
    const std::size_t errorsBefore = Host().errors.size();
    PublishProgress(true);
    result = fn();
    // Comes after fn, so the checks and warnings in the state published below describe what the
    // action left behind.
    Recheck();
    if (saving_ && Host().errors.size() == errorsBefore) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(saving_->path, ec)) {
        std::lock_guard lock(mutex_);
        const SavedEvent saved{std::filesystem::path(saving_->path).filename().string(), saving_->path,
                               image_.state.width, image_.state.height};
        events_.Publish("saved", ToJson(saved).dump());
      }
    }
    saving_.reset();
    // Progress ends before the state goes out, and both happen inside the UI-thread call, so the
    // reply below already carries the final state.
    PublishProgress(false);
    PublishState();
  });
  // Invoke didn't run the action, so there is no result to add a state to.
  if (!ran) return Reply(res, 503, {{"error", "the studio is ending"}});
  result["state"] = json::parse(StateText());
  // A result without "ok" counts as success and gives 200; {"ok": false} gives 409, still with the
  // state attached.
  Reply(res, result.value("ok", true) ? 200 : 409, result);
}

}  // namespace standalone
