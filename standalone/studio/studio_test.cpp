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
#include "standalone/studio/studio_test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

// Checks the request guard, the ticket book and save paths by direct calls first, then a running
// Studio through the StudioApi fixture. A fixture test typically opens an EventReader, takes the
// session id from its stream and hands it to Post, because actions without the current session are
// refused. Action replies carry the new state, in which Control looks up a control by id, and the
// stream carries states too. That second path matters for dialogs: the click's request stays
// blocked, so it runs in std::async while the test thread learns of the dialog from the stream and
// answers it.
TEST(RequestGuard, OnlyTheStudiosOwnHostOriginAndToken) {
  const std::string token = "a1b2c3";
  struct Case {
    const char* what;
    RequestFacts facts;
    bool allowed;
  };
  const Case cases[] = {
      {"query token", {"127.0.0.1:8080", "", token, "", "GET", "/api/state", ""}, true},
      {"header token, own origin", {"127.0.0.1:8080", "http://127.0.0.1:8080", "", token, "POST", "/api/action", ""}, true},
      {"header token, localhost", {"LOCALHOST:8080", "http://localhost:8080", "", token, "GET", "/help/h.html", ""}, true},
      {"the page's files need none", {"127.0.0.1:8080", "", "", "", "GET", "/app.js", ""}, true},
      {"the page itself needs none", {"localhost:8080", "", "", "", "GET", "/", ""}, true},
      {"no token", {"127.0.0.1:8080", "", "", "", "GET", "/api/state", ""}, false},
      {"no token for help", {"127.0.0.1:8080", "", "", "", "GET", "/help/h.html", ""}, false},
      {"wrong token", {"127.0.0.1:8080", "", "a1b2c4", "", "GET", "/api/state", ""}, false},
      {"token prefix", {"127.0.0.1:8080", "", "a1b2c", "", "GET", "/api/state", ""}, false},
      {"rebound host name", {"attacker.example:8080", "", token, "", "GET", "/api/state", ""}, false},
      {"rebound host, page file", {"attacker.example:8080", "", "", "", "GET", "/app.js", ""}, false},
      {"other port in Host", {"127.0.0.1:8081", "", token, "", "GET", "/api/state", ""}, false},
      {"no Host", {"", "", token, "", "GET", "/api/state", ""}, false},
      {"foreign origin", {"127.0.0.1:8080", "http://attacker.example", token, "", "GET", "/api/state", ""}, false},
      {"opaque origin", {"127.0.0.1:8080", "null", token, "", "GET", "/api/state", ""}, false},
      {"https origin", {"127.0.0.1:8080", "https://127.0.0.1:8080", token, "", "GET", "/api/state", ""}, false},
      {"good ticket, event stream", {"127.0.0.1:8080", "", "", "", "GET", "/api/events", "good"}, true},
      {"good ticket, image", {"127.0.0.1:8080", "", "", "", "GET", "/api/image.png", "good"}, true},
      {"good ticket, help", {"127.0.0.1:8080", "", "", "", "GET", "/help/h.html", "good"}, true},
      {"bad ticket", {"127.0.0.1:8080", "", "", "", "GET", "/api/events", "bad"}, false},
      {"ticket for the state", {"127.0.0.1:8080", "", "", "", "GET", "/api/state", "good"}, false},
      {"ticket for an action", {"127.0.0.1:8080", "", "", "", "POST", "/api/action", "good"}, false},
      {"ticket, foreign origin", {"127.0.0.1:8080", "http://a.example", "", "", "GET", "/api/events", "good"}, false},
  };
  for (const Case& c : cases) {
    // Counts the calls to redeem, which tells a ticket that was tried and refused from one never
    // looked at: "bad ticket" expects 1, "ticket for the state" expects 0, though both requests
    // are refused.
    int redeemed = 0;
    auto redeem = [&](const std::string& t) {
      ++redeemed;
      return t == "good";
    };
    // CheckRequest answers an optional that holds a value on refusal, so an empty one means the
    // request may pass.
    EXPECT_EQ(!CheckRequest(c.facts, 8080, token, redeem).has_value(), c.allowed) << c.what;
    // A ticket is offered for spending only where it may open the path.
    const bool offered = !c.facts.ticket.empty() && TakesTicket(c.facts.method, c.facts.path) &&
                         c.facts.origin.empty() && c.facts.host == "127.0.0.1:8080";
    EXPECT_EQ(redeemed, offered ? 1 : 0) << c.what;
  }
  EXPECT_NE(NewToken(), NewToken());
  EXPECT_EQ(NewToken().size(), 64u);
}

// The first redeem of a has to happen within the book's 200 ms lifetime, so nothing slow belongs
// between Issue and that line.
TEST(TicketBook, EachTicketOpensOnceWithinItsLifetime) {
  TicketBook book(std::chrono::milliseconds(200));
  const std::string a = book.Issue(), b = book.Issue();
  EXPECT_NE(a, b);
  EXPECT_TRUE(book.Redeem(a));
  EXPECT_FALSE(book.Redeem(a)) << "spent";
  EXPECT_FALSE(book.Redeem("")) << "nothing";
  EXPECT_FALSE(book.Redeem(b.substr(0, 16))) << "a prefix";
  // Sleeping 300 ms outlasts the 200 ms lifetime. Ticket b has not been opened by then, so its
  // refusal covers age, where the second try of a covers reuse.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(book.Redeem(b)) << "expired";
  // Only the newest are kept: the first of many is gone.
  const std::string first = book.Issue();
  // After kKept more tickets, first is number kKept + 1 counted from the newest, just past what
  // the book holds.
  for (std::size_t i = 0; i < TicketBook::kKept; ++i) book.Issue();
  EXPECT_FALSE(book.Redeem(first));
}

TEST(SavePath, StaysInTheStartFolderUnlessAnyPathIsAllowed) {
  TempFolder start, elsewhere;
  fs::create_directory(start.path + "/sub");
  fs::create_symlink(elsewhere.path, start.path + "/out");  // a link that leads outside
  // The expected paths are compared as strings, so they are built from the canonical folder; a
  // link anywhere in the temporary folder's own path would otherwise make equal places look
  // different.
  const std::string canonicalStart = fs::canonical(start.path).string();
  // Only the folder is made canonical, because fs::canonical fails on a path that does not exist
  // and a.png is never created.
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
  // The rows judge where a name ends up, not whether it contains "..": sub/../c.exr comes back to
  // the start folder and is accepted, while sub/../../a.png ends one level above it and is
  // refused.
  for (const Case& c : cases) {
    SaveTarget target;
    std::string error;
    const bool ok = ResolveSavePath(c.name, start.path, c.anyPath, &target, &error);
    // The expected path doubles as the expected verdict: an empty one means refusal, and then the
    // error must have text.
    EXPECT_EQ(ok, !c.path.empty()) << c.name << ": " << error;
    if (ok) {
      EXPECT_EQ(target.path, c.path) << c.name;
    } else {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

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
      {"page without token: it holds no secret", "/", {}, 200},
      {"script without token", "/app.js", {}, 200},
      {"state by the cookie the studio once set", "/api/state",
       {{"Cookie", "maploom-studio-" + std::to_string(studio->port()) + "=" + t}}, 403},
      {"events without token", "/api/events", {}, 403},
      {"image without token", "/api/image.png", {}, 403},
      {"foreign origin", "/api/state?token=" + t, {{"Origin", "http://attacker.example"}}, 403},
      {"rebound host", "/api/state?token=" + t, {{"Host", "attacker.example:" + std::to_string(studio->port())}}, 403},
      {"nothing else is served", "/etc/passwd?token=" + t, {}, 404},
      {"no file of the scene folder", "/example.json?token=" + t, {}, 404},
      {"no help page before Help", "/help/help.html?token=" + t, {}, 404},
  };
  // The 404 rows carry a good token, so they get past the guard and show that the path itself is
  // not served. Without the token a 403 could hide a path that is.
  for (const Case& c : cases) {
    auto r = client->Get(c.path.c_str(), c.headers);
    // An empty result means that no HTTP answer came at all; the test stops here because the next
    // line dereferences it.
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
  auto page = client->Get(("/?token=" + t).c_str());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->has_header("Set-Cookie")) << "a cookie would reach every server on 127.0.0.1";
  // With frame-ancestors 'none' a browser refuses to show the page inside another page's frame.
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
  // A refused POST changes nothing: the width spinner keeps its value.
  auto refused = client->Post("/api/action", {{"Origin", "http://attacker.example"}, {"X-Maploom-Token", t}},
                              json{{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 800}}.dump(),
                              "application/json");
  ASSERT_TRUE(refused);
  // No session is open and none is named, which alone would earn a 409 (see the next test). The
  // 403 shows that the origin is checked before the session.
  EXPECT_EQ(refused->status, 403);
  auto state = client->Get("/api/state", Headers());
  ASSERT_TRUE(state);
  EXPECT_EQ((*Control(json::parse(state->body), kWidthSpinner))["value"], 640);
}

TEST_F(StudioApi, OneSessionAtATimeAndActionsOnlyFromIt) {
  const json spin{{"page", 0}, {"id", kWidthSpinner}, {"action", "spin"}, {"value", 700}};
  EXPECT_EQ(Post("/api/action", spin, "").first, 409) << "no session yet";
  {
    // The block limits the life of this reader: its destructor ends the stream, and with it the
    // session, before the loop below asks for a new one.
    EventReader first(studio->port(), studio->token());
    const std::string session = first.Session();
    ASSERT_FALSE(session.empty());
    EventReader second(studio->port(), studio->token());
    // The second stream is turned away while the first stays open; the newcomer does not take the
    // session over.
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
    // The server may need a moment to notice that the first stream is gone, hence up to 50 tries
    // with 100 ms between them. A refused try is quick: Session stops waiting as soon as the
    // stream has ended and answers an empty id.
    EventReader again(studio->port(), studio->token());
    if (!again.Session().empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "no new session after the first ended";
}

// TopView puts world x at pixel 40x + 100 and world y at 300 - 40y. The click at (140, 270) is
// therefore world (1, 0.75), the middle of the box, and (400, 20) is world (7.5, 7), well away
// from it.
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
  // A hit ends pick mode, where the miss above left it on; a further pick needs another click on
  // the button.
  EXPECT_FALSE(picked["state"]["pickMode"]);
  EXPECT_EQ((*Control(picked["state"], kPickObject))["text"], "Box");
  const json image = picked["state"]["image"];
  EXPECT_TRUE(image["open"]);
  EXPECT_EQ(image["width"], 640);
  EXPECT_EQ(image["height"], 480);

  auto png = client->Get("/api/image.png", Headers());
  ASSERT_TRUE(png);
  ASSERT_EQ(png->status, 200);
  // The PNG signature takes 8 bytes and the complete IHDR chunk 25, together 33, so the reads
  // below stay inside the body.
  ASSERT_GT(png->body.size(), 33u);
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
  // Byte 24 is the bit depth: 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4 of width
  // and 4 of height come before it.
  EXPECT_EQ(static_cast<unsigned char>(png->body[24]), 16) << "16 bits per channel on the wire";

  // The person closes the window: the next setting change draws nothing.
  auto [s4, closed] = Post("/api/image/close", json::object(), session);
  EXPECT_FALSE(closed["state"]["image"]["open"]);
  auto [s5, changed] = Post("/api/action", {{"page", 0}, {"id", 1016}, {"action", "click"}}, session);
  EXPECT_FALSE(changed["state"]["image"]["open"]);
  // An unchanged version proves that nothing was drawn; the open flag alone could not rule out a
  // drawing made behind the closed window.
  EXPECT_EQ(changed["state"]["image"]["version"], closed["state"]["image"]["version"]);
}

TEST_F(StudioApi, AMessageBoxHoldsTheUiThreadUntilThePageAnswers) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  std::size_t from = 0;  // past the events already read
  // Cancel has to come first: it leaves the box unchecked, so the second click tries to switch it
  // on again and raises the same question. After OK the box would already be checked.
  for (int answer : {2 /* Cancel */, 1 /* OK */}) {
    // The request returns only once the dialog is answered, so sending it from the test thread
    // would block the very code that answers. Should an assertion below leave early, the future's
    // destructor waits for the request, which Post's 20 s read timeout bounds.
    auto click = std::async(std::launch::async, [&] {
      return Post("/api/action", {{"page", 0}, {"id", kSplineBlending}, {"action", "click"}}, session);
    });
    // Passing from keeps the place in the stream across rounds. Without it the second round would
    // find the first round's dialog again, with an id that is already answered.
    auto shown = events.WaitFor(
        [](const std::string& name, const json& s) { return name == "state" && s["dialog"].is_object(); }, &from);
    ASSERT_TRUE(shown);
    const json dialog = (*shown)["dialog"];
    EXPECT_EQ(dialog["caption"], "Time Warning");
    EXPECT_EQ(dialog["answers"], json::array({1, 2}));
    EXPECT_EQ(click.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "the click waits";
    // A refused answer leaves the dialog open, so the next line can still answer under the same
    // id.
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
  // The pick draws the image that is then saved.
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
  // The refused name does not close the dialog either: the same id takes layout.tif afterwards.
  auto [bad, why] = Post("/api/answer", {{"dialog", id}, {"answer", 1}, {"file", "../escape.png"}}, session);
  EXPECT_EQ(bad, 400);
  EXPECT_NE(why["error"].get<std::string>().find("outside"), std::string::npos);
  EXPECT_EQ(Post("/api/answer", {{"dialog", id}, {"answer", 1}, {"file", "layout.tif"}}, session).first, 200);
  // Waiting for the click's reply comes before looking for the file, since the answer's own 200
  // does not say that the save has finished.
  EXPECT_EQ(save.get().first, 200);
  EXPECT_TRUE(fs::exists(folder.path + "/layout.tif"));
  EXPECT_FALSE(fs::exists(fs::path(folder.path).parent_path() / "escape.png"));
}

TEST_F(StudioApi, WatchLoadsTheChangedSceneAndThePluginForgetsItsNode) {
  // SetUp has already started a studio that does not watch its file. It is stopped before
  // Begin(true) puts another in its place, and scenePath must be set before that call, which reads
  // it.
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
  // 13 is the length of the text found, "name": "Box" with its quotes, and must change with it.
  text.replace(at, 13, "\"name\": \"Crate\"");
  {
    std::ofstream out(scenePath + ".new");
    out << text;
  }
  // The new text is written and closed under another name, then renamed over the scene, so the
  // watcher cannot read a half-written file.
  fs::rename(scenePath + ".new", scenePath);
  // WaitFor without from also looks at events already received, so this is a real wait only as
  // long as no scene event precedes the reload.
  ASSERT_TRUE(events.WaitFor([](const std::string& name, const json&) { return name == "scene"; }));
  // The image shows the old scene until the node is picked again: marked so.
  const json reloaded = json::parse(client->Get("/api/state", Headers())->body);
  EXPECT_TRUE(reloaded["image"]["stale"]);
  EXPECT_EQ(reloaded["sceneFile"]["status"], "reloaded");
  EXPECT_NE(reloaded["sceneFile"]["text"].get<std::string>().find("scene.json"), std::string::npos);
  auto scene = client->Get("/api/scene", Headers());
  ASSERT_TRUE(scene);
  EXPECT_NE(scene->body.find("\"Crate\""), std::string::npos);
  EXPECT_EQ(scene->body.find("\"Box\""), std::string::npos);
  // The new node is picked as any other; the old one is gone for the plug-in.
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  // Only the name changed, so the same pixel hits the same box.
  auto [status, picked] = Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session);
  EXPECT_TRUE(picked["picked"]);
  EXPECT_EQ((*Control(picked["state"], kPickObject))["text"], "Crate");
  EXPECT_FALSE(picked["state"]["image"]["stale"]);
  EXPECT_EQ(picked["state"]["sceneFile"]["status"], "loaded");
  // A deleted scene file is said; the scene stays.
  fs::remove(scenePath);
  auto missing = events.WaitFor([](const std::string& name, const json& s) {
    return name == "state" && s["sceneFile"]["status"] == "missing";
  });
  ASSERT_TRUE(missing);
  EXPECT_NE((*missing)["sceneFile"]["text"].get<std::string>().find("scene.json was deleted"), std::string::npos);
  EXPECT_NE(client->Get("/api/scene", Headers())->body.find("\"Crate\""), std::string::npos);
}

TEST_F(StudioApi, StoppingAnswersAnOpenDialogAndEndsTheWaitingRequest) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  auto click = std::async(std::launch::async, [&] {
    return Post("/api/action", {{"page", 0}, {"id", kSplineBlending}, {"action", "click"}}, session);
  });
  ASSERT_TRUE(events.WaitFor([](const std::string& name, const json& s) { return name == "state" && s["dialog"].is_object(); }));
  // The UI thread is held inside the dialog at this point, and joining it needs that work to
  // finish, so Stop must answer the dialog itself. TearDown calls Stop once more, which therefore
  // has to bear a second call.
  studio->Stop();
  EXPECT_EQ(click.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace standalone
