// The studio's HTTP and event API over loopback (127.0.0.1 only), with the real module and
// the example scene: who is let in, one session at a time, picks through a view of the
// client's own, dialogs that hold the UI thread until answered, saves confined to the
// start folder. Every wait is bounded.
#include "standalone/studio/studio.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "standalone/studio/request_guard.h"
#include "standalone/studio/save_path.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

constexpr int kPickObject = 1002, kSaveImage = 1003, kSplineBlending = 1021, kWidthSpinner = 1048;

TEST(RequestGuard, OnlyTheStudiosOwnHostOriginAndToken) {
  const std::string token = "a1b2c3";
  const std::string cookie = TokenCookieName(8080) + "=" + token;
  struct Case {
    const char* what;
    RequestFacts facts;
    bool allowed;
  };
  const Case cases[] = {
      {"query token", {"127.0.0.1:8080", "", token, "", ""}, true},
      {"header token, own origin", {"127.0.0.1:8080", "http://127.0.0.1:8080", "", token, ""}, true},
      {"cookie token, localhost", {"LOCALHOST:8080", "http://localhost:8080", "", "", "a=1; " + cookie}, true},
      {"no token", {"127.0.0.1:8080", "", "", "", ""}, false},
      {"wrong token", {"127.0.0.1:8080", "", "a1b2c4", "", ""}, false},
      {"token prefix", {"127.0.0.1:8080", "", "a1b2c", "", ""}, false},
      {"another port's cookie", {"127.0.0.1:8080", "", "", "", TokenCookieName(8081) + "=" + token}, false},
      {"rebound host name", {"attacker.example:8080", "", token, "", ""}, false},
      {"other port in Host", {"127.0.0.1:8081", "", token, "", ""}, false},
      {"no Host", {"", "", token, "", ""}, false},
      {"foreign origin", {"127.0.0.1:8080", "http://attacker.example", token, "", ""}, false},
      {"opaque origin", {"127.0.0.1:8080", "null", token, "", ""}, false},
      {"https origin", {"127.0.0.1:8080", "https://127.0.0.1:8080", token, "", ""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(!CheckRequest(c.facts, 8080, token).has_value(), c.allowed) << c.what;
  EXPECT_NE(NewToken(), NewToken());
  EXPECT_EQ(NewToken().size(), 64u);
}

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

TEST(SavePath, StaysInTheStartFolderUnlessAnyPathIsAllowed) {
  TempFolder start, elsewhere;
  fs::create_directory(start.path + "/sub");
  fs::create_symlink(elsewhere.path, start.path + "/out");  // a link that leads outside
  const std::string canonicalStart = fs::canonical(start.path).string();
  const std::string outside = fs::canonical(elsewhere.path).string() + "/a.png";
  struct Case {
    std::string name;
    bool anyPath;
    std::string path;  // "" when refused
  };
  const Case cases[] = {
      {"a.png", false, canonicalStart + "/a.png"},
      {"sub/b.TIF", false, canonicalStart + "/sub/b.TIF"},
      {"sub/../c.exr", false, canonicalStart + "/c.exr"},
      {"../a.png", false, ""},
      {"sub/../../a.png", false, ""},
      {"out/a.png", false, ""},
      {"out/a.png", true, ""},  // relative names stay inside even with --allow-any-path
      {outside, false, ""},
      {outside, true, outside},
      {"missing/a.png", false, ""},
      {"a.txt", false, ""},
      {"sub", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SaveTarget target;
    std::string error;
    const bool ok = ResolveSavePath(c.name, start.path, c.anyPath, &target, &error);
    EXPECT_EQ(ok, !c.path.empty()) << c.name << ": " << error;
    if (ok) {
      EXPECT_EQ(target.path, c.path) << c.name;
    } else {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

// ---- The studio over loopback.

// The event stream read on a thread of its own: every event kept, the session id noted.
class EventReader {
 public:
  EventReader(int port, const std::string& token) : client_("127.0.0.1", port) {
    client_.set_read_timeout(5, 0);
    thread_ = std::thread([this, token] {
      auto result = client_.Get(("/api/events?token=" + token).c_str(), [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, size);
        for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos; buffer_.erase(0, end + 2)) {
          std::string block = buffer_.substr(0, end), name, payload;
          std::size_t e = block.find("event: "), d = block.find("data: ");
          if (e == std::string::npos || d == std::string::npos) continue;
          name = block.substr(e + 7, block.find('\n', e) - e - 7);
          payload = block.substr(d + 6, block.find('\n', d) == std::string::npos ? std::string::npos : block.find('\n', d) - d - 6);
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
  std::optional<json> WaitFor(const std::function<bool(const std::string&, const json&)>& want, std::size_t* from = nullptr) {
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
  std::unique_ptr<Studio> studio;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(StudioApi, EveryRequestNeedsTheTokenTheOwnHostAndOrigin) {
  const std::string host = "127.0.0.1:" + std::to_string(studio->port());
  struct Case {
    const char* what;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const std::string t = studio->token();
  const Case cases[] = {
      {"page with token", "/?token=" + t, {}, 200},
      {"state with header token", "/api/state", {{"X-Maploom-Token", t}}, 200},
      {"page without token", "/", {}, 403},
      {"script without token", "/app.js", {}, 403},
      {"events without token", "/api/events", {}, 403},
      {"image without token", "/api/image.png", {}, 403},
      {"foreign origin", "/api/state?token=" + t, {{"Origin", "http://attacker.example"}}, 403},
      {"rebound host", "/api/state?token=" + t, {{"Host", "attacker.example:" + std::to_string(studio->port())}}, 403},
      {"nothing else is served", "/etc/passwd?token=" + t, {}, 404},
      {"no file of the scene folder", "/example.json?token=" + t, {}, 404},
      {"no help page before Help", "/help/help.html?token=" + t, {}, 404},
  };
  for (const Case& c : cases) {
    auto r = client->Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
  auto page = client->Get(("/?token=" + t).c_str());
  ASSERT_TRUE(page);
  EXPECT_NE(page->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
  // A refused POST changes nothing: the width spinner keeps its value.
  auto refused = client->Post("/api/action", {{"Origin", "http://attacker.example"}, {"X-Maploom-Token", t}},
                              json{{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 800}}.dump(),
                              "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto state = client->Get("/api/state", Headers());
  ASSERT_TRUE(state);
  EXPECT_EQ((*Control(json::parse(state->body), kWidthSpinner))["value"], 640);
}

TEST_F(StudioApi, OneSessionAtATimeAndActionsOnlyFromIt) {
  const json spin{{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 700}};
  EXPECT_EQ(Post("/api/action", spin, "").first, 409) << "no session yet";
  {
    EventReader first(studio->port(), studio->token());
    const std::string session = first.Session();
    ASSERT_FALSE(session.empty());
    EventReader second(studio->port(), studio->token());
    EXPECT_EQ(second.EndedWith(), 409);
    EXPECT_EQ(Post("/api/action", spin, "not-the-session").first, 409);
    auto [status, reply] = Post("/api/action", spin, session);
    EXPECT_EQ(status, 200);
    EXPECT_EQ((*Control(reply["state"], kWidthSpinner))["value"], 700);
    EXPECT_EQ((*Control(reply["state"], 1028))["text"], "700") << "the edit field follows the spinner";
    // The state reaches the stream too.
    EXPECT_TRUE(first.WaitFor([](const std::string& name, const json& s) {
      return name == "state" && (*Control(s, kWidthSpinner))["value"] == 700;
    }));
  }
  // The first session ended with its stream; a new one may start.
  for (int i = 0; i < 50; ++i) {
    EventReader again(studio->port(), studio->token());
    if (!again.Session().empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "no new session after the first ended";
}

TEST_F(StudioApi, AClickInTheClientsViewIsTheHostsHitTestAndShowsTheImage) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  // Outside pick mode a click does nothing.
  auto [s0, idle] = Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session);
  EXPECT_EQ(s0, 200);
  EXPECT_FALSE(idle["picked"]);

  auto [s1, entered] = Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  EXPECT_EQ(s1, 200);
  EXPECT_TRUE(entered["state"]["pickMode"]);
  EXPECT_TRUE((*Control(entered["state"], kPickObject))["pressed"]);
  // The box covers world x 0..2, y 0..1.5: pixels 100..180 x 240..300 in this view. Far
  // off it nothing is hit and the mode stays on.
  auto [s2, missed] = Post("/api/viewport/click", {{"x", 400}, {"y", 20}, {"view", TopView()}}, session);
  EXPECT_FALSE(missed["picked"]);
  EXPECT_TRUE(missed["state"]["pickMode"]);
  auto [s3, picked] = Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session);
  EXPECT_TRUE(picked["picked"]);
  EXPECT_FALSE(picked["state"]["pickMode"]);
  EXPECT_EQ((*Control(picked["state"], kPickObject))["text"], "Box");
  const json image = picked["state"]["image"];
  EXPECT_TRUE(image["open"]);
  EXPECT_EQ(image["width"], 640);
  EXPECT_EQ(image["height"], 480);

  auto png = client->Get("/api/image.png", Headers());
  ASSERT_TRUE(png);
  ASSERT_EQ(png->status, 200);
  ASSERT_GT(png->body.size(), 33u);
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<unsigned char>(png->body[24]), 16) << "16 bits per channel on the wire";

  // The person closes the window: the next setting change draws nothing.
  auto [s4, closed] = Post("/api/image/close", json::object(), session);
  EXPECT_FALSE(closed["state"]["image"]["open"]);
  auto [s5, changed] = Post("/api/action", {{"page", 0}, {"id", 1016}, {"action", "click"}}, session);
  EXPECT_FALSE(changed["state"]["image"]["open"]);
  EXPECT_EQ(changed["state"]["image"]["version"], closed["state"]["image"]["version"]);
}

TEST_F(StudioApi, AMessageBoxHoldsTheUiThreadUntilThePageAnswers) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  std::size_t from = 0;  // past the events already read
  for (int answer : {2 /* Cancel */, 1 /* OK */}) {
    auto click = std::async(std::launch::async, [&] {
      return Post("/api/action", {{"page", 0}, {"id", kSplineBlending}, {"action", "click"}}, session);
    });
    auto shown = events.WaitFor(
        [](const std::string& name, const json& s) { return name == "state" && s["dialog"].is_object(); }, &from);
    ASSERT_TRUE(shown);
    const json dialog = (*shown)["dialog"];
    EXPECT_EQ(dialog["caption"], "Time Warning");
    EXPECT_EQ(dialog["answers"], json::array({1, 2}));
    EXPECT_EQ(click.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "the click waits";
    EXPECT_EQ(Post("/api/answer", {{"dialog", dialog["id"]}, {"answer", 6}}, session).first, 400) << "no Yes button";
    EXPECT_EQ(Post("/api/answer", {{"dialog", dialog["id"]}, {"answer", answer}}, session).first, 200);
    auto [status, reply] = click.get();
    EXPECT_EQ(status, 200);
    EXPECT_EQ((*Control(reply["state"], kSplineBlending))["checked"], answer == 1);
    EXPECT_TRUE(reply["state"]["dialog"].is_null());
    EXPECT_EQ(Post("/api/answer", {{"dialog", dialog["id"]}, {"answer", 1}}, session).first, 409) << "answered once";
  }
}

TEST_F(StudioApi, SaveImageAsksForANameInsideTheStartFolder) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  ASSERT_TRUE(Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session).second["picked"]);

  auto save = std::async(std::launch::async, [&] {
    return Post("/api/action", {{"page", 0}, {"id", kSaveImage}, {"action", "click"}}, session);
  });
  auto shown = events.WaitFor([](const std::string& name, const json& s) {
    return name == "state" && s["dialog"].is_object() && s["dialog"]["kind"] == "file";
  });
  ASSERT_TRUE(shown);
  const json id = (*shown)["dialog"]["id"];
  EXPECT_EQ((*shown)["dialog"]["caption"], "Select File");
  auto [bad, why] = Post("/api/answer", {{"dialog", id}, {"answer", 1}, {"file", "../escape.png"}}, session);
  EXPECT_EQ(bad, 400);
  EXPECT_NE(why["error"].get<std::string>().find("outside"), std::string::npos);
  EXPECT_EQ(Post("/api/answer", {{"dialog", id}, {"answer", 1}, {"file", "layout.tif"}}, session).first, 200);
  EXPECT_EQ(save.get().first, 200);
  EXPECT_TRUE(fs::exists(folder.path + "/layout.tif"));
  EXPECT_FALSE(fs::exists(fs::path(folder.path).parent_path() / "escape.png"));
}

TEST_F(StudioApi, WatchLoadsTheChangedSceneAndThePluginForgetsItsNode) {
  studio->Stop();
  // A copy of the example beside its photos, watched.
  const fs::path examples = fs::path(MAPLOOM_SOURCE_DIR) / "examples";
  fs::copy(examples / "photos", fs::path(folder.path) / "photos", fs::copy_options::recursive);
  scenePath = folder.path + "/scene.json";
  fs::copy_file(examples / "example.json", scenePath);
  Begin(true);
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  ASSERT_TRUE(Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session).second["picked"]);

  std::string text;
  {
    std::ifstream in(scenePath);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = text.find("\"name\": \"Box\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "\"name\": \"Crate\"");
  {
    std::ofstream out(scenePath + ".new");
    out << text;
  }
  fs::rename(scenePath + ".new", scenePath);
  ASSERT_TRUE(events.WaitFor([](const std::string& name, const json&) { return name == "scene"; }));
  auto scene = client->Get("/api/scene", Headers());
  ASSERT_TRUE(scene);
  EXPECT_NE(scene->body.find("\"Crate\""), std::string::npos);
  EXPECT_EQ(scene->body.find("\"Box\""), std::string::npos);
  // The new node is picked as any other; the old one is gone for the plug-in.
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  auto [status, picked] = Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session);
  EXPECT_TRUE(picked["picked"]);
  EXPECT_EQ((*Control(picked["state"], kPickObject))["text"], "Crate");
}

TEST_F(StudioApi, StoppingAnswersAnOpenDialogAndEndsTheWaitingRequest) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  auto click = std::async(std::launch::async, [&] {
    return Post("/api/action", {{"page", 0}, {"id", kSplineBlending}, {"action", "click"}}, session);
  });
  ASSERT_TRUE(events.WaitFor([](const std::string& name, const json& s) { return name == "state" && s["dialog"].is_object(); }));
  studio->Stop();
  EXPECT_EQ(click.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace standalone
