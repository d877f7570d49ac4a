// The studio's tests' helpers: a temporary folder, the event stream read on a thread of
// its own, and a studio on 127.0.0.1 with the real module and the example scene. Every wait
// is bounded.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "standalone/studio/studio.h"

namespace standalone {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kPickObject = 1002, kSaveImage = 1003, kSplineBlending = 1021, kWidthSpinner = 1048;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/maploom-studio-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// The event stream read on a thread of its own: every event kept, the session id noted.
class EventReader {
 public:
  EventReader(int port, const std::string& token) : client_("127.0.0.1", port) {
    client_.set_read_timeout(5, 0);
    thread_ = std::thread([this, token] {
      auto result = client_.Get(("/api/events?token=" + token).c_str(), [this](const char* data,
                                                                               std::size_t size) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, size);
        for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos; buffer_.erase(0, end + 2)) {
          std::string block = buffer_.substr(0, end), name, payload;
          std::size_t e = block.find("event: "), d = block.find("data: ");
          if (e == std::string::npos || d == std::string::npos) continue;
          name = block.substr(e + 7, block.find('\n', e) - e - 7);
          payload =
              block.substr(d + 6, block.find('\n', d) == std::string::npos ? std::string::npos
                                                                           : block.find('\n', d) - d - 6);
          events_.push_back({name, json::parse(payload, nullptr, false)});
          if (name == "session") session_ = events_.back().second["id"];
        }
        changed_.notify_all();
        return !stop_;
      });
      std::lock_guard lock(mutex_);
      status_ = result ? result->status : -1;
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~EventReader() {
    stop_ = true;
    thread_.join();  // the server pings every second, so the receiver sees stop_ soon
  }
  // The first event (after `from`) that satisfies want, waiting at most 10 s.
  std::optional<json> WaitFor(const std::function<bool(const std::string&, const json&)>& want,
                              std::size_t* from = nullptr) {
    std::unique_lock lock(mutex_);
    std::size_t next = from ? *from : 0;
    std::optional<json> found;
    changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (; next < events_.size(); ++next)
        if (want(events_[next].first, events_[next].second)) {
          found = events_[next].second;
          ++next;
          return true;
        }
      return ended_;
    });
    if (from) *from = next;
    return found;
  }
  std::string Session() {
    WaitFor([](const std::string& name, const json&) { return name == "session"; });
    std::lock_guard lock(mutex_);
    return session_;
  }
  int EndedWith() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_; });
    return ended_ ? status_ : 0;
  }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::vector<std::pair<std::string, json>> events_;
  std::string session_;
  std::atomic<bool> stop_{false};
  bool ended_ = false;
  int status_ = 0;
};

class StudioApi : public ::testing::Test {
 protected:
  void SetUp() override { Begin(false); }
  void Begin(bool watch) {
    StudioOptions o;
    o.scenePath = scenePath;
    o.watch = watch;
    o.scene.modulePath = MAPLOOM_MODULE_PATH;
    o.startFolder = folder.path;
    o.noBrowser = true;
    o.cameras = cameras;
    studio = std::make_unique<Studio>(o);
    std::string error;
    ASSERT_TRUE(studio->Start(&error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", studio->port());
    client->set_read_timeout(20, 0);
    client->set_connection_timeout(5, 0);
  }
  void TearDown() override {
    client.reset();
    if (studio) studio->Stop();
  }

  httplib::Headers Headers(const std::string& session = "") {
    httplib::Headers h{{"X-Maploom-Token", studio->token()}};
    if (!session.empty()) h.emplace("X-Maploom-Session", session);
    return h;
  }
  // POSTs JSON on a connection of its own (a waiting action holds one), answering status and body.
  std::pair<int, json> Post(const std::string& path, const json& body, const std::string& session) {
    httplib::Client c("127.0.0.1", studio->port());
    c.set_read_timeout(20, 0);
    auto r = c.Post(path.c_str(), Headers(session), body.dump(), "application/json");
    if (!r) return {-1, json()};
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  static const json* Control(const json& state, int id) {
    for (const json& c : state["pages"][0]["controls"])
      if (c["id"] == id) return &c;
    return nullptr;
  }
  // The top view the page would draw: world x to the right, world y up, 40 pixels a unit,
  // the origin at pixel (100, 300).
  static json TopView() { return {40, 0, 0, 100, 0, -40, 0, 300, 0, 0, 0, 1}; }

  TempFolder folder;
  std::string scenePath = std::string(MAPLOOM_SOURCE_DIR) + "/examples/example.json";
  CameraSource cameras;  // --cameras, --photos, --camera-transform
  std::unique_ptr<Studio> studio;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace standalone
